// The reader: a recursive descent over the text, with a check of the result layout.
//
// Elements are gathered on two stacks shared by all levels (members and items), so that a
// container is allocated once at its final size. With the text kept, each array element that
// opens a container is first only checked: when it stands exactly as the writer would write
// it at this depth, it stays a slice of the text; after a run of misses the array is read
// normally, so a document in another layout costs little more than a plain read.
#include "reader.h"

#include "heap.h"
#include "numbers.h"

#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <memory>
#include <new>
#include <unordered_map>
#include <vector>

namespace json {

using detail::ArrRep;
using detail::isDigit;
using detail::KeyRef;
using detail::Member;
using detail::newObj;
using detail::newStr;
using detail::ObjRep;
using detail::sameKey;
using detail::SourceRep;
using detail::StrRep;

namespace {

// Whether the writer gives back exactly the text whole.fraction (the digits of a JSON number
// without exponent, less its sign) for the double it reads as. True with at most 15 significant
// digits, no trailing zero after the point but in "X.0", and a magnitude from 0.0001 to below
// 1e16. Any decimal of at most 15 significant digits in the normal range is the only one of
// its length that reads as its double, so the shortest round-trip form has the same digits.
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

namespace {

// Keys repeat across objects (every track point has "lat" and "lon"); a small direct-mapped
// cache lets objects of one file share one copy of each frequent key.
class KeyCache
{
public:
    KeyRef get(std::string_view key, bool loneSurrogate)
    {
        if (key.size() > 32)
            return KeyRef(newStr(key, loneSurrogate));
        std::uint32_t h = 2166136261u;
        for (char c : key)
            h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
        KeyRef &slot = slots_[h % slots_.size()];
        if (!slot || !sameKey(slot.get(), key) || slot->loneSurrogate != loneSurrogate)
            slot = KeyRef(newStr(key, loneSurrogate));
        return slot;
    }

private:
    std::array<KeyRef, 256> slots_{};
};

} // namespace

struct Parser {
    Parser(std::string_view text, SourceRep *source)
        : p(text.data()), end(text.data() + text.size()), source(source)
    {}

    const char *p;
    const char *end;
    SourceRep *source; // when set, elements may be kept as their text in it
    ParseError::Code error = ParseError::Code::None;
    KeyCache keys;
    std::vector<Member> members;         // members of the objects being read, innermost last
    std::vector<Value> items;            // elements of the arrays being read, innermost last
    std::string scratch;                 // unescaped text of the string being read
    std::vector<std::string_view> spans; // member names of objects only being checked

    bool fail(ParseError::Code what)
    {
        if (error == ParseError::Code::None)
            error = what;
        return false;
    }

    void skipSpace() noexcept
    {
        while (p < end && (*p == ' ' || *p == '\n' || *p == '\r' || *p == '\t'))
            ++p;
    }

    bool literal(std::string_view word) noexcept
    {
        if (static_cast<std::size_t>(end - p) < word.size() ||
            std::memcmp(p, word.data(), word.size()) != 0)
            return false;
        p += word.size();
        return true;
    }

    // Reads one value at p. With `out` null the text is only checked. `canon` turns false
    // when the text is not exactly what the writer makes of it at this depth.
    bool value(Value *out, int depth, bool &canon)
    {
        if (p == end)
            return fail(ParseError::Code::EndOfInput);
        switch (*p) {
        case '{':
            return object(out, depth + 1, canon);
        case '[':
            return array(out, depth + 1, canon);
        case '"': {
            StrRep *rep = nullptr;
            if (!string(out ? &rep : nullptr, nullptr, canon, nullptr))
                return false;
            if (out)
                *out = Value(Value::Tag::String, rep);
            return true;
        }
        case 't':
            if (!literal("true"))
                return fail(ParseError::Code::InvalidLiteral);
            if (out)
                *out = Value(true);
            return true;
        case 'f':
            if (!literal("false"))
                return fail(ParseError::Code::InvalidLiteral);
            if (out)
                *out = Value(false);
            return true;
        case 'n':
            if (!literal("null"))
                return fail(ParseError::Code::InvalidLiteral);
            if (out)
                *out = Value();
            return true;
        case 'N':
            if (!literal("NaN"))
                return fail(ParseError::Code::InvalidLiteral);
            if (out)
                *out = Value(std::numeric_limits<double>::quiet_NaN());
            return true;
        case 'I':
            if (!literal("Infinity"))
                return fail(ParseError::Code::InvalidLiteral);
            if (out)
                *out = Value(HUGE_VAL);
            return true;
        default:
            return number(out, canon);
        }
    }

