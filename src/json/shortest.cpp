// The writer's shortest form of a kept long number, found from its digits (shortest.h).
#include "json/shortest.h"

#include "json/kept.h"
#include "json/numbers.h"

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

namespace json::detail {

char *roundedForm(const NumberParts &n, double d, char *out) noexcept
{
    const std::size_t w = n.whole.size(), f = n.fraction.size();
    if (n.exponent || !n.point || w + f > kLongestRounded)
        return nullptr;
    // The digits, whole part first, after a zero that takes a carry out of the first digit.
    char digits[kLongestRounded + 1];
    digits[0] = '0';
    std::memcpy(digits + 1, n.whole.data(), w);
    std::memcpy(digits + 1 + w, n.fraction.data(), f);
    const std::size_t all = 1 + w + f;
    std::size_t first = 1;
    while (first < all && digits[first] == '0')
        ++first;
    const std::size_t cut = first + 15; // the first digit left out
    if (cut >= all || cut < 1 + w)      // 15 digits or fewer, or a cut in the whole part
        return nullptr;
    if (first > 1 + w + 3) // below 0.0001: not in plain notation
        return nullptr;
    if (digits[cut] >= '5') {
        std::size_t k = cut - 1;
        for (; digits[k] == '9'; --k)
            digits[k] = '0';
        ++digits[k];
    }
    char *p = out;
    if (n.text.front() == '-')
        *p++ = '-';
    NumberParts rounded;
    rounded.point = true;
    const char *whole = p;
    for (std::size_t k = digits[0] == '0' ? 1 : 0; k < 1 + w; ++k)
        *p++ = digits[k];
    rounded.whole = std::string_view(whole, static_cast<std::size_t>(p - whole));
    *p++ = '.';
    std::size_t stop = cut;
    while (stop > 1 + w && digits[stop - 1] == '0')
        --stop;
    const char *fraction = p;
    if (stop == 1 + w)
        *p++ = '0';
    for (std::size_t k = 1 + w; k < stop; ++k)
        *p++ = digits[k];
    rounded.fraction = std::string_view(fraction, static_cast<std::size_t>(p - fraction));
    rounded.text = std::string_view(out, static_cast<std::size_t>(p - out));
    if (!writtenAsIs(rounded) || decimalToDouble(rounded.text) != d)
        return nullptr;
    return p;
}

namespace {

__extension__ typedef unsigned __int128 Wide; // GCC's, exact to 2^128

// 5^0 to 5^27: the largest below 2^63.
constexpr auto kFives = [] {
    std::array<std::uint64_t, 28> t{};
    t[0] = 1;
    for (std::size_t k = 1; k < t.size(); ++k)
        t[k] = t[k - 1] * 5;
    return t;
}();

// A double m·2^q placed against decimals x·10^-j, both scaled to integers: the decimal is
// x·2^shift and the double's multiples 2m·2^(q-1) are M·5^j, with shift = 1 - q - j.
struct Scale {
    std::uint64_t five; // 5^j
    int shift;
    Wide at(std::uint64_t x) const noexcept { return static_cast<Wide>(x) << shift; }
    // One 64 by 64 bit product.
    Wide halves(std::uint64_t twice) const noexcept { return static_cast<Wide>(five) * twice; }
};

// The value of eight decimal digits, taken at once: each step joins pairs of the previous
// step's numbers (digits, then two-digit and four-digit numbers) in one product.
std::uint64_t eightDigits(const char *p) noexcept
{
    if constexpr (std::endian::native == std::endian::little) {
        std::uint64_t v;
        std::memcpy(&v, p, 8);
        v = (v & 0x0F0F0F0F0F0F0F0F) * 2561 >> 8;
        v = (v & 0x00FF00FF00FF00FF) * 6553601 >> 16;
        return (v & 0x0000FFFF0000FFFF) * 42949672960001 >> 32;
    } else {
        std::uint64_t v = 0;
        for (int k = 0; k < 8; ++k)
            v = v * 10 + static_cast<std::uint64_t>(p[k] - '0');
        return v;
    }
}

} // namespace

char *shortestForm(const NumberParts &n, double d, char *out) noexcept
{
    if (n.exponent || !n.point)
        return nullptr;
    // The significant digits as one integer t, and the decimal exponent of the first.
    const bool zeroWhole = n.whole == "0";
    const std::size_t zeros = zeroWhole ? n.fraction.find_first_not_of('0') : 0;
    if (zeros == std::string_view::npos)
        return nullptr;
    const std::string_view lead = zeroWhole ? n.fraction.substr(zeros) : n.whole;
    const std::size_t count = lead.size() + (zeroWhole ? 0 : n.fraction.size());
    const std::size_t j = n.fraction.size();
    const int exponent =
        zeroWhole ? -static_cast<int>(zeros) - 1 : static_cast<int>(lead.size()) - 1;
    if (count < 16 || count > 17 || j >= kFives.size() || !plainExponent(exponent))
        return nullptr;
    char digits[24];
    std::memcpy(digits, lead.data(), lead.size());
    if (!zeroWhole)
        std::memcpy(digits + lead.size(), n.fraction.data(), n.fraction.size());
    const std::uint64_t t =
        count == 16 ? eightDigits(digits) * 100'000'000 + eightDigits(digits + 8)
                    : eightDigits(digits) * 1'000'000'000 + eightDigits(digits + 8) * 10 +
                          static_cast<std::uint64_t>(digits[16] - '0');
    // d = m·2^q, a normal double but a power of two (whose lower neighbour is nearer).
    const auto bits = std::bit_cast<std::uint64_t>(d);
    const int biased = static_cast<int>((bits >> 52) & 0x7ff);
    const std::uint64_t low = bits & ((std::uint64_t{1} << 52) - 1);
    if (biased == 0 || biased == 0x7ff || low == 0)
        return nullptr;
    const std::uint64_t m = low | std::uint64_t{1} << 52;
    const int shift = 1075 + 1 - biased - static_cast<int>(j);
    // At shift 0 a decimal could fall on a bound, where the even mantissa decides; twice a
    // decimal of 17 digits shifted by up to 69 stays below 2^128, and so does 4m·5^27.
    if (shift <= 0 || shift > 69)
        return nullptr;
    const Scale scale{kFives[j], shift};
    const Wide lower = scale.halves(2 * m - 1), upper = scale.halves(2 * m + 1);
    const auto inside = [&](std::uint64_t x) {
        const Wide v = scale.at(x);
        return lower < v && v < upper; // never on a bound with shift > 0: one side odd
    };
    if (!inside(t))
        return nullptr;
    // Decimals of fewer digits are the multiples of ten next to t; the bounds hold at most
    // one of them, or the answer is left to the slower way.
    const std::uint64_t below = t - t % 10, above = below + 10;
    const bool inBelow = inside(below), inAbove = inside(above);
    std::uint64_t chosen = t;
    if (inBelow || inAbove) {
        if (inBelow == inAbove || (inBelow ? inside(below - 10) : inside(above + 10)))
            return nullptr;
        chosen = inBelow ? below : above;
    } else {
        // No shorter decimal: the form has t's length, rounded to the nearest; a tie is left.
        // |t - d| below half a unit: (2t - 1)·2^shift < 4m·5^j < (2t + 1)·2^shift.
        const Wide twice = scale.halves(4 * m);
        if (!(scale.at(2 * t - 1) < twice && twice < scale.at(2 * t + 1)))
            return nullptr;
    }
    // The chosen decimal's digits from the text's: the last one cleared, and for the one
    // above, a carry into the digits before it.
    if (chosen != t)
        digits[count - 1] = '0';
    if (chosen == above) {
        std::size_t k = count - 1;
        for (; k > 0 && digits[k - 1] == '9'; --k)
            digits[k - 1] = '0';
        if (k == 0) // 99.999...: a carry into a new digit
            return nullptr;
        ++digits[k - 1];
    }
    std::size_t used = count;
    while (used > 1 && digits[used - 1] == '0')
        --used;
    char *p = out;
    if (n.text.front() == '-')
        *p++ = '-';
    return formatPlain(p, digits, used, exponent);
}

} // namespace json::detail
