#include "kept.h"

#include "numbers.h"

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

} // namespace json::detail
