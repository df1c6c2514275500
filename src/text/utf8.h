// Byte rules of UTF-8 text that both file layers share: the length of a well-formed sequence,
// and the line and column of a byte, counted as the bytes pass.
//
// Only the standard library: the JSON and GPX layers stand on this and on nothing else.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <type_traits>

#include "text/processor.h"

#if defined(SENTROVA_BLOCKS_X86)
#include <immintrin.h>
#elif defined(SENTROVA_BLOCKS_SSE2)
#include <emmintrin.h>
#endif

namespace text {

// The length of the well-formed UTF-8 sequence that starts at byte `at` of `text` (1 for
// ASCII), or 0 when none starts there: no overlong forms, no surrogates, nothing beyond
// U+10FFFF, and no sequence cut by the end of `text`.
constexpr std::size_t utf8SequenceLength(std::string_view text, std::size_t at) noexcept
{
    auto byte = [&](std::size_t k) -> unsigned {
        return at + k < text.size() ? static_cast<unsigned char>(text[at + k]) : 0u;
    };
    auto cont = [&](std::size_t k, unsigned lo = 0x80, unsigned hi = 0xBF) {
        const unsigned c = byte(k);
        return c >= lo && c <= hi;
    };
    if (at >= text.size())
        return 0;
    const unsigned c = byte(0);
    if (c < 0x80)
        return 1;
    if (c >= 0xC2 && c <= 0xDF)
        return cont(1) ? 2 : 0;
    if (c == 0xE0)
        return cont(1, 0xA0) && cont(2) ? 3 : 0;
    if ((c >= 0xE1 && c <= 0xEC) || c == 0xEE || c == 0xEF)
        return cont(1) && cont(2) ? 3 : 0;
    if (c == 0xED)
        return cont(1, 0x80, 0x9F) && cont(2) ? 3 : 0;
    if (c == 0xF0)
        return cont(1, 0x90) && cont(2) && cont(3) ? 4 : 0;
    if (c >= 0xF1 && c <= 0xF3)
        return cont(1) && cont(2) && cont(3) ? 4 : 0;
    if (c == 0xF4)
        return cont(1, 0x80, 0x8F) && cont(2) && cont(3) ? 4 : 0;
    return 0;
}

// Whether byte `c` begins a character of UTF-8 text, or stands alone: every byte but the
// continuation bytes of a sequence.
constexpr bool startsCharacter(unsigned char c) noexcept
{
    return (c & 0xC0) != 0x80;
}

// The characters of a UTF-8 text, each counted at the byte that begins it.
constexpr std::size_t characters(std::string_view utf8) noexcept
{
    std::size_t n = 0;
    for (const char c : utf8)
        n += startsCharacter(static_cast<unsigned char>(c));
    return n;
}

// The line and column reached after the bytes given so far, both from 1; the column counts
// characters (the bytes that begin a UTF-8 sequence, or stand alone). LF, CR LF and a lone CR
// each end one line. The text may come in pieces: a CR at the end of one piece and an LF at
// the start of the next end one line, as they would in one piece.
class LineColumn
{
public:
    constexpr void advance(std::string_view piece) noexcept
    {
        std::size_t from = 0;
        if (!std::is_constant_evaluated()) {
#if defined(SENTROVA_BLOCKS_X86)
            if (blockPath() == BlockPath::Avx2)
                from = advanceWideBlocks(piece);
#endif
#if defined(SENTROVA_BLOCKS_SSE2)
            from += advanceBlocks(piece.substr(from));
#endif
        }
        for (const char ch : piece.substr(from)) {
            const auto c = static_cast<unsigned char>(ch);
            if (c == '\n') {
                if (!afterCr_) {
                    ++line_;
                    column_ = 1;
                }
                afterCr_ = false;
            } else if (c == '\r') {
                ++line_;
                column_ = 1;
                afterCr_ = true;
            } else {
                afterCr_ = false;
                // Continuation bytes belong to the character their sequence began.
                if (startsCharacter(c))
                    ++column_;
            }
        }
    }
    constexpr std::int64_t line() const noexcept
    {
        return line_;
    }
    constexpr std::int64_t column() const noexcept
    {
        return column_;
    }

private:
#if defined(SENTROVA_BLOCKS_SSE2)
    // The same count sixteen bytes at a time, as far as whole blocks go: the line ends by
    // their masks (an LF right after a CR ends no line of its own), the column from the
    // characters after the last of them. Gives how far it went.
    std::size_t advanceBlocks(std::string_view piece) noexcept
    {
        const __m128i lf = _mm_set1_epi8('\n'), cr = _mm_set1_epi8('\r');
        const __m128i top = _mm_set1_epi8(static_cast<char>(0xC0));
        const __m128i continuation = _mm_set1_epi8(static_cast<char>(0x80));
        std::size_t at = 0;
        for (; piece.size() - at >= 16; at += 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(piece.data() + at));
            const auto lfs = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, lf)));
            const auto crs = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, cr)));
            // In ASCII every byte begins a character.
            const unsigned starts =
                _mm_movemask_epi8(v) == 0
                    ? 0xFFFFu
                    : ~static_cast<unsigned>(
                          _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_and_si128(v, top), continuation))) &
                          0xFFFFu;
            const unsigned ends = lfs | crs;
            if (ends == 0) {
                column_ += bits(starts);
            } else {
                const unsigned joined = (crs << 1) | (afterCr_ ? 1u : 0u);
                line_ += bits(crs) + bits(lfs & ~joined);
                const int last = 31 - __builtin_clz(ends);
                column_ = 1 + bits(starts & ~((2u << last) - 1));
            }
            afterCr_ = (crs & 0x8000u) != 0;
        }
        return at;
    }

