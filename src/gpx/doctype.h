// Whether a document type declaration changes how the elements after it read.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace gpx {

// Where the document type declaration at the head of `text` ends, when expat reads the text
// up to there as well-formed and the declaration has no external subset, declares no
// entities and no attribute lists and refers to no parameter entity: the elements after it
// then read as if it were not there. None when it is not so, or the text does not go so far.
std::optional<std::size_t> plainDoctypeEnd(std::string_view text);

} // namespace gpx