    bool number(Value *out, bool &canon)
    {
        const char *start = p;
        if (*p == '-') {
            ++p;
            if (p < end && *p == 'I') {
                if (!literal("Infinity"))
                    return fail(ParseError::Code::InvalidLiteral);
                if (out)
                    *out = Value(-HUGE_VAL);
                return true;
            }
        }
        if (p == end || !isDigit(*p))
            return fail(ParseError::Code::InvalidValue);
        const char *whole = p;
        if (*p == '0') {
            ++p;
        } else {
            while (p < end && isDigit(*p))
                ++p;
        }
        const std::string_view wholeDigits(whole, static_cast<std::size_t>(p - whole));
        std::string_view fraction;
        bool integer = true, exponent = false;
        if (p < end && *p == '.') {
            const char *from = ++p;
            if (p == end || !isDigit(*p))
                return fail(ParseError::Code::DigitExpected);
            while (p < end && isDigit(*p))
                ++p;
            fraction = std::string_view(from, static_cast<std::size_t>(p - from));
            integer = false;
        }
        if (p < end && (*p == 'e' || *p == 'E')) {
            ++p;
            if (p < end && (*p == '+' || *p == '-'))
                ++p;
            if (p == end || !isDigit(*p))
                return fail(ParseError::Code::DigitExpected);
            while (p < end && isDigit(*p))
                ++p;
            integer = false;
            exponent = true;
        }
        std::string_view text(start, static_cast<std::size_t>(p - start));
        if (!integer)
            canon = canon && !exponent && canonicalDouble(wholeDigits, fraction);
        else if (text == "-0")
            canon = false; // written 0
        if (!out)
            return true;
        if (!integer) {
            *out = Value(decimalToDouble(text));
            return true;
        }
        std::int64_t i = 0;
        auto r = std::from_chars(text.data(), text.data() + text.size(), i);
        if (r.ec == std::errc())
            *out = Value(i);
        else
            *out = Value::fromDigits(text.front() == '-', text.substr(text.front() == '-'));
        return true;
    }

    static int hexDigit(char c) noexcept
    {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    }

    // Reads the four hex digits of a \u escape at q; -1 when they are not there.
    long hex4(const char *q) const noexcept
    {
        if (end - q < 4)
            return -1;
        long v = 0;
        for (int k = 0; k < 4; ++k) {
            int h = hexDigit(q[k]);
            if (h < 0)
                return -1;
            v = v * 16 + h;
        }
        return v;
    }

