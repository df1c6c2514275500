// Exact numbers: integers of any size, their comparison with doubles, and the decimal forms
// of doubles that the reader and the writer share.
//
// - Integers are exact: int64 inline, longer ones as their decimal digits (a BigInt never
//   fits in int64, so each integer has one form). A 30-digit index plus a shift is still
//   exact, and numbers compare by exact value across the two kinds.
// - Doubles are written in the shortest form that reads back to them, always with a point or
//   an exponent so that they read back as doubles: 45.0, 1e-05, 1e+16, -0.0.
// - NaN, Infinity and -Infinity are read and written as bare words, since roadbooks written by
//   other tools carry them.
// - Conversions go through std::from_chars and std::to_chars, which are exact and do not
//   depend on the locale.
#pragma once

#include "text/decimal.h"
#include "json/value.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

namespace json {

// The order of two numbers; Unordered when either is NaN or not a number.
enum class Order : std::uint8_t { Less, Equal, Greater, Unordered };

// Exact comparison of two numbers (integers of any size and doubles); unordered when either
// is NaN or not a number at all. Booleans are not numbers.
Order compareNumbers(const Value &a, const Value &b);

// integer + delta, exactly; none when the value is not an integer.
std::optional<Value> addInteger(const Value &integer, std::int64_t delta);

// The writer's form of a double: 45.0, 1e-05, 1e+16, -0.0, NaN, Infinity.
void appendDouble(std::string &out, double d);

// The double nearest to a decimal text already known to be well formed (text/decimal.h).
using text::decimalToDouble;

namespace detail {

// Copies a literal at p and gives the end.
template <std::size_t N> char *put(char *p, const char (&text)[N]) noexcept
{
    std::memcpy(p, text, N - 1);
    return p + N - 1;
}

// Whether the writer lays out a double whose first significant digit stands at the decimal
// exponent `exponent` in plain notation (0.0001 to below 1e16), not with an exponent.
inline bool plainExponent(int exponent) noexcept
{
    return exponent >= -4 && exponent < 16;
}

// Plain notation of the significant digits [digits, digits + n) of a number whose first digit
// stands at the decimal exponent `exponent` (plainExponent): 0.00123, 120.0, 1.5.
char *formatPlain(char *p, const char *digits, std::size_t n, int exponent) noexcept;

// Writes the writer's form of d at p (at most 32 bytes) and gives the end.
char *formatDouble(char *p, double d) noexcept;

} // namespace detail

} // namespace json
