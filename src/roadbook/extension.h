// An extension as one step: from the roadbook and the GPX points, either why it cannot be
// made or everything it does, with the facts the user is told, measured on the track as it is
// saved.
#pragma once

#include "json/json.h"

#include <cstddef>
#include <optional>

namespace roadbook {

// Why an extension cannot be made, in the order the checks are made: the track is empty; the
// GPX track has fewer than two points; there is no last note to model the new final note on,
// or its number is neither an integer nor a double.
enum class ExtensionRefusal { EmptyTrack, TooFewPoints, NoFinalNote };

// What an extension did.
struct Extension {
    // The new track and notes, as they are saved, and the new final note at the track's end.
    json::Value track;
    json::Value notes;
    json::Value finalNote;
    // The GPX points added: all but the first.
    std::size_t addedPoints = 0;
    // From the road's old end to the GPX track's first point, which is left out; none when
    // either has no place.
    std::optional<double> junction;
    // Whether the GPX track seems to end where the road ends, rather than start there.
    bool reversed = false;
    // The length the saved track gained: from the road's old end through the added points;
    // none when a point of it has no place.
    std::optional<double> added;
    // How far along the saved track the new final note lies from the last note, the model it
    // was made from, with that note's number (none when it has none); none when that note's
    // idx is no index into the input track or a point has no place.
    std::optional<double> fromLastNote;
    std::optional<json::Value> lastNumber;
    // That note's idx into the input track, when it is one.
    std::optional<std::size_t> lastIdx;
};

struct ExtensionAnswer {
    std::optional<ExtensionRefusal> refusal;
    Extension done;
};

// The junction of the road's end with the GPX track's first point, and whether the GPX track
// seems reversed, as extend measures them; for those who draw an extension of their own.
void measureJunction(const json::Value &track, const json::Value &points, Extension &e);

ExtensionAnswer extend(const json::Value &document, const json::Value &points);

} // namespace roadbook
