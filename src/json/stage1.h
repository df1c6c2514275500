// The first stage of reading a text: one pass over it a block at a time, which finds where
// the runs of plain bytes in strings end and validates the text's UTF-8. The second stage,
// the parser's descent, then takes a string's plain bytes, and its well-formed characters
// beyond ASCII, up to the next byte found here in one step.
//
// Blocks of 16 bytes (SSE2) or 32 (AVX2) where the processor has them, chosen at run time;
// the scalar pass is the reference, and each path finds exactly what it finds.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace json::detail {

// The bytes at which a run of plain bytes in a string ends: controls, the quote and the
// backslash. Bytes from 0x80 on are judged by the UTF-8 rule (text::utf8SequenceLength).
constexpr bool endsPlainRun(unsigned char c) noexcept
{
    return c < 0x20 || c == '"' || c == '\\';
}

enum class Stage1Path : std::uint8_t { Scalar, Sse2, Avx2 };

// The path the first stage takes: the widest the processor has, or the scalar one when the
// environment sets SENTROVA_JSON_SCALAR=1. Tests and the fuzz target set it to compare them.
Stage1Path &stage1Path() noexcept;

// Whether this processor can take `path`.
bool stage1PathAvailable(Stage1Path path) noexcept;

// What the first stage found in one text: the bytes that end a run (endsPlainRun), the first
// byte where the text stops being well-formed UTF-8, and the end of the text, one bit each.
// UTF-8 is followed from the start of the text, sequence by sequence; a string's characters
// start where that walk does, since a character's continuation bytes are never ASCII and a
// string opens at a quote, so before the first ill-formed byte each string holds only
// well-formed characters.
class TextIndex
{
public:
    // Indexes `text` on `path`, in storage kept from earlier texts.
    void build(std::string_view text, Stage1Path path);

    // The first byte found at or after `at` (at most the text's size): a byte that ends a
    // run, or the first ill-formed UTF-8 byte, or the end of the text.
    std::size_t next(std::size_t at) const noexcept
    {
        std::size_t w = at / 64;
        std::uint64_t bits = found_[w] & (~std::uint64_t{0} << (at % 64));
        while (bits == 0)
            bits = found_[++w];
        return w * 64 + static_cast<std::size_t>(std::countr_zero(bits));
    }

    // The first ill-formed UTF-8 byte, or the text's size when there is none.
    std::size_t badUtf8() const noexcept { return badUtf8_; }

    // One bit for each byte of the text and one for its end, 64 to a word.
    const std::vector<std::uint64_t> &bits() const noexcept { return found_; }

private:
    std::vector<std::uint64_t> found_;
    std::size_t badUtf8_ = 0;
};

} // namespace json::detail
