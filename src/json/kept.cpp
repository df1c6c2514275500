#include "kept.h"

#include "numbers.h"

namespace json::detail {

namespace {

// Whether the writer gives back exactly the text whole.fraction (the digits of a JSON number
// without exponent, less its sign) for the double it reads as (see writtenAsIs).
bool canonicalDouble(std::string_view whole, std::string_view fraction) noexcept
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

} // namespace

NumberParts numberParts(std::string_view token) noexcept
{
    NumberParts n;
    n.text = token;
    const char *q = token.data() + (token.front() == '-');
    const char *const e = token.data() + token.size();
    const char *from = q;
    while (q < e && isDigit(*q))
        ++q;
    n.whole = std::string_view(from, static_cast<std::size_t>(q - from));
    if (q < e && *q == '.') {
        from = ++q;
        while (q < e && isDigit(*q))
            ++q;
        n.fraction = std::string_view(from, static_cast<std::size_t>(q - from));
        n.point = true;
    }
    n.exponent = q < e;
    return n;
}

bool writtenAsIs(const NumberParts &n) noexcept
{
    if (n.exponent)
        return false;
    if (!n.point)
        return n.text != "-0";
    return canonicalDouble(n.whole, n.fraction);
}

} // namespace json::detail
