// Exact integers, exact comparison of numbers, and the decimal forms of doubles.
//
// Integers beyond int64 are kept as their signed decimal digits and added digit by digit:
// roadbooks carry few of them, so simple schoolbook arithmetic on text is enough.
#include "json/numbers.h"

#include "json/heap.h"
#include "json/tokens.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <compare>
#include <limits>

namespace json {

using detail::isDigit;
using detail::put;

namespace {

// Magnitudes are decimal digit strings without leading zeros ("0" for zero).
int compareMagnitudes(std::string_view a, std::string_view b) noexcept
{
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    int c = a.compare(b);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

std::string addMagnitudes(std::string_view a, std::string_view b)
{
    std::string r;
    int carry = 0;
    for (std::size_t i = 0; i < std::max(a.size(), b.size()) || carry; ++i) {
        int d = carry;
        if (i < a.size())
            d += a[a.size() - 1 - i] - '0';
        if (i < b.size())
            d += b[b.size() - 1 - i] - '0';
        r.push_back(static_cast<char>('0' + d % 10));
        carry = d / 10;
    }
    std::reverse(r.begin(), r.end());
    return r;
}

// a - b for a >= b.
std::string subtractMagnitudes(std::string_view a, std::string_view b)
{
    std::string r;
    int borrow = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        int d = (a[a.size() - 1 - i] - '0') - borrow;
        if (i < b.size())
            d -= b[b.size() - 1 - i] - '0';
        borrow = d < 0;
        r.push_back(static_cast<char>('0' + (d + 10) % 10));
    }
    while (r.size() > 1 && r.back() == '0')
        r.pop_back();
    std::reverse(r.begin(), r.end());
    return r;
}

struct Signed {
    bool negative;
    std::string magnitude;
};

Signed splitSign(std::string_view digits)
{
    if (!digits.empty() && digits.front() == '-')
        return {true, std::string(digits.substr(1))};
    return {false, std::string(digits)};
}

int compareSigned(const Signed &a, const Signed &b) noexcept
{
    bool aZero = a.magnitude == "0", bZero = b.magnitude == "0";
    bool aNeg = a.negative && !aZero, bNeg = b.negative && !bZero;
    if (aNeg != bNeg)
        return aNeg ? -1 : 1;
    int c = compareMagnitudes(a.magnitude, b.magnitude);
    return aNeg ? -c : c;
}

Order toOrder(int c) noexcept
{
    return c < 0 ? Order::Less : (c > 0 ? Order::Greater : Order::Equal);
}

Order toOrder(std::partial_ordering o) noexcept
{
    if (o == 0)
        return Order::Equal;
    if (o < 0)
        return Order::Less;
    return o > 0 ? Order::Greater : Order::Unordered;
}

Order reversed(Order o) noexcept
{
    return o == Order::Less ? Order::Greater : (o == Order::Greater ? Order::Less : o);
}

} // namespace

std::optional<Value> addInteger(const Value &integer, std::int64_t delta)
{
    if (integer.tag_ == Value::Tag::Int) {
        std::int64_t sum;
        if (!__builtin_add_overflow(integer.i_, delta, &sum))
            return Value(sum);
    } else if (integer.tag_ != Value::Tag::BigInt) {
        return std::nullopt;
    }
    Signed a = splitSign(integer.integerDigits());
    Signed b = splitSign(Value(delta).integerDigits());
    if (a.negative == b.negative)
        return Value::fromDigits(a.negative, addMagnitudes(a.magnitude, b.magnitude));
    if (compareMagnitudes(a.magnitude, b.magnitude) >= 0)
        return Value::fromDigits(a.negative, subtractMagnitudes(a.magnitude, b.magnitude));
    return Value::fromDigits(b.negative, subtractMagnitudes(b.magnitude, a.magnitude));
}

namespace {

// Exact order of an integer (as signed decimal) against a finite double.
int compareIntegerWithDouble(const Signed &i, std::optional<std::int64_t> small, double d)
{
    constexpr double two63 = 9223372036854775808.0;
    if (d >= -two63 && d < two63) {
        if (!small) // a big integer lies outside the int64 range, so beyond d
            return i.negative ? -1 : 1;
        double t = std::trunc(d);
        auto ti = static_cast<std::int64_t>(t);
        if (*small != ti)
            return *small < ti ? -1 : 1;
        return d > t ? -1 : (d < t ? 1 : 0);
    }
    // Doubles this large are whole numbers: compare with their exact decimal value.
    char buf[400];
    auto r = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::fixed, 0);
    return compareSigned(i, splitSign(std::string_view(buf, r.ptr)));
}

} // namespace

