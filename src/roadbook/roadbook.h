// The roadbook's own rules, apart from the window: what counts as empty, the walk through the
// notes and how a note is found by its number, and what keeps a document from being a
// roadbook. A roadbook is a JSON object with a `track` (a list of points) and `notes` (a list
// of objects, each with a number `num` and the index `idx` of its point in the track).
//
// Everything here gives facts and codes; the window words them. The splice of the two
// operations is in splice.h, the result file in resultfile.h.
#pragma once

#include "io/filebytes.h"
#include "json/json.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace roadbook {

// The document of a roadbook's file, read and checked a block at a time as the reader comes to
// them (json::parseLive): it keeps the file, and reads the blocks of its kept elements again
// when they are read or written. None, with why and where in `error`, when the file holds no
// JSON document; none also when the file could not be read or changed (FileBytes::changed).
std::optional<json::Value> readDocument(std::shared_ptr<const io::FileBytes> file,
                                        json::ParseError *error);

// Whether a value counts as empty: null, false, 0, "", [] or {}.
bool isEmpty(const json::Value &v);
// The document's notes when it has any (an array with at least one note), else null.
const json::Value *notes(const json::Value &document);
// Whether the document's track counts as empty: missing, or empty as above.
bool trackIsEmpty(const json::Value &document);

// The one walk through the notes by which they are found: the document's notes in array
// order, each given to `visit` with its `num` (null when it has none), until `visit` gives
// true; the position of that note, or none.
template <typename Visit>
std::optional<std::size_t> walkNotes(const json::Value &document, Visit &&visit)
{
    const json::Value *list = notes(document);
    for (std::size_t i = 0; list && i < list->size(); ++i) {
        const json::Value note = list->at(i);
        if (visit(note, note.find("num")))
            return i;
    }
    return std::nullopt;
}

// Whether a note's `num` is a number (booleans are not) equal in value to `number`.
bool hasNumber(const json::Value *num, const json::Value &number);

// A note found by its number: where it stands in `notes`, and the note.
struct FoundNote {
    std::size_t position = 0;
    json::Value note;
    // Its `idx` member unchanged, whatever its type; none when it has none.
    std::optional<json::Value> idx() const;
};

// The first note numbered `number`, or none.
std::optional<FoundNote> findNote(const json::Value &document, const json::Value &number);

// An index into a track of `size` points: an integer (not a boolean, not 3.0) from 0 to
// size - 1; none for anything else.
std::optional<std::int64_t> trackIndex(const std::optional<json::Value> &idx, std::size_t size);

// Whether a note's `num` is there and a number (booleans are not).
bool isNumbered(const json::Value *num);

// The lowest and highest of some notes' numbers, and how many they are, NaN and what is not a
// number left out; none of either when no note counted has a number.
struct NumberRange {
    std::optional<json::Value> lowest;
    std::optional<json::Value> highest;
    std::size_t count = 0;
    void add(const json::Value *num);
    // The range of both.
    void merge(const NumberRange &other);
};
// The range of all the notes' numbers.
NumberRange numberRange(const json::Value &document);
// The range of some notes' numbers, such as those a deviation removed.
NumberRange rangeOf(const std::vector<json::Value> &numbers);

// What keeps a document from being a roadbook: it is not an object, its track or its notes
// are neither a list nor empty, or a note is not an object. `type` is the type of what stands
// there, `position` the note's place in `notes` (for NoteNotObject).
struct FormatDefect {
    enum class Kind { DocumentNotObject, TrackNotList, NotesNotList, NoteNotObject };
    Kind kind;
    json::Value::Type type;
    std::size_t position = 0;
};
std::optional<FormatDefect> formatDefect(const json::Value &document);

} // namespace roadbook
