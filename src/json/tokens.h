// The byte rules of JSON's tokens, written once for the reader, the check of kept text, the
// writer's copy of kept tokens and the walks over kept text: white space and the writer's
// layout of it, strings and their escapes, digits and numbers. Byte tests take eight bytes at a
// time in a word, or sixteen with SSE2 (on every x86-64); the byte-wise rule beside each says
// the same near the end of the text and on other targets. Not for callers.
#pragma once

#include "text/decimal.h"
#include "text/processor.h"

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#if defined(SENTROVA_BLOCKS_SSE2)
#include <emmintrin.h>
#endif

namespace json::detail {

// White space.

// JSON's white space, which the reader skips and the writer's copy of kept tokens replaces.
inline constexpr std::array<bool, 256> kBlank = [] {
    std::array<bool, 256> t{};
    for (const char c : {' ', '\n', '\r', '\t'})
        t[static_cast<unsigned char>(c)] = true;
    return t;
}();

// Past the white space from q, before e. Runs are short (a line break and an indentation), so
// sixteen bytes are tested at once where SSE2 is there (it is on every x86-64), one at a time
// elsewhere and near the end of the text.
inline const char *pastBlanks(const char *q, const char *e) noexcept
{
#if defined(SENTROVA_BLOCKS_SSE2)
    if (q < e && !kBlank[static_cast<unsigned char>(*q)]) // none at all, as in minified text
        return q;
    for (; e - q >= 16; q += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(q));
        const __m128i blank = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8(' ')),
                                                        _mm_cmpeq_epi8(v, _mm_set1_epi8('\n'))),
                                           _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('\r')),
                                                        _mm_cmpeq_epi8(v, _mm_set1_epi8('\t'))));
        const auto other = static_cast<unsigned>(~_mm_movemask_epi8(blank)) & 0xFFFFu;
        if (other != 0)
            return q + std::countr_zero(other);
    }
#endif
    while (q < e && kBlank[static_cast<unsigned char>(*q)])
        ++q;
    return q;
}

// Past the words of eight spaces from q, before e: indentation, which the reader checks and the
// writer skips, is taken eight bytes at a time.
inline constexpr std::uint64_t kEightSpaces = 0x2020202020202020u;
inline const char *pastEightSpaces(const char *q, const char *e) noexcept
{
    for (std::uint64_t eight; e - q >= 8; q += 8) {
        std::memcpy(&eight, q, 8);
        if (eight != kEightSpaces)
            break;
    }
    return q;
}

// Past the indentation from q, before e: spaces and tabs, sixteen bytes at a time where SSE2
// is there, else runs of spaces eight at a time.
inline const char *pastIndentation(const char *q, const char *e) noexcept
{
#if defined(SENTROVA_BLOCKS_SSE2)
    for (; e - q >= 16; q += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(q));
        const __m128i indent = _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8(' ')),
                                            _mm_cmpeq_epi8(v, _mm_set1_epi8('\t')));
        const auto other = static_cast<unsigned>(~_mm_movemask_epi8(indent)) & 0xFFFFu;
        if (other != 0)
            return q + std::countr_zero(other);
    }
#endif
    q = pastEightSpaces(q, e);
    while (q < e && (*q == ' ' || *q == '\t'))
        ++q;
    return q;
}

// Byte tests eight at a time, in a little-endian word: the top bit of each byte that is zero.
// The lowest one flagged is exact (a borrow only spoils the bytes above a zero byte), so its
// place is that of the first such byte.
inline constexpr std::uint64_t kOnes = 0x0101010101010101u;
inline constexpr std::uint64_t kHighBits = 0x80 * kOnes;
constexpr std::uint64_t zeroBytes(std::uint64_t v) noexcept
{
    return (v - kOnes) & ~v & kHighBits;
}

