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

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace gpx {

inline constexpr std::string_view kGpx10 = "http://www.topografix.com/GPX/1/0";
inline constexpr std::string_view kGpx11 = "http://www.topografix.com/GPX/1/1";

// An element below the root that a GPX file may hold points in.
struct PointElement {
    enum class Kind { TrackPoint, RoutePoint, Waypoint };
    Kind kind;
    std::string_view uri;                // its namespace, empty for none
    std::optional<std::string_view> lat; // of a track point: the attribute's text, when present
    std::optional<std::string_view> lon;
};

// Where a full parser can take over from the scanner: the text before `from` is well-formed
// as far as it goes, and `context` is markup that leaves a parser in the same state (the XML
// declaration of the encoding, the elements open there with their namespace declarations, or
// a root already closed), so that `context` followed by the text from `from` is well-formed
// exactly when the whole text is, with the same first error.
struct Resume {
    std::size_t from = 0;
    std::string context;
    bool latin1 = false; // each byte one character; else UTF-8
};

// Walks `text`, calling `found` for each such element in document order. Gives false when
// the text is outside the subset or not well-formed; `found` may have been called by then.
// Then, when asked, `resume` tells where a full parser can take over.
bool scan(std::string_view text, const std::function<void(const PointElement &)> &found,
          std::optional<Resume> *resume = nullptr);

} // namespace gpx
