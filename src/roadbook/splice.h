// The splice of the two operations. A deviation replaces the track's points from the start
// note's index to the final note's by the GPX points and brings the notes into line: those
// numbered strictly between the two go, the final note stands at the last GPX point, and the
// notes numbered above it move by the change in the number of points. An extension appends
// the GPX points, less the first (where the track already ends), and adds a final note.
//
// Only `idx`, and for the new note its number and place, change: every other member of a note
// (its distance `km` among them) is carried through unchanged.
#pragma once

#include "roadbook/roadbook.h"
#include "json/json.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace roadbook {

// Whether a deviation removes the note numbered `num`: it lies strictly between the two.
bool between(const json::Value &num, const json::Value &start, const json::Value &final);

// The input points before index `idxStart`, the GPX points, then the input points after
// `idxFinal`.
json::Value deviationTrack(const json::Value &track, const json::Value &points,
                           std::size_t idxStart, std::size_t idxFinal);
// The change a deviation makes to the track's length in points, and the index of the last GPX
// point in the new track.
struct Shift {
    std::int64_t delta;
    std::int64_t newIdxFinal;
};
Shift shiftOf(std::int64_t idxStart, std::int64_t idxFinal, std::int64_t gpxPoints);
// The `idx` a deviation gives a note it keeps, numbered `num`: the final note stands at the
// last GPX point, and a note numbered above it whose `idx` is an integer moves by the change
// in length; none for a note whose `idx` stays as it was.
std::optional<json::Value> shiftedIdx(const json::Value &note, const json::Value &num,
                                      const json::Value &final, const Shift &shift);

// A note as the walk through the notes met it, with its number (none when it has none).
struct MetNote {
    json::Value note;
    std::optional<json::Value> num;
};
// Every note of the document, in order.
std::vector<MetNote> metNotes(const json::Value &document);

// The notes after a deviation that put `gpxPoints` points in place of those from `idxStart`
// to `idxFinal`, from the notes as met: those numbered between the two go (`removed`, their
// numbers, and `removedIdx`, their `idx` as an integer, none when it is not one), the others
// stay, their `idx` shifted by shiftedIdx. A note without `num` is kept
// as it is. The notes moved with the road are the final note and any note that stood at its
// point (`atFinal`, now at the last GPX point), and the notes that stood after the stretch
// (`after`); the start note and any kept note that stood at its point (`atStart`) keep their
// `idx`, which now points at the first GPX point.
struct PlacedNotes {
    json::Value notes;
    std::vector<json::Value> removed;
    std::vector<std::optional<std::int64_t>> removedIdx;
    NumberRange atStart;
    NumberRange atFinal;
    NumberRange after;
};
PlacedNotes placeDeviationNotes(const std::vector<MetNote> &met, const json::Value &start,
                                const json::Value &final, std::int64_t idxStart,
                                std::int64_t idxFinal, std::int64_t gpxPoints);

// The document's notes after a deviation that put `gpxPoints` points in place of those from
// `idxStart` to `idxFinal`. A note without `num` is kept as it is.
json::Value deviationNotes(const json::Value &document, const json::Value &start,
                           const json::Value &final, std::int64_t idxStart, std::int64_t idxFinal,
                           std::int64_t gpxPoints);

// All input points, then the GPX points from the second on.
json::Value extensionTrack(const json::Value &track, const json::Value &points);
// The last note by position, whatever its number, when it is an object: the model of the new
// final note.
std::optional<json::Value> lastNote(const json::Value &document);
// The new final note: the last note with the next number (1 after a note without one), the
// index and coordinates of the new track's last point, an empty text, no junction and no
// icons. None when there is no note to model it on, the model's number is neither an integer
// nor a double, or the new track is empty.
std::optional<json::Value> extensionFinalNote(const json::Value &document,
                                              const json::Value &newTrack);

} // namespace roadbook