Order compareNumbers(const Value &a, const Value &b)
{
    using Tag = Value::Tag;
    if (!a.isNumber() || !b.isNumber())
        return Order::Unordered;
    if (a.tag_ == Tag::Double && b.tag_ == Tag::Double)
        return toOrder(a.d_ <=> b.d_);
    if (a.tag_ == Tag::Int && b.tag_ == Tag::Int)
        return toOrder(a.i_ <=> b.i_);
    if (a.tag_ == Tag::Double)
        return reversed(compareNumbers(b, a));
    // a is an integer, b an integer or a double
    Signed ai = splitSign(a.integerDigits());
    if (b.tag_ == Tag::Double) {
        if (std::isnan(b.d_))
            return Order::Unordered;
        if (std::isinf(b.d_))
            return b.d_ > 0 ? Order::Less : Order::Greater;
        return toOrder(compareIntegerWithDouble(ai, a.asInt64(), b.d_));
    }
    Signed bi = splitSign(b.integerDigits());
    return toOrder(compareSigned(ai, bi));
}

// ---------------------------------------------------------------------------------------
// Decimal numbers

namespace detail {

char *formatPlain(char *p, const char *digits, std::size_t n, int exponent) noexcept
{
    if (exponent < 0) {
        p = put(p, "0.");
        for (int z = -exponent - 1; z > 0; --z)
            *p++ = '0';
        std::memcpy(p, digits, n);
        return p + n;
    }
    const auto point = static_cast<std::size_t>(exponent) + 1;
    if (n <= point) {
        std::memcpy(p, digits, n);
        p += n;
        for (std::size_t z = n; z < point; ++z)
            *p++ = '0';
        return put(p, ".0");
    }
    std::memcpy(p, digits, point);
    p += point;
    *p++ = '.';
    std::memcpy(p, digits + point, n - point);
    return p + (n - point);
}

// Writes the writer's form of d at p (at most 32 bytes) and gives the end.
char *formatDouble(char *p, double d) noexcept
{
    if (std::isnan(d))
        return put(p, "NaN");
    if (std::isinf(d))
        return d > 0 ? put(p, "Infinity") : put(p, "-Infinity");
    if (d == 0)
        return std::signbit(d) ? put(p, "-0.0") : put(p, "0.0");
    // Shortest round-trip digits, in the form [-]d.ddde±XX.
    char sci[32];
    char *end = std::to_chars(sci, sci + sizeof sci, d, std::chars_format::scientific).ptr;
    char *e = std::find(sci, end, 'e');
    int exponent = 0;
    std::from_chars(e + (e[1] == '+' ? 2 : 1), end, exponent);
    if (!plainExponent(exponent)) { // already "1e-05", "1.5e+16"
        std::memcpy(p, sci, static_cast<std::size_t>(end - sci));
        return p + (end - sci);
    }
    const char *m = sci;
    if (*m == '-')
        *p++ = *m++;
    // The significant digits without the point.
    char digits[24];
    std::size_t n = 0;
    digits[n++] = *m;
    for (const char *q = m + 2; q < e; ++q)
        digits[n++] = *q;
    return formatPlain(p, digits, n, exponent);
}

} // namespace detail

void appendDouble(std::string &out, double d)
{
    char buf[32];
    out.append(buf, detail::formatDouble(buf, d));
}

} // namespace json
