// Whether a document type declaration changes how the elements after it read.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace gpx {

struct DoctypeEnd {
    std::optional<std::size_t> end;
    bool unfinished = false; // the text stops before expat could tell
};

// Where the document type declaration at the head of `text` ends, when expat reads the text
// up to there as well-formed and the declaration has no external subset, declares no
// entities and no attribute lists and refers to no parameter entity: the elements after it
// then read as if it were not there. None when it is not so, or the text does not go so far;
// `whole` tells whether the text is all there is, or the file goes on after it.
DoctypeEnd plainDoctypeEnd(std::string_view text, bool whole = true);

} // namespace gpx
