// What both readers of the GPX layer report and hand each other: the point elements a GPX
// file holds, their namespaces and the rule for an element's kind, and the place where the
// full parser takes over from the fast scanner.
//
// The fast scanner and the full parser each include this header and not each other's.
#pragma once

#include <cstddef>
#include <cstdint>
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

// The kind of an element by its local name, in any namespace: `trkpt`, `rtept` or `wpt`;
// none for any other name.
constexpr std::optional<PointElement::Kind> pointKind(std::string_view local) noexcept
{
    if (local == "trkpt")
        return PointElement::Kind::TrackPoint;
    if (local == "rtept")
        return PointElement::Kind::RoutePoint;
    if (local == "wpt")
        return PointElement::Kind::Waypoint;
    return std::nullopt;
}

// Where a full parser can take over from the scanner: the text before `from` is well-formed
// as far as it goes, and `context` is markup that leaves a parser in the same state (the XML
// declaration of the encoding, the elements open there with their namespace declarations, or
// a root already closed), so that `context` followed by the text from `from` is well-formed
// exactly when the whole text is, with the same first error.
// `from` is an offset in the file; `line` and `column` say where it stands as expat counts:
// the line from 1, the characters before it on its line (bytes, in ISO-8859-1).
struct Resume {
    std::size_t from = 0;
    std::string context;
    bool latin1 = false; // each byte one character; else UTF-8
    std::int64_t line = 1;
    std::int64_t column = 0;
};

} // namespace gpx
