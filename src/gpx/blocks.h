// The first byte that matters in a run of XML text, found a block of bytes at a time.
//
// The scanner walks runs of text, attribute values, comments and CDATA sections in which
// most bytes are printable ASCII and stand for themselves. This finds where such a run
// stops: at one of a few markup bytes the caller names, at a control character, or at a byte
// from 0x80 up (the start of a UTF-8 sequence, or an ISO-8859-1 letter). It only finds; the
// scanner then judges the byte it stops at. Sixteen bytes at a time with SSE2, thirty-two with
// AVX2 where the processor has it (asked once), and byte by byte for the last few.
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

// The ways of searching, for tests that run each of them: the one in use is the widest the
// processor has, or Scalar when the environment sets SENTROVA_GPX_SCALAR=1.
enum class Path { Scalar, Sse2, Avx2 };
inline constexpr Path kPaths[] = {Path::Scalar, Path::Sse2, Path::Avx2};
Path path() noexcept;
bool available(Path p) noexcept;
// Uses `p` from now on, when the processor has it; gives whether it does.
bool use(Path p) noexcept;

} // namespace gpx::blocks