    static void appendUtf8(std::string &s, std::uint32_t cp)
    {
        if (cp < 0x80) {
            s += static_cast<char>(cp);
        } else if (cp < 0x800) {
            s += static_cast<char>(0xC0 | (cp >> 6));
            s += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            s += static_cast<char>(0xE0 | (cp >> 12));
            s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            s += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            s += static_cast<char>(0xF0 | (cp >> 18));
            s += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            s += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }

    // Length of the well-formed UTF-8 sequence at q (no overlong forms, no surrogates,
    // nothing beyond U+10FFFF), or 0.
    std::size_t utf8Length(const char *q) const noexcept
    {
        auto at = [&](std::ptrdiff_t k) -> unsigned {
            return q + k < end ? static_cast<unsigned char>(q[k]) : 0u;
        };
        auto cont = [&](std::ptrdiff_t k, unsigned lo = 0x80, unsigned hi = 0xBF) {
            unsigned c = at(k);
            return c >= lo && c <= hi;
        };
        unsigned c = at(0);
        if (c >= 0xC2 && c <= 0xDF)
            return cont(1) ? 2 : 0;
        if (c == 0xE0)
            return cont(1, 0xA0) && cont(2) ? 3 : 0;
        if ((c >= 0xE1 && c <= 0xEC) || c == 0xEE || c == 0xEF)
            return cont(1) && cont(2) ? 3 : 0;
        if (c == 0xED)
            return cont(1, 0x80, 0x9F) && cont(2) ? 3 : 0;
        if (c == 0xF0)
            return cont(1, 0x90) && cont(2) && cont(3) ? 4 : 0;
        if (c >= 0xF1 && c <= 0xF3)
            return cont(1) && cont(2) && cont(3) ? 4 : 0;
        if (c == 0xF4)
            return cont(1, 0x80, 0x8F) && cont(2) && cont(3) ? 4 : 0;
        return 0;
    }

    // At an opening quote; reads the string into a new rep when `out` is given, or into a
    // key shared through the cache when `key` is. A string without escapes is written as it
    // stands; `span` gets its text.
    bool string(StrRep **out, KeyRef *key, bool &canon, std::string_view *span)
    {
        ++p;
        const char *run = p;
        bool escaped = false, lone = false;
        scratch.clear();
        for (;;) {
            if (p == end)
                return fail(ParseError::Code::UnterminatedString);
            auto c = static_cast<unsigned char>(*p);
            if (c == '"')
                break;
            if (c < 0x20)
                return fail(ParseError::Code::ControlCharacter);
            if (c < 0x80 && c != '\\') {
                ++p;
                continue;
            }
            if (c >= 0x80) {
                std::size_t len = utf8Length(p);
                if (len == 0)
                    return fail(ParseError::Code::InvalidUtf8);
                p += len;
                continue;
            }
            // a backslash
            scratch.append(run, p);
            escaped = true;
            if (end - p < 2)
                return fail(ParseError::Code::UnterminatedString);
            char e = p[1];
            p += 2;
            switch (e) {
            case '"':
                scratch += '"';
                break;
            case '\\':
                scratch += '\\';
                break;
            case '/':
                scratch += '/';
                break;
            case 'b':
                scratch += '\b';
                break;
            case 'f':
                scratch += '\f';
                break;
            case 'n':
                scratch += '\n';
                break;
            case 'r':
                scratch += '\r';
                break;
            case 't':
                scratch += '\t';
                break;
            case 'u': {
                long cp = hex4(p);
                if (cp < 0)
                    return fail(ParseError::Code::InvalidUnicodeEscape);
                p += 4;
                if (cp >= 0xD800 && cp <= 0xDBFF && end - p >= 6 && p[0] == '\\' && p[1] == 'u') {
                    long low = hex4(p + 2);
                    if (low >= 0xDC00 && low <= 0xDFFF) {
                        cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                        p += 6;
                    }
                }
                if (cp >= 0xD800 && cp <= 0xDFFF)
                    lone = true;
                appendUtf8(scratch, static_cast<std::uint32_t>(cp));
                break;
            }
            default:
                return fail(ParseError::Code::InvalidEscape);
            }
            run = p;
        }
        std::string_view text(run, static_cast<std::size_t>(p - run));
        if (escaped) {
            scratch.append(text);
            text = scratch;
            canon = false;
        }
        ++p; // closing quote
        if (text.size() > detail::kMaxStringSize)
            return fail(ParseError::Code::TooLarge);
        if (span)
            *span = text;
        if (key)
            *key = keys.get(text, lone);
        else if (out)
            *out = newStr(text, lone);
        return true;
    }

    // Skips white space and tells whether it was the writer's layout: nothing when `indent`
    // is negative, else a line break and `indent` spaces.
    bool layout(int indent) noexcept
    {
        // The common case first: a line break, the indentation, then no more white space.
        static const std::string kSpaces(2 * static_cast<std::size_t>(kMaxDepth) + 2, ' ');
        if (indent >= 0 && end - p > indent + 1 && *p == '\n' &&
            std::memcmp(p + 1, kSpaces.data(), static_cast<std::size_t>(indent)) == 0) {
            const char next = p[indent + 1];
            if (next != ' ' && next != '\n' && next != '\r' && next != '\t') {
                p += indent + 1;
                return true;
            }
        }
        const char *from = p;
        skipSpace();
        const auto n = static_cast<std::size_t>(p - from);
        if (indent < 0)
            return n == 0;
        if (n != static_cast<std::size_t>(indent) + 1 || *from != '\n')
            return false;
        for (const char *q = from + 1; q < p; ++q) {
            if (*q != ' ')
                return false;
        }
        return true;
    }

    // Arrays and objects at `depth` (1 for the top level): items stand at 2 * depth spaces,
    // the closing bracket at 2 * (depth - 1).
    bool array(Value *out, int depth, bool &canon)
    {
        if (depth > kMaxDepth)
            return fail(ParseError::Code::TooDeep);
        ++p;
        const std::size_t base = items.size();
        // Containers in the writer's layout are kept as their text while that works; after
        // a run of misses the array is read normally.
        constexpr int kMissesBeforeGivingUp = 8;
        int misses = source && out && depth < detail::kRawDepthLimit ? 0 : kMissesBeforeGivingUp;
        bool usedSource = false;
        const char *open = p;
        const bool first = layout(2 * depth);
        if (p < end && *p == ']') {
            canon = canon && p == open;
            ++p;
        } else {
            canon = canon && first;
            for (;;) {
                if (p == end)
                    return fail(ParseError::Code::EndOfInput);
                if (misses < kMissesBeforeGivingUp && (*p == '{' || *p == '[')) {
                    const char *start = p;
                    bool kept = true;
                    if (!value(nullptr, depth, kept))
                        return false;
                    const auto length = static_cast<std::size_t>(p - start);
                    if (kept && length < detail::kRawLengthLimit) {
                        items.push_back(Value::raw(start, length, depth));
                        usedSource = true;
                        misses = 0;
                    } else {
                        ++misses;
                        canon = false;
                        p = start;
                        Value v;
                        bool ignored = true;
                        if (!value(&v, depth, ignored))
                            return false;
                        items.push_back(std::move(v));
                    }
                } else if (out) {
                    Value v;
                    if (!value(&v, depth, canon))
                        return false;
                    items.push_back(std::move(v));
                } else if (!value(nullptr, depth, canon)) {
                    return false;
                }
                const char *after = p;
                skipSpace();
                if (p < end && *p == ',') {
                    canon = canon && p == after;
                    ++p;
                    canon = layout(2 * depth) && canon;
                    continue;
                }
                if (p < end && *p == ']') {
                    const char *closing = p;
                    p = after;
                    canon = layout(2 * (depth - 1)) && canon;
                    p = closing + 1;
                    break;
                }
                return fail(ParseError::Code::ExpectedCommaOrBracket);
            }
        }
        if (!out)
            return true;
        auto *rep = new ArrRep();
        if (usedSource) {
            rep->source = source;
            ++source->refs;
        }
        rep->items.reserve(items.size() - base);
        std::move(items.begin() + static_cast<std::ptrdiff_t>(base), items.end(),
                  std::back_inserter(rep->items));
        items.resize(base);
        *out = Value(Value::Tag::Array, rep);
        return true;
    }

    bool object(Value *out, int depth, bool &canon)
    {
        if (depth > kMaxDepth)
            return fail(ParseError::Code::TooDeep);
        ++p;
        const std::size_t base = members.size();
        const std::size_t spanBase = spans.size();
        // Repeated names are found by a scan while the object is small, by a map after.
        constexpr std::size_t kScanLimit = 16;
        std::unique_ptr<std::unordered_map<std::string_view, std::size_t>> index;
        const char *open = p;
        const bool first = layout(2 * depth);
        if (p < end && *p == '}') {
            canon = canon && p == open;
            ++p;
        } else {
            canon = canon && first;
            for (;;) {
                if (p == end || *p != '"')
                    return fail(ParseError::Code::ExpectedName);
                KeyRef key;
                std::string_view name;
                if (!string(nullptr, out ? &key : nullptr, canon, &name))
                    return false;
                canon = layout(-1) && canon;
                if (p == end || *p != ':')
                    return fail(ParseError::Code::ExpectedColon);
                ++p;
                const char *gap = p;
                skipSpace();
                canon = canon && p - gap == 1 && *gap == ' ';
                Value v;
                if (!value(out ? &v : nullptr, depth, canon))
                    return false;
                if (out) {
                    const std::size_t count = members.size() - base;
                    std::size_t found = SIZE_MAX;
                    if (count <= kScanLimit) {
                        for (std::size_t k = base; k < members.size(); ++k) {
                            if (members[k].key.get() == key.get() ||
                                sameKey(members[k].key.get(), key.view())) {
                                found = k;
                                break;
                            }
                        }
                    } else {
                        if (!index) {
                            index = std::make_unique<
                                std::unordered_map<std::string_view, std::size_t>>();
                            for (std::size_t k = base; k < members.size(); ++k)
                                index->emplace(members[k].key.view(), k);
                        }
                        auto it = index->find(key.view());
                        if (it != index->end())
                            found = it->second;
                    }
                    if (found != SIZE_MAX) {
                        canon = false; // the name is written once
                        members[found].value = std::move(v);
                    } else {
                        if (index)
                            index->emplace(key.view(), members.size());
                        members.push_back(Member{std::move(key), std::move(v)});
                    }
                } else if (canon) {
                    // Only checking: a repeated name just means the text is not kept as is.
                    for (std::size_t k = spanBase; k < spans.size() && canon; ++k)
                        canon = spans[k] != name;
                    spans.push_back(name);
                }
                const char *after = p;
                skipSpace();
                if (p < end && *p == ',') {
                    canon = canon && p == after;
                    ++p;
                    canon = layout(2 * depth) && canon;
                    continue;
                }
                if (p < end && *p == '}') {
                    const char *closing = p;
                    p = after;
                    canon = layout(2 * (depth - 1)) && canon;
                    p = closing + 1;
                    break;
                }
                return fail(ParseError::Code::ExpectedCommaOrBrace);
            }
        }
        spans.resize(spanBase);
        if (!out)
            return true;
        std::size_t n = members.size() - base;
        if (n > detail::kMaxMembers)
            return fail(ParseError::Code::TooLarge);
        ObjRep *rep = newObj(static_cast<std::uint32_t>(n));
        Member *to = rep->items();
        for (std::size_t k = 0; k < n; ++k) {
            Member &m = members[base + k];
            new (&to[k]) Member{std::move(m.key), std::move(m.value)};
        }
        rep->size = static_cast<std::uint32_t>(n);
        members.resize(base);
        *out = Value(Value::Tag::Object, rep);
        return true;
    }
};

namespace {

std::optional<Value> parseWith(std::string_view text, SourceRep *source, ParseError *error)
{
    Parser parser(text, source);
    Value result;
    parser.skipSpace();
    bool canon = true;
    bool ok = parser.value(&result, 0, canon);
    if (ok) {
        parser.skipSpace();
        if (parser.p != parser.end)
            ok = parser.fail(ParseError::Code::TrailingText);
    }
    if (!ok) {
        if (error)
            *error = {parser.error, static_cast<std::size_t>(parser.p - text.data())};
        return std::nullopt;
    }
    return result;
}

} // namespace

std::optional<Value> parse(std::string_view text, ParseError *error)
{
    return parseWith(text, nullptr, error);
}

std::optional<Value> parseKeepingText(std::string text, ParseError *error)
{
    auto *source = new SourceRep{1, std::move(text)};
    std::optional<Value> result = parseWith(source->text, source, error);
    if (--source->refs == 0) // no element kept its text
        delete source;
    return result;
}

Value Value::materialized() const
{
    Parser parser(rawText(), nullptr);
    Value v;
    bool canon = true;
    parser.value(&v, rawDepth(), canon); // the text was read once already: it cannot fail
    return v;
}

} // namespace json
