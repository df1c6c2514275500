// The first stage of reading a text: a pass over it a block at a time, which finds where the
// runs of plain bytes in strings end and validates the text's UTF-8. The second stage, the
// parser's descent, then takes a string's plain bytes, and its well-formed characters beyond
// ASCII, up to the next byte found here in one step.
//
// Blocks of 16 bytes (SSE2) or 32 (AVX2) where the processor has them, chosen at run time;
// the scalar pass is the reference, and each wider path finds exactly what it finds.
#pragma once

#include "text/processor.h"
#include "json/tokens.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace json::detail {

// The path the first stage takes is the one both file layers share (text/processor.h): the
// widest the processor has, the scalar one in a build with SENTROVA_FORCE_SCALAR. Tests and
// the fuzz target set it to compare them.
using Stage1Path = text::BlockPath;

inline Stage1Path &stage1Path() noexcept
{
    return text::blockPath();
}

// Whether this processor can take `path`.
inline bool stage1PathAvailable(Stage1Path path) noexcept
{
    return text::blockPathAvailable(path);
}

// The paths this processor can take, the scalar one first.
inline std::vector<Stage1Path> stage1Paths()
{
    return text::blockPaths();
}

// What the first stage found in a window of a text, as the descent comes to it: the bytes
// that end a run (endsPlainRun), and where the window stops, one bit each. The window starts
// where a UTF-8 sequence does and holds only well-formed ones: a string's characters start
// where that walk does, since a character's continuation bytes are never ASCII and a string
// opens at a quote. It stops at its first ill-formed byte, or before a character cut by its
// end, or at its end; the descent judges the byte there by the scalar rules and takes the
// next window after it. Indexing a window at a time costs nothing for the parts of a text the
// descent never scans byte by byte (the elements that have the shape of the one before).
class TextIndex
{
public:
    // The most bytes a window holds.
    static constexpr std::size_t kWindow = std::size_t{64} << 10;

    // Indexes the window of `text` from `from`, the start of a UTF-8 sequence, on `path`.
    void build(std::string_view text, std::size_t from, Stage1Path path);

    // Whether `at` lies in the window, before where it stops.
    bool covers(std::size_t at) const noexcept { return at >= from_ && at < stop_; }

    // The first byte found at or after `at`, in the window or where it stops.
    std::size_t next(std::size_t at) const noexcept
    {
        std::size_t w = (at - from_) / 64;
        std::uint64_t bits = found_[w] & (~std::uint64_t{0} << ((at - from_) % 64));
        while (bits == 0)
            bits = found_[++w];
        return from_ + w * 64 + static_cast<std::size_t>(std::countr_zero(bits));
    }

    // Where the window stops: its first ill-formed UTF-8 byte, the start of a character cut
    // by its end, or its end.
    std::size_t stop() const noexcept { return stop_; }

    // The window's bits, one for each of its bytes from its start, 64 to a word.
    const std::uint64_t *bits() const noexcept { return found_; }

private:
    std::size_t from_ = 0;
    std::size_t stop_ = 0; // nothing covered yet
    std::uint64_t found_[kWindow / 64 + 1] = {};
};

} // namespace json::detail
