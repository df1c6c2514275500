// Kept text: array elements that the reader leaves as slices of the text and the writer
// writes from their tokens. The reader and the writer share these rules.
//
// - An element may be kept when its tokens say exactly what reading them would: no member
//   name twice, no escaped name (a repeat could hide behind an escape), no unpaired surrogate.
//   White space does not matter: the writer copies the tokens in its own layout.
// - Most tokens are copied as they stand. A number not in the form the writer gives it (a
//   double with more digits than its shortest form, an exponent, -0) and a string with
//   escapes are read and written as values are, so kept text writes exactly what reading
//   the element into values and writing them would.
// - An element that stands exactly as the writer writes it at the depth it was read at is
//   copied whole when written at that depth with "\n" line ends.
// - The depth packed beside a kept element's length says how to write it: the depth at which
//   it stands exactly as the writer writes it; or a mark. kReindentedLines: its white space
//   is the writer's but for indentation and line ends, so it is copied line by line with the
//   writer's. kPlainTokens: its tokens are all copied as they stand, in the writer's layout.
//   kRelaidTokens: some tokens must be written anew.
#pragma once

#include "json/heap.h"
#include "json/numbers.h"

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace json {

struct Parser;

namespace detail {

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
#if defined(__SSE2__)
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

inline constexpr int kRelaidTokens = 0;
inline constexpr int kFirstMark = kRawDepthLimit - 1; // depths from here on are marks
inline constexpr int kReindentedLines = kFirstMark;
inline constexpr int kPlainTokens = kRawDepthLimit;

// Whether an element kept with `rawDepth` is copied whole when written at `depth`.
constexpr bool copiedWhole(int rawDepth, int depth) noexcept
{
    return rawDepth == depth && rawDepth != kRelaidTokens && rawDepth < kFirstMark;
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
#if defined(__SSE2__)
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

// Whether the writer gives back exactly the text whole.fraction (the digits of a JSON number
// without exponent, less its sign) for the double it reads as (see writtenAsIs).
inline bool canonicalDouble(std::string_view whole, std::string_view fraction) noexcept
{
    if (fraction.empty())
        return false;
    if (whole == "0") {
        const std::size_t zeros = fraction.find_first_not_of('0');
        if (zeros == std::string_view::npos)
            return fraction == "0"; // 0.0 and -0.0
        return zeros <= 3 && fraction.back() != '0' && fraction.size() - zeros <= 15;
    }
    if (whole.size() > 16)
        return false;
    if (fraction == "0")
        return whole.find_last_not_of('0') + 1 <= 15;
    return fraction.back() != '0' && whole.size() + fraction.size() <= 15;
}

// Whether the writer writes the number back exactly as it was read: an integer but -0
// (written 0), or a double of at most 15 significant digits in plain notation, without
// trailing zeros (but in "X.0"), from 0.0001 to below 1e16. Any decimal of at most 15
// significant digits in the normal range is the only one of its length that reads as its
// double, so the shortest round-trip form has the same digits.
inline bool writtenAsIs(const NumberParts &n) noexcept
{
    if (n.exponent)
        return false;
    if (!n.point)
        return n.text != "-0";
    return canonicalDouble(n.whole, n.fraction);
}

// The most digits, whole part and fraction, of a decimal that roundedForm() rounds.
inline constexpr std::size_t kLongestRounded = 64;

// Coordinates written with 17 significant digits are mostly a shorter decimal: the writer's
// shortest form of `d`, read from the number `n` with more than 15 significant digits, found
// without formatting `d` again. When `n` rounded to 15 digits reads back as `d`, that form is
// the shortest (any decimal of at most 15 digits is the only one of its length that reads as
// its double), and it is written at `out` (room for kLongestRounded + 3 bytes); its end is
// given. Else none: the shortest form has more digits, or it is not in plain notation.
char *roundedForm(const NumberParts &n, double d, char *out) noexcept;

// The writer's form of `d`, read from the number `n` of 16 or 17 significant digits in plain
// notation, found without formatting `d`: the decimals of fewer digits next to the text, and
// the text itself, are placed exactly against the midpoints between `d` and its neighbouring
// doubles (the bounds of the decimals that read as `d`). The shortest form is the only
// decimal of fewest digits inside those bounds, or the text when no shorter one is inside and
// the text is the nearest decimal of its length to `d`. Written at `out` (room for 24 bytes);
// its end is given. None when unsure: two shorter decimals inside, a tie, a power of two, or
// numbers beyond the exact arithmetic; then the caller takes the slower way.
char *shortestForm(const NumberParts &n, double d, char *out) noexcept;

// The value of an element kept as text, read from its text (which the reader has accepted).
Value readKept(std::string_view text);

// The number member `key` of the object kept as `text`, as asDouble gives it; none when the
// text is no object or its member is missing or no number. Kept text is well formed and its
// member names have no escapes, so the members are found by walking its tokens, without
// reading the element into values.
std::optional<double> keptMemberNumber(std::string_view text, std::string_view key);

// Reads string tokens with escapes, as the reader reads them; one reader serves many.
class EscapedStrings
{
public:
    EscapedStrings();
    EscapedStrings(const EscapedStrings &) = delete;
    EscapedStrings &operator=(const EscapedStrings &) = delete;
    ~EscapedStrings();

    // The string of a token (quotes included) that the reader has accepted.
    KeyRef read(std::string_view token);

private:
    std::unique_ptr<Parser> parser_;
};

} // namespace detail
} // namespace json
