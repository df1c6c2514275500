// The first byte that matters in a run of XML text, found a block of bytes at a time.
//
// The scanner walks runs of text, attribute values, comments and CDATA sections in which
// most bytes are printable ASCII and stand for themselves. This finds where such a run
// stops: at one of a few markup bytes the caller names, at a control character, or at a byte
// from 0x80 up (the start of a UTF-8 sequence, or an ISO-8859-1 letter). It only finds; the
// scanner then judges the byte it stops at. Sixteen bytes at a time with SSE2, thirty-two with
// AVX2, on the path both file layers take (text/processor.h), and byte by byte for the last
// few.
#pragma once

#include <array>
#include <string_view>

namespace gpx::blocks {

// Where a run stops: at any of up to four bytes, at control characters and at bytes from
// 0x80 up; at tab, line feed and carriage return only when `white`.
struct Stops {
    std::array<char, 4> bytes;
    bool white;

    // Up to four stop bytes; the first one stands in for the unused places.
    constexpr Stops(std::string_view markup, bool whiteStops) noexcept
        : bytes{markup[0], markup[0], markup[0], markup[0]}, white(whiteStops)
    {
        for (std::size_t i = 1; i < markup.size() && i < bytes.size(); ++i)
            bytes[i] = markup[i];
    }
};

// The first byte in [p, end) where a run stops, or `end`.
const char *find(const char *p, const char *end, const Stops &stops) noexcept;

} // namespace gpx::blocks
