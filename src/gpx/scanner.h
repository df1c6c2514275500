// A fast reader for the common form of GPX files, used before the full XML parser.
//
// GPX files of millions of points are what exporters write, in a narrow form. This scanner
// walks the bytes once and reports each point element below the root (`trkpt`, `rtept`,
// `wpt`) with its namespace and, for a `trkpt`, the raw texts of its `lat` and `lon`.
//
// It knows a strict subset of XML: UTF-8, with an optional byte-order mark and XML
// declaration of version 1.0, or ISO-8859-1 when the declaration says so and no mark stands
// before it (each byte is then one character, so nothing needs transcoding); a document type
// declaration only when expat finds that it changes nothing in the elements (no entities, no
// attribute lists, no parameter entities, no external subset); ASCII names; and in text and
// attribute values only the five predefined entities and character references. Within that subset
// it checks every well-formedness and namespace rule. Whatever lies outside, malformed text
// included, makes it give up, and the caller then reads the file with the full parser, which
// decides. So the scanner never has to be right about a file it cannot read, only about the ones it
// accepts.
#pragma once

#include "gpx/elements.h"
#include "io/stream.h"

#include <functional>
#include <optional>
#include <string_view>

namespace gpx {

// Walks the file that `stream` reads from its start, calling `found` for each such element
// in document order. Gives false when the text is outside the subset or not well-formed, or
// could not be read; `found` may have been called by then. Then, when asked, `resume` tells
// where a full parser can take over, and `stream` still holds the file from there.
bool scan(io::Stream &stream, const std::function<void(const PointElement &)> &found,
          std::optional<Resume> *resume = nullptr);
// The same for bytes in memory.
bool scan(std::string_view text, const std::function<void(const PointElement &)> &found);

} // namespace gpx
