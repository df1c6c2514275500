// The coordinate grammar of GPX files.
#include "gpx/coordinate.h"

#include "text/decimal.h"

#include <algorithm>
#include <cstdint>

namespace gpx {

using text::isDigit;

// Digits a coordinate may carry to be read by one exact operation: fifteen decimal digits are
// always below 2^53.
constexpr int kExactDigits = 15;

std::optional<double> parseCoordinate(std::string_view text)
{
    auto space = [](char c) {
        return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
    };
    while (!text.empty() && space(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && space(text.back()))
        text.remove_suffix(1);
    std::size_t i = 0, n = text.size();
    const bool negative = i < n && text[i] == '-';
    if (i < n && (text[i] == '+' || text[i] == '-'))
        ++i;
    // The digits are gathered as they are checked: their value as one integer (exact while
    // they are few), the significant ones from the first that is not zero, and the digits
    // after the point.
    const char *q = text.data() + i;
    const char *const e = text.data() + n;
    std::uint64_t mantissa = 0;
    auto run = [&] {
        const char *from = q;
        for (; q < e && isDigit(*q); ++q)
            mantissa = mantissa * 10 + static_cast<std::uint64_t>(*q - '0');
        return q - from;
    };
    auto zeros = [&] {
        const char *from = q;
        while (q < e && *q == '0')
            ++q;
        return q - from;
    };
    std::ptrdiff_t digits = zeros();
    std::ptrdiff_t significant = run();
    digits += significant;
    std::ptrdiff_t fraction = 0;
    if (q < e && *q == '.') {
        ++q;
        fraction = significant == 0 ? zeros() : 0;
        const std::ptrdiff_t more = run();
        fraction += more;
        significant += more;
        digits += fraction;
    }
    i = static_cast<std::size_t>(q - text.data());
    if (digits == 0)
        return std::nullopt;
    int exponent = 0;
    if (i < n && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        const bool down = i < n && text[i] == '-';
        if (i < n && (text[i] == '+' || text[i] == '-'))
            ++i;
        std::size_t expDigits = 0;
        for (; i < n && isDigit(text[i]); ++i, ++expDigits)
            exponent = std::min(exponent * 10 + (text[i] - '0'), 100000);
        if (expDigits == 0)
            return std::nullopt;
        if (down)
            exponent = -exponent;
    }
    if (i != n)
        return std::nullopt;
    if (significant <= kExactDigits && fraction <= kExactDigits + 22) {
        if (const std::optional<double> d =
                text::exactDecimal(mantissa, exponent - static_cast<int>(fraction), negative))
            return d;
    }
    return text::decimalToDouble(text);
}

} // namespace gpx
