// Decimal numbers as both file layers write them: the digits, and the double nearest to a
// decimal text (JSON numbers, GPX coordinates). Conversions go through std::from_chars, which
// is exact and does not depend on the locale.
//
// Only the standard library: the JSON and GPX layers stand on this and on nothing else.
#pragma once

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <system_error>

namespace text {

constexpr bool isDigit(char c) noexcept
{
    return c >= '0' && c <= '9';
}

namespace detail {

// The decimal exponent of the first significant digit of the digits (and point) that start
// at t[i], which is moved past them: 2 for "123.4", -3 for "0.00123".
inline long long leadExponent(std::string_view t, std::size_t &i) noexcept
{
    bool seenPoint = false, seenDigit = false;
    long long intDigits = 0, fracZeros = 0;
    for (; i < t.size() && (isDigit(t[i]) || t[i] == '.'); ++i) {
        if (t[i] == '.') {
            seenPoint = true;
        } else if (!seenDigit) {
            if (t[i] != '0') {
                seenDigit = true;
                if (!seenPoint)
                    intDigits = 1;
            } else if (seenPoint) {
                ++fracZeros;
            }
        } else if (!seenPoint) {
            ++intDigits;
        }
    }
    return intDigits > 0 ? intDigits - 1 : -(fracZeros + 1);
}

// The value of the exponent part at t[i] ("e-12"), 0 when there is none; its size is capped
// far beyond any double's, so that it cannot overflow.
inline long long writtenExponent(std::string_view t, std::size_t i) noexcept
{
    if (i >= t.size() || (t[i] != 'e' && t[i] != 'E'))
        return 0;
    ++i;
    bool negative = false;
    if (i < t.size() && (t[i] == '+' || t[i] == '-'))
        negative = t[i++] == '-';
    long long exponent = 0;
    for (; i < t.size() && isDigit(t[i]); ++i)
        exponent = std::min(exponent * 10 + (t[i] - '0'), 1000000000LL);
    return negative ? -exponent : exponent;
}

// The value of a validated decimal text that std::from_chars found beyond the double range:
// an infinity when the number is huge, zero when it is tiny. The decimal exponent of the
// first significant digit tells which.
inline double outOfRange(std::string_view t) noexcept
{
    const bool negative = !t.empty() && t.front() == '-';
    std::size_t i = (!t.empty() && (t.front() == '-' || t.front() == '+')) ? 1 : 0;
    const long long lead = leadExponent(t, i);
    const double magnitude = lead + writtenExponent(t, i) > 0 ? HUGE_VAL : 0.0;
    return negative ? -magnitude : magnitude;
}

// Converts a validated decimal text (sign allowed, "+" included) to a double.
inline double toDouble(std::string_view t) noexcept
{
    std::string_view digits = (!t.empty() && t.front() == '+') ? t.substr(1) : t;
    double d = 0;
    auto r = std::from_chars(digits.data(), digits.data() + digits.size(), d,
                             std::chars_format::general);
    if (r.ec == std::errc::result_out_of_range)
        return outOfRange(t);
    return d;
}

} // namespace detail

// The double of `digits` times ten to `exponent`, when that takes one correctly rounded
// operation on exact doubles: the digits below 2^53 and ten to at most the 22nd, the largest
// power of ten that a double holds exactly. Then the product, or the quotient, of the two is
// the nearest double to the decimal, as the full conversion would give it; none otherwise.
inline std::optional<double> exactDecimal(std::uint64_t digits, int exponent,
                                          bool negative) noexcept
{
    static constexpr double kPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                         1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                         1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    if (digits >= (std::uint64_t{1} << 53) || exponent < -22 || exponent > 22)
        return std::nullopt;
    const double m = static_cast<double>(digits);
    const double d = exponent < 0 ? m / kPowers[-exponent] : m * kPowers[exponent];
    return negative ? -d : d;
}

// The double nearest to a decimal text already known to be well formed (an optional sign,
// "+" included, digits with an optional point, an optional exponent). Values beyond the
// double range give an infinity or zero, as the JSON reader does for its numbers.
inline double decimalToDouble(std::string_view text) noexcept
{
    return detail::toDouble(text);
}

} // namespace text
