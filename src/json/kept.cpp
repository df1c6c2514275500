// Kept text (kept.h): the rounded form of a long number, reading kept text and its escaped
// strings back into values, and the walk that finds a member's number in kept text.
#include "json/kept.h"

#include "json/numbers.h"
#include "json/parser.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <utility>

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

Value readKept(std::string_view text)
{
    Parser parser(text, nullptr);
    Value v;
    Form form = Form::unchecked();
    // The text was read once already, at its own depth, so it cannot fail; read from the top,
    // it stays within the depth limit whatever the depth bits hold.
    parser.value(&v, 0, form);
    return v;
}

EscapedStrings::EscapedStrings() : parser_(std::make_unique<Parser>(std::string_view(), nullptr)) {}

EscapedStrings::~EscapedStrings() = default;

KeyRef EscapedStrings::read(std::string_view token)
{
    parser_->p = token.data();
    parser_->end = token.data() + token.size();
    KeyRef key;
    Form ignored = Form::unchecked();
    parser_->string(Parser::Role::Value, ignored,
                    [&key](std::string_view text, bool lone) { key = KeyRef(newStr(text, lone)); });
    return key;
}

namespace {

// Kept text is well formed and its member names have no escapes (kept.h), so an object's
// members are found by walking its tokens: the name between quotes, then the value skipped.
const char *pastValue(const char *p, const char *end) noexcept
{
    int depth = 0;
    while (p < end) {
        const char c = *p;
        if (c == '"') {
            p = pastString(p, end);
            if (depth == 0)
                return p;
        } else if (c == '[' || c == '{') {
            ++depth;
            ++p;
        } else if (c == ']' || c == '}') {
            if (depth == 0)
                return p;
            ++p;
            if (--depth == 0)
                return p;
        } else if (c == ',' || c == ':' || kBlank[static_cast<unsigned char>(c)]) {
            if (depth == 0)
                return p;
            ++p;
        } else {
            ++p; // a byte of a number or a word
        }
    }
    return p;
}

// A member's value as asDouble gives it when it is a number: by the reader's own rules.
std::optional<double> memberNumber(const char *p, const char *end)
{
    for (const auto &[word, value] :
         {std::pair{std::string_view("NaN"), std::numeric_limits<double>::quiet_NaN()},
          std::pair{std::string_view("Infinity"), HUGE_VAL},
          std::pair{std::string_view("-Infinity"), -HUGE_VAL}}) {
        if (std::string_view(p, static_cast<std::size_t>(end - p)).starts_with(word))
            return value;
    }
    NumberParts n;
    if (*p != '-' && (*p < '0' || *p > '9'))
        return std::nullopt;
    if (!splitNumber(p, end, n))
        return std::nullopt; // cannot be: kept text is well formed
    return numberValue(n).asDouble();
}

} // namespace

std::optional<double> keptMemberNumber(std::string_view text, std::string_view key)
{
    const char *p = text.data();
    const char *const end = p + text.size();
    p = pastBlanks(p, end);
    if (p == end || *p != '{')
        return std::nullopt;
    for (p = pastBlanks(p + 1, end); p < end && *p == '"';) {
        const char *name = p + 1;
        p = pastString(p, end);
        const std::string_view found(name, static_cast<std::size_t>(p - 1 - name));
        p = pastBlanks(p, end); // to the colon
        p = pastBlanks(p + 1, end);
        if (found == key)
            return memberNumber(p, end);
        p = pastValue(p, end);
        p = pastBlanks(p, end);
        if (p < end && *p == ',')
            p = pastBlanks(p + 1, end);
    }
    return std::nullopt;
}

} // namespace json::detail