// The first quote or backslash from q, before e (or e): where a run of a string's bytes that
// stand for themselves ends in text that the reader has accepted.
inline const char *quoteOrBackslash(const char *q, const char *e) noexcept
{
    if constexpr (std::endian::native == std::endian::little) {
        for (std::uint64_t w; e - q >= 8; q += 8) {
            std::memcpy(&w, q, 8);
            const std::uint64_t stop = zeroBytes(w ^ ('"' * kOnes)) | zeroBytes(w ^ ('\\' * kOnes));
            if (stop != 0)
                return q + std::countr_zero(stop) / 8;
        }
    }
    while (q < e && *q != '"' && *q != '\\')
        ++q;
    return q;
}

// Past the closing quote of the accepted string whose opening quote is at q.
inline const char *pastString(const char *q, const char *e) noexcept
{
    while (*(q = quoteOrBackslash(q + 1, e)) == '\\') // a backslash, and what it escapes
        ++q;
    return q + 1;
}

// The first line feed from q before e, or null. Lines are short: a call to memchr for
// each costs more than looking at sixteen bytes at a time here (SSE2), or eight (zeroBytes).
inline const char *findLineEnd(const char *q, const char *e) noexcept
{
#if defined(SENTROVA_BLOCKS_SSE2)
    for (; e - q >= 16; q += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(q));
        if (const auto feed =
                static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8('\n'))));
            feed != 0)
            return q + std::countr_zero(feed);
    }
#endif
    if constexpr (std::endian::native == std::endian::little) {
        for (std::uint64_t eight; e - q >= 8; q += 8) {
            std::memcpy(&eight, q, 8);
            const std::uint64_t zero = zeroBytes(eight ^ ('\n' * kOnes));
            if (zero != 0)
                return q + std::countr_zero(zero) / 8;
        }
    }
    for (; q < e; ++q) {
        if (*q == '\n')
            return q;
    }
    return nullptr;
}

// Whether the `n` bytes at q, all within the text that ends at `end`, are spaces; eight at a time,
// inline: a call to memcmp for each line costs more than the comparison.
inline bool spaces(const char *q, int n, const char *end) noexcept
{
    const char *past = pastEightSpaces(q, q + n);
    n -= static_cast<int>(past - q);
    q = past;
    if (n >= 8)
        return false;
    if (n > 0 && end - q >= 8) { // the last few in one word, masked
        std::uint64_t eight;
        std::memcpy(&eight, q, 8);
        const std::uint64_t mask = ~std::uint64_t{0} >> (64 - 8 * n);
        if constexpr (std::endian::native == std::endian::little)
            return ((eight ^ kEightSpaces) & mask) == 0;
    }
    for (; n > 0; ++q, --n) {
        if (*q != ' ')
            return false;
    }
    return true;
}

// Whether q starts a line break and `indent` spaces (indent >= 0) that the next token
// follows, as the writer lays lines out. An indentation of up to fourteen spaces is tested
// in one mask of sixteen bytes where SSE2 is there.
inline bool writersLine(const char *q, int indent, const char *end) noexcept
{
    if (end - q <= indent + 1 || *q != '\n' || kBlank[static_cast<unsigned char>(q[indent + 1])])
        return false;
#if defined(SENTROVA_BLOCKS_SSE2)
    if (indent <= 14 && end - q >= 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(q));
        const auto spaced =
            static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8(' '))));
        const unsigned want = (1u << (indent + 1)) - 2; // bytes 1 to indent
        return (spaced & want) == want;
    }
#endif
    return spaces(q + 1, indent, end);
}

