// What every expat parser of the GPX layer is made with.
#pragma once

#include <cstddef>

namespace gpx {

// Between a name's namespace and its local part in the names expat reports. No XML text can
// hold this character, so no namespace name holds it.
inline constexpr char kSeparator = '\x01';

// Expat takes a length of type int: a larger text goes in pieces at most this large.
inline constexpr std::size_t kExpatPiece = std::size_t{1} << 30;

} // namespace gpx
