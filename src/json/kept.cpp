// Kept text (kept.h): reading kept text and its escaped strings back into values, and the walk
// that finds a member's number in kept text.
#include "json/kept.h"

#include "json/numbers.h"
#include "json/parser.h"

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <utility>

namespace json::detail {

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