// Whether the `n` bytes at a and at b are the same, where `room` bytes (at least n) may be
// read at each. Runs between tokens are a few dozen bytes: they are compared sixteen at a time
// where SSE2 is there, the last sixteen overlapping those before, and a run shorter than
// sixteen in one masked block when there is room, as a call to memcmp for each run costs more
// than the comparison.
inline bool sameBytes(const char *a, const char *b, std::size_t n,
                      [[maybe_unused]] std::size_t room) noexcept
{
#if defined(SENTROVA_BLOCKS_SSE2)
    auto equal = [](const char *x, const char *y) {
        return static_cast<unsigned>(_mm_movemask_epi8(
            _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(x)),
                           _mm_loadu_si128(reinterpret_cast<const __m128i *>(y)))));
    };
    if (n >= 16) {
        for (; n > 16; n -= 16, a += 16, b += 16) {
            if (equal(a, b) != 0xFFFFu)
                return false;
        }
        return equal(a + n - 16, b + n - 16) == 0xFFFFu; // the last sixteen, overlapping
    }
    if (n == 0)
        return true;
    if (room >= 16) {
        const unsigned want = (1u << n) - 1;
        return (equal(a, b) & want) == want;
    }
#endif
    return std::memcmp(a, b, n) == 0;
}

// Strings.

// The bytes at which a run of plain bytes in a string ends: controls, the quote and the
// backslash. Bytes from 0x80 on are judged by the UTF-8 rule (text::utf8SequenceLength).
constexpr bool endsPlainRun(unsigned char c) noexcept
{
    return c < 0x20 || c == '"' || c == '\\';
}

// The ASCII bytes that stand for themselves in a string: all but those that end a run.
inline constexpr std::array<bool, 256> kStringPlain = [] {
    std::array<bool, 256> t{};
    for (int c = 0; c < 0x80; ++c)
        t[static_cast<std::size_t>(c)] = !endsPlainRun(static_cast<unsigned char>(c));
    return t;
}();

// The end of the run of bytes from q, before e, that stand for themselves in a string
// (kStringPlain). Eight at a time: in a little-endian word, a byte below 0x20 borrows in
// the subtraction, the quote and the backslash are zero after the exclusive or, and bytes
// from 0x80 on have their top bit; each test flags the first such byte exactly (a borrow
// only spoils the bytes above it), so the lowest flag of the three is the end of the run.
inline const char *plainRun(const char *q, const char *e) noexcept
{
    if constexpr (std::endian::native == std::endian::little) {
        for (std::uint64_t w; e - q >= 8; q += 8) {
            std::memcpy(&w, q, 8);
            const std::uint64_t stop = ((w - 0x20 * kOnes) & ~w & kHighBits) | (w & kHighBits) |
                                       zeroBytes(w ^ ('"' * kOnes)) | zeroBytes(w ^ ('\\' * kOnes));
            if (stop != 0)
                return q + std::countr_zero(stop) / 8;
        }
    }
    while (q < e && kStringPlain[static_cast<unsigned char>(*q)])
        ++q;
    return q;
}

// What each one-letter escape stands for; 0 for a letter that is no escape (\u is read apart).
inline constexpr std::array<char, 256> kEscaped = [] {
    std::array<char, 256> t{};
    t['"'] = '"';
    t['\\'] = '\\';
    t['/'] = '/';
    t['b'] = '\b';
    t['f'] = '\f';
    t['n'] = '\n';
    t['r'] = '\r';
    t['t'] = '\t';
    return t;
}();

constexpr int hexDigit(char c) noexcept
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Reads the four hex digits of a \u escape at q, in text ending at `end`; -1 when they are
// not there.
inline long hex4(const char *q, const char *end) noexcept
{
    if (end - q < 4)
        return -1;
    long v = 0;
    for (int k = 0; k < 4; ++k) {
        int h = hexDigit(q[k]);
        if (h < 0)
            return -1;
        v = v * 16 + h;
    }
    return v;
}

// Numbers. A digit is text's rule, the one both file layers read numbers by.

using text::isDigit;