#if defined(SENTROVA_BLOCKS_X86)
    // The same thirty-two bytes at a time, where the processor counts a mask's bits itself.
    __attribute__((target("avx2,popcnt"))) std::size_t
    advanceWideBlocks(std::string_view piece) noexcept
    {
        const __m256i lf = _mm256_set1_epi8('\n'), cr = _mm256_set1_epi8('\r');
        const __m256i top = _mm256_set1_epi8(static_cast<char>(0xC0));
        const __m256i continuation = _mm256_set1_epi8(static_cast<char>(0x80));
        std::size_t at = 0;
        for (; piece.size() - at >= 32; at += 32) {
            const __m256i v =
                _mm256_loadu_si256(reinterpret_cast<const __m256i *>(piece.data() + at));
            const auto lfs = static_cast<unsigned>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(v, lf)));
            const auto crs = static_cast<unsigned>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(v, cr)));
            const unsigned starts =
                _mm256_movemask_epi8(v) == 0
                    ? 0xFFFFFFFFu
                    : ~static_cast<unsigned>(_mm256_movemask_epi8(
                          _mm256_cmpeq_epi8(_mm256_and_si256(v, top), continuation)));
            const unsigned ends = lfs | crs;
            if (ends == 0) {
                column_ += __builtin_popcount(starts);
            } else {
                const unsigned joined = (crs << 1) | (afterCr_ ? 1u : 0u);
                line_ += __builtin_popcount(crs) + __builtin_popcount(lfs & ~joined);
                const int last = 31 - __builtin_clz(ends);
                // The bits after the last line end; none when it is the block's last byte.
                const unsigned after = last == 31 ? 0u : ~((2u << last) - 1);
                column_ = 1 + __builtin_popcount(starts & after);
            }
            afterCr_ = (crs & 0x80000000u) != 0;
        }
        return at;
    }
#endif

    // The bits set in a mask of sixteen, without a library call where the processor has no
    // instruction for it.
    static int bits(unsigned x) noexcept
    {
        x = x - ((x >> 1) & 0x5555u);
        x = (x & 0x3333u) + ((x >> 2) & 0x3333u);
        x = (x + (x >> 4)) & 0x0F0Fu;
        return static_cast<int>((x + (x >> 8)) & 0x1Fu);
    }
#endif

    std::int64_t line_ = 1;
    std::int64_t column_ = 1;
    bool afterCr_ = false;
};

// The line and column of byte `offset` of `utf8` (the end, when it lies beyond it). The LF of
// a CR LF stands where its CR stands: the pair is one line end.
constexpr LineColumn lineColumnAt(std::string_view utf8, std::size_t offset) noexcept
{
    if (offset > 0 && offset < utf8.size() && utf8[offset] == '\n' && utf8[offset - 1] == '\r')
        --offset;
    LineColumn at;
    at.advance(utf8.substr(0, offset));
    return at;
}

} // namespace text
