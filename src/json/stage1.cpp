// The first stage: a window 64 bytes at a time, each block's bytes that end a run taken as
// one mask, in one, four or two steps by path, and the UTF-8 walk taking a block of ASCII in
// one step and any other block by the scalar rule.
#include "json/stage1.h"

#include "text/utf8.h"

#include <algorithm>
#include <bit>

#if defined(SENTROVA_BLOCKS_X86)
#include <immintrin.h>
#endif

namespace json::detail {

namespace {

// What one block of 64 bytes holds: the bytes that end a run, and whether any is beyond ASCII.
struct Block {
    std::uint64_t ends = 0;
    bool ascii = true;
};

// The reference, for any block and for the last, shorter one of every path.
Block scalarBlock(const unsigned char *q, std::size_t n) noexcept
{
    Block b;
    for (std::size_t k = 0; k < n; ++k) {
        b.ends |= std::uint64_t{endsPlainRun(q[k])} << k;
        b.ascii = b.ascii && q[k] < 0x80;
    }
    return b;
}

Block scalarBlock64(const unsigned char *q) noexcept
{
    return scalarBlock(q, 64);
}

#if defined(SENTROVA_BLOCKS_X86)
// endsPlainRun on 16 bytes: below 0x20 where the unsigned maximum with 0x1F is 0x1F.
Block sse2Block(const unsigned char *q) noexcept
{
    Block b;
    unsigned high = 0;
    for (int k = 0; k < 4; ++k) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(q + 16 * k));
        const __m128i control =
            _mm_cmpeq_epi8(_mm_max_epu8(v, _mm_set1_epi8(0x1F)), _mm_set1_epi8(0x1F));
        const __m128i ends =
            _mm_or_si128(control, _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('"')),
                                               _mm_cmpeq_epi8(v, _mm_set1_epi8('\\'))));
        b.ends |= std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(ends))} << (16 * k);
        high |= static_cast<unsigned>(_mm_movemask_epi8(v));
    }
    b.ascii = high == 0;
    return b;
}

// The same on 32 bytes.
__attribute__((target("avx2"))) Block avx2Block(const unsigned char *q) noexcept
{
    Block b;
    unsigned high = 0;
    for (int k = 0; k < 2; ++k) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(q + 32 * k));
        const __m256i control =
            _mm256_cmpeq_epi8(_mm256_max_epu8(v, _mm256_set1_epi8(0x1F)), _mm256_set1_epi8(0x1F));
        const __m256i ends =
            _mm256_or_si256(control, _mm256_or_si256(_mm256_cmpeq_epi8(v, _mm256_set1_epi8('"')),
                                                     _mm256_cmpeq_epi8(v, _mm256_set1_epi8('\\'))));
        b.ends |= std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(ends))} << (32 * k);
        high |= static_cast<unsigned>(_mm256_movemask_epi8(v));
    }
    b.ascii = high == 0;
    return b;
}
#endif

// The UTF-8 walk over a window, a block at a time, until the first ill-formed byte.
struct Utf8Walk {
    std::string_view text;
    std::size_t at;             // the start of the next sequence
    std::size_t last;           // the start of the last sequence taken
    std::size_t bad = SIZE_MAX; // the first ill-formed byte, once found

    void block(std::size_t blockEnd, bool ascii) noexcept
    {
        if (bad != SIZE_MAX)
            return;
        if (ascii) {
            // No sequence runs into a block of ASCII (its continuation bytes would be in it),
            // but one may run past the end of the text's last window into no block at all.
            at = std::max(at, blockEnd);
            return;
        }
        while (at < blockEnd) {
            if (static_cast<unsigned char>(text[at]) < 0x80) {
                ++at;
                continue;
            }
            const std::size_t length = text::utf8SequenceLength(text, at);
            if (length == 0) {
                bad = at;
                return;
            }
            last = at;
            at += length;
        }
    }
};

using BlockFn = Block (*)(const unsigned char *) noexcept;

BlockFn blockFor(Stage1Path path) noexcept
{
#if defined(SENTROVA_BLOCKS_X86)
    if (path == Stage1Path::Avx2)
        return avx2Block;
    if (path == Stage1Path::Sse2)
        return sse2Block;
#endif
    (void)path;
    return scalarBlock64;
}

} // namespace

void TextIndex::build(std::string_view text, std::size_t from, Stage1Path path)
{
    if (!stage1PathAvailable(path))
        path = Stage1Path::Scalar;
    const BlockFn blockOf = blockFor(path);
    const auto *bytes = reinterpret_cast<const unsigned char *>(text.data()) + from;
    const std::size_t size = std::min(text.size() - from, kWindow);
    Utf8Walk walk{text, from, from};
    std::size_t w = 0;
    for (; 64 * w + 64 <= size; ++w) {
        const Block b = blockOf(bytes + 64 * w);
        found_[w] = b.ends;
        walk.block(from + 64 * w + 64, b.ascii);
    }
    const Block last = scalarBlock(bytes + 64 * w, size - 64 * w);
    found_[w] = last.ends;
    walk.block(from + size, last.ascii);
    from_ = from;
    stop_ = walk.bad != SIZE_MAX ? walk.bad : walk.at > from + size ? walk.last : from + size;
    found_[(stop_ - from) / 64] |= std::uint64_t{1} << ((stop_ - from) % 64);
}

} // namespace json::detail
