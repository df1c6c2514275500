// Counts the points of a GPX file by kind, for saying why a file gave no track.
//
// Runs only on a file already known to be well-formed XML, so it checks nothing: it walks the
// UTF-8 bytes once, skipping comments, CDATA sections and processing instructions, reading
// tags with their attributes and resolving element names against the namespace declarations
// in scope. It gives up on a DOCTYPE, on a namespace declaration holding a reference, a tab
// or a line end, on an undeclared prefix and on an unusual number of declarations in scope;
// the caller then counts with the full XML parser, an order of magnitude slower on large files.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace gpxcount {

// Elements below the root. `trkpt` elements are told apart by namespace; `rtept` and `wpt`
// are counted in any namespace.
struct Counts {
    std::size_t trkptGpx11 = 0;
    std::size_t trkptNoNamespace = 0;
    std::size_t trkptGpx10 = 0;
    std::size_t trkptOther = 0;
    std::string otherNamespace; // that of the first trkpt in another namespace
    std::size_t rtept = 0;
    std::size_t wpt = 0;

    // Counts one element below the root by its local name and namespace.
    void add(std::string_view local, std::string_view ns);
};

inline constexpr std::string_view kGpx10 = "http://www.topografix.com/GPX/1/0";
inline constexpr std::string_view kGpx11 = "http://www.topografix.com/GPX/1/1";

// The counts of a well-formed text, or none when it is outside what this walk reads.
std::optional<Counts> count(std::string_view text);

} // namespace gpxcount