// The end of the run of decimal digits from q, before e. Coordinates carry up to seventeen
// digits, so they are taken eight at a time: in a little-endian word, the first byte below
// '0' (the subtraction borrows) or above '9' (adding 0x46 carries into its top bit) is the
// lowest one flagged, since bytes before it, all digits, neither borrow nor carry.
inline const char *digitRun(const char *q, const char *e) noexcept
{
    if constexpr (std::endian::native == std::endian::little) {
        for (std::uint64_t eight; e - q >= 8; q += 8) {
            std::memcpy(&eight, q, 8);
            const std::uint64_t outside =
                ((eight - 0x30 * kOnes) | (eight + 0x46 * kOnes)) & (0x80 * kOnes);
            if (outside != 0)
                return q + std::countr_zero(outside) / 8;
        }
    }
    while (q < e && isDigit(*q))
        ++q;
    return q;
}

// The parts of a JSON number token: its whole text, the digits before the point (less the
// sign), those after it, and whether it has a point and an exponent.
struct NumberParts {
    std::string_view text;
    std::string_view whole;
    std::string_view fraction;
    bool point = false;
    bool exponent = false;
};

// Splits the JSON number at q, in text ending before e, and gives where it ends: a sign, the
// whole digits (one 0, or digits not starting with 0), then an optional fraction and an
// optional exponent, each with at least one digit. The one rule of a number's text, for the
// reader and the writer. When a digit is missing it gives null, and `n.text` ends where it
// was missing: with neither `point` nor `exponent` set, at the first digit.
inline const char *splitNumber(const char *q, const char *e, NumberParts &n) noexcept
{
    const char *const start = q;
#if defined(SENTROVA_BLOCKS_SSE2)
    // Numbers, even of seventeen digits, fit in 32 bytes: their digit runs are read off one
    // mask of the digits there. Anything else (an exponent, a missing digit, a run that
    // reaches the end of the 32 bytes) is left to the byte-wise rule below, which says the
    // same of these.
    if (e - q >= 32) {
        auto digitMask = [](const char *at) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(at));
            const __m128i shifted = _mm_sub_epi8(v, _mm_set1_epi8(static_cast<char>('0' + 128)));
            return static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(
                _mm_cmplt_epi8(shifted, _mm_set1_epi8(static_cast<char>(-128 + 10))))));
        };
        const std::uint64_t digits = digitMask(q) | digitMask(q + 16) << 16;
        const int sign = *q == '-';
        int at = sign + std::countr_zero(~digits >> sign);
        if (at > sign && at < 32) {
            if (q[sign] == '0')
                at = sign + 1;
            const std::string_view whole(q + sign, static_cast<std::size_t>(at - sign));
            int past = at;
            bool point = false;
            if (q[at] == '.') {
                point = true;
                past = at + 1 + std::countr_zero(~digits >> (at + 1));
            }
            if (past < 32 && (!point || past > at + 1) && q[past] != 'e' && q[past] != 'E') {
                n.text = std::string_view(q, static_cast<std::size_t>(past));
                n.whole = whole;
                n.point = point;
                if (point)
                    n.fraction =
                        std::string_view(q + at + 1, static_cast<std::size_t>(past - at - 1));
                n.exponent = false;
                return q + past;
            }
        }
    }
#endif
    auto missing = [&] {
        n.text = std::string_view(start, static_cast<std::size_t>(q - start));
        return nullptr;
    };
    q += q < e && *q == '-';
    if (q == e || !isDigit(*q))
        return missing();
    const char *from = q;
    q = *q == '0' ? q + 1 : digitRun(q, e);
    n.whole = std::string_view(from, static_cast<std::size_t>(q - from));
    if (q < e && *q == '.') {
        n.point = true;
        from = ++q;
        if (q == e || !isDigit(*q))
            return missing();
        q = digitRun(q, e);
        n.fraction = std::string_view(from, static_cast<std::size_t>(q - from));
    }
    if (q < e && (*q == 'e' || *q == 'E')) {
        n.exponent = true;
        ++q;
        q += q < e && (*q == '+' || *q == '-');
        if (q == e || !isDigit(*q))
            return missing();
        q = digitRun(q, e);
    }
    n.text = std::string_view(start, static_cast<std::size_t>(q - start));
    return q;
}

} // namespace json::detail
