// A deviation as one step: from the roadbook, the two note numbers and the GPX points, either
// why it cannot be made or everything it does, with the facts the user is told, measured on
// the track as it is saved.
//
// The notes are walked once: the two notes (each the first of its number), the first note
// without a number, and each note's fate (removed, kept, moved) are all taken from that walk.
#pragma once

#include "roadbook/roadbook.h"
#include "json/json.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace roadbook {

// Why a deviation cannot be made, in the order the checks are made: no note has the start
// number, or the final one; the track is empty; the GPX track has fewer than two points; the
// start note's idx, or the final note's, is no index into the track; the final note stands
// before the start note; a note has no numeric `num` (`position`: the first such note's place
// in `notes`).
struct DeviationRefusal {
    enum class Code {
        StartMissing,
        FinalMissing,
        EmptyTrack,
        TooFewPoints,
        StartIndexInvalid,
        FinalIndexInvalid,
        FinalBeforeStart,
        NoteWithoutNumber,
    };
    Code code;
    std::size_t position = 0;
};

// How far notes moved along the track: the range of their numbers, and the change in their
// distance from the track's start, in metres (positive: farther), the saved track against the
// input. `metres` is none when a point the measure needs has no place.
struct MovedNotes {
    NumberRange numbers;
    std::optional<double> metres;
};

// What a deviation did.
struct Deviation {
    // The new track and notes, as they are saved.
    json::Value track;
    json::Value notes;
    // The stretch replaced, track[idxStart..idxFinal], and the GPX points put in its place.
    std::size_t idxStart = 0;
    std::size_t idxFinal = 0;
    std::size_t gpxPoints = 0;
    // The numbers of the notes removed, in the order of `notes`.
    std::vector<json::Value> removed;
    // Their `idx` into the input track, in the same order, as integers; none where a note's
    // `idx` is not one.
    std::vector<std::optional<std::int64_t>> removedIdx;
    // The notes the splice moved with the road: the final note (and any note that stood at its
    // point), now at the GPX track's last point, and the notes after the stretch. Their
    // changes differ by the steps at the stretch's end: the road's step after the stretch is
    // replaced by the step from the GPX track's last point. The start note (and any kept note
    // that stood at its point) keeps its `idx`, now the GPX track's first point: its change is
    // the step onto the stretch replaced by the step onto the GPX track.
    MovedNotes atStart;
    MovedNotes atFinal;
    MovedNotes after;
    // The junctions: from the start note's point to the first GPX point, and from the last GPX
    // point to the final note's point; none where a point has no place.
    std::optional<double> junctionStart;
    std::optional<double> junctionFinal;
    // Whether the GPX track seems to run from the final note to the start note.
    bool reversed = false;
    // The stretch's length and the GPX track's, and the result's length less the input's; none
    // when a point the measures need has no place.
    struct Lengths {
        double stretch = 0;
        double gpx = 0;
        double change = 0;
    };
    std::optional<Lengths> lengths;
};

// The answer of a deviation. When both notes were found, their `idx` members as they are
// (none for a note without one), whatever else follows; then either a refusal or the
// deviation.
struct DeviationAnswer {
    bool notesFound = false;
    std::optional<json::Value> idxStart;
    std::optional<json::Value> idxFinal;
    std::optional<DeviationRefusal> refusal;
    Deviation done;
};

// The junctions of `d`'s stretch, track[d.idxStart..d.idxFinal], with the GPX points, and
// whether the GPX track seems reversed, as deviate measures them; for those who draw a stretch
// of their own.
void measureJunctions(const json::Value &track, const json::Value &points, Deviation &d);

DeviationAnswer deviate(const json::Value &document, const json::Value &start,
                        const json::Value &final, const json::Value &points);

} // namespace roadbook
