#include "gpx/coordinate.h"
// The note-number reader and the coordinate reader on any text, against the forms they
// must accept: [+-]?[0-9]+ for note numbers, and for coordinates an optional sign, digits
// with an optional point (one digit at least), an optional exponent, white space around.
#include "json/json.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

bool digit(char c)
{
    return c >= '0' && c <= '9';
}

bool noteNumberForm(std::string_view t)
{
    if (!t.empty() && (t[0] == '+' || t[0] == '-'))
        t.remove_prefix(1);
    if (t.empty())
        return false;
    for (char c : t) {
        if (!digit(c))
            return false;
    }
    return true;
}

bool space(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// The trimmed text without a leading "+", when it has the coordinate form.
std::optional<std::string> coordinateForm(std::string_view t)
{
    while (!t.empty() && space(t.front()))
        t.remove_prefix(1);
    while (!t.empty() && space(t.back()))
        t.remove_suffix(1);
    std::string s(t);
    std::size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-'))
        ++i;
    std::size_t digits = 0;
    while (i < s.size() && digit(s[i]))
        ++i, ++digits;
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && digit(s[i]))
            ++i, ++digits;
    }
    if (digits == 0)
        return std::nullopt;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-'))
            ++i;
        std::size_t exp = 0;
        while (i < s.size() && digit(s[i]))
            ++i, ++exp;
        if (exp == 0)
            return std::nullopt;
    }
    if (i != s.size())
        return std::nullopt;
    return s[0] == '+' ? s.substr(1) : s;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char *>(data), size);

    const std::optional<json::Value> n = json::Value::integerFromDecimal(text);
    if (n.has_value() != noteNumberForm(text))
        std::abort();
    if (n) {
        // The exact value survives writing and reading, and equals the text's value.
        const std::optional<json::Value> back = json::parse(json::writeCompact(*n));
        if (!back || !identical(*n, *back) ||
            compareNumbers(*n, *json::Value::integerFromDecimal(text)) != json::Order::Equal)
            std::abort();
    }

    const std::optional<double> d = gpx::parseCoordinate(text);
    const std::optional<std::string> form = coordinateForm(text);
    if (d.has_value() != form.has_value())
        std::abort();
    if (d) {
        double expected = 0;
        const auto r = std::from_chars(form->data(), form->data() + form->size(), expected);
        if (r.ec == std::errc() && std::memcmp(&expected, &*d, sizeof expected) != 0)
            std::abort();
        if (r.ec == std::errc::result_out_of_range && !std::isinf(*d) && *d != 0)
            std::abort();
    }
    return 0;
}
