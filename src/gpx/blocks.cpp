/*
 * Finds the first byte between p and end at which a scan of text must stop: one of four given
 * bytes, a control byte, or a byte from 0x80 up. The processor's path picks a walk of 32, 16 or
 * single bytes, and each wider walk hands the tail too short for it to the next narrower one. The
 * answer points at the stop, or equals end when there is none. Nothing is kept between calls.
 */
#include "gpx/blocks.h"

#include "text/processor.h"

#if defined(SENTROVA_BLOCKS_X86)
#include <immintrin.h>
#endif

namespace gpx::blocks {

namespace {

bool stopsAt(unsigned char c, const Stops &s) noexcept
{
    // Tab, line feed and carriage return are passed over unless s.white is set; other bytes in
    // these two ranges stop the walk whatever the flag says.
    if (c < 0x20 || c >= 0x80)
        return s.white || (c != '\t' && c != '\n' && c != '\r');
    const char b = static_cast<char>(c);
    return b == s.bytes[0] || b == s.bytes[1] || b == s.bytes[2] || b == s.bytes[3];
}

const char *scalar(const char *p, const char *end, const Stops &s) noexcept
{
    while (p < end && !stopsAt(static_cast<unsigned char>(*p), s))
        ++p;
    return p;
}

#if defined(SENTROVA_BLOCKS_X86)

__attribute__((target("sse2"))) const char *sse2(const char *p, const char *end,
                                                 const Stops &s) noexcept
{
    const __m128i space = _mm_set1_epi8(0x20);
    const __m128i tab = _mm_set1_epi8('\t'), lf = _mm_set1_epi8('\n'), cr = _mm_set1_epi8('\r');
    const __m128i b0 = _mm_set1_epi8(s.bytes[0]), b1 = _mm_set1_epi8(s.bytes[1]);
    const __m128i b2 = _mm_set1_epi8(s.bytes[2]), b3 = _mm_set1_epi8(s.bytes[3]);
    // All ones lets the three white characters be taken out of the low bytes below; zero leaves
    // them in, so they stop the walk.
    const __m128i white = s.white ? _mm_setzero_si128() : _mm_set1_epi8(-1);
    // Only whole blocks are loaded, so nothing at or past end is read.
    while (end - p >= 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
        // Signed, bytes from 0x80 up compare below the space too.
        const __m128i spaces = _mm_and_si128(
            white, _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, tab), _mm_cmpeq_epi8(v, lf)),
                                _mm_cmpeq_epi8(v, cr)));
        const __m128i low = _mm_andnot_si128(spaces, _mm_cmplt_epi8(v, space));
        const __m128i markup =
            _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, b0), _mm_cmpeq_epi8(v, b1)),
                         _mm_or_si128(_mm_cmpeq_epi8(v, b2), _mm_cmpeq_epi8(v, b3)));
        const int mask = _mm_movemask_epi8(_mm_or_si128(low, markup));
        // Bit i of the mask stands for byte i, so the lowest set bit is the first stop: a mask of
        // 0x48 gives p + 3. The zero test must come first, as __builtin_ctz is undefined for 0.
        if (mask != 0)
            return p + __builtin_ctz(static_cast<unsigned>(mask));
        p += 16;
    }
    return scalar(p, end, s);
}

// Must run only on a processor with AVX2, which find makes sure of through the block path. Of 55
// bytes without a stop, 32 are passed here, 16 in sse2 and 7 in scalar.
__attribute__((target("avx2"))) const char *avx2(const char *p, const char *end,
                                                 const Stops &s) noexcept
{
    const __m256i space = _mm256_set1_epi8(0x20);
    const __m256i tab = _mm256_set1_epi8('\t'), lf = _mm256_set1_epi8('\n');
    const __m256i cr = _mm256_set1_epi8('\r');
    const __m256i b0 = _mm256_set1_epi8(s.bytes[0]), b1 = _mm256_set1_epi8(s.bytes[1]);
    const __m256i b2 = _mm256_set1_epi8(s.bytes[2]), b3 = _mm256_set1_epi8(s.bytes[3]);
    const __m256i white = s.white ? _mm256_setzero_si256() : _mm256_set1_epi8(-1);
    while (end - p >= 32) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p));
        const __m256i spaces = _mm256_and_si256(
            white,
            _mm256_or_si256(_mm256_or_si256(_mm256_cmpeq_epi8(v, tab), _mm256_cmpeq_epi8(v, lf)),
                            _mm256_cmpeq_epi8(v, cr)));
        // Signed, bytes from 0x80 up compare below the space too.
        const __m256i low = _mm256_andnot_si256(spaces, _mm256_cmpgt_epi8(space, v));
        const __m256i markup =
            _mm256_or_si256(_mm256_or_si256(_mm256_cmpeq_epi8(v, b0), _mm256_cmpeq_epi8(v, b1)),
                            _mm256_or_si256(_mm256_cmpeq_epi8(v, b2), _mm256_cmpeq_epi8(v, b3)));
        // A stop at byte 31 sets the sign bit of the int, hence the unsigned mask.
        const unsigned mask =
            static_cast<unsigned>(_mm256_movemask_epi8(_mm256_or_si256(low, markup)));
        if (mask != 0)
            return p + __builtin_ctz(mask);
        p += 32;
    }
    return sse2(p, end, s);
}

#endif

} // namespace

const char *find(const char *p, const char *end, const Stops &stops) noexcept
{
#if defined(SENTROVA_BLOCKS_X86)
    const text::BlockPath path = text::blockPath();
    if (path == text::BlockPath::Avx2)
        return avx2(p, end, stops);
    if (path == text::BlockPath::Sse2)
        return sse2(p, end, stops);
#endif
    return scalar(p, end, stops);
}

} // namespace gpx::blocks
