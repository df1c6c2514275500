// The reader: a recursive descent over the text, which can keep elements as text (kept.h).
//
// Elements are gathered on two stacks shared by all levels (members and items), so that a
// container is allocated once at its final size. With the text kept, each array element that
// opens a container is first only checked, with everything inside it, in one pass: when its
// text may be kept, it stays a slice of the text. When not, it is read into values, and the
// verdicts found by that one check serve the arrays inside it, so that no text is checked
// twice however deep the element. Member names are found by a scan in small objects and in
// a hash past a few members, so no object costs a comparison of each name with every other.
#include "json/parser.h"

#include <algorithm>
#include <charconv>
#include <iterator>
#include <memory>
#include <new>
#include <vector>

namespace json {

bool Parser::value(Value *out, int depth, Form &form)
{
    if (p == end)
        return fail(ParseError::Code::EndOfInput);
    switch (*p) {
    case '{':
        return object(out, depth + 1, form);
    case '[':
        return array(out, depth + 1, form);
    case '"': {
        if (std::string_view text; !out && plainString(text))
            return true;
        return string(Role::Value, form, [out](std::string_view text, bool lone) {
            if (out)
                *out = Value(Value::Tag::String, newStr(text, lone));
        });
    }
    case 't':
        return word("true", out, Value(true));
    case 'f':
        return word("false", out, Value(false));
    case 'n':
        return word("null", out, Value());
    case 'N':
        return word("NaN", out, Value(std::numeric_limits<double>::quiet_NaN()));
    case 'I':
        return word("Infinity", out, Value(HUGE_VAL));
    default:
        return number(out, form);
    }
}

bool Parser::word(std::string_view text, Value *out, Value v)
{
    if (!literal(text))
        return fail(ParseError::Code::InvalidLiteral);
    if (out)
        *out = std::move(v);
    return true;
}

bool Parser::number(Value *out, Form &form)
{
    if (*p == '-' && end - p > 1 && p[1] == 'I') {
        ++p;
        return word("Infinity", out, Value(-HUGE_VAL));
    }
    NumberParts n;
    const char *stop = detail::splitNumber(p, end, n);
    if (!stop) {
        p = n.text.data() + n.text.size();
        return fail(n.point || n.exponent ? ParseError::Code::DigitExpected
                                          : ParseError::Code::InvalidValue);
    }
    if (shapeFrom && !out) {
        if (shapeNumbers < Shape::kNumbers) {
            shapeNumberAt[shapeNumbers] = static_cast<std::uint32_t>(p - shapeFrom);
            shapeNumberEnd[shapeNumbers] = static_cast<std::uint32_t>(stop - shapeFrom);
        }
        ++shapeNumbers;
    }
    p = stop;
    form.plainNumbers = form.plainNumbers && writtenAsIs(n);
    if (out)
        *out = detail::numberValue(n);
    return true;
}

bool Parser::array(Value *out, int depth, Form &form)
{
    if (depth > kMaxDepth)
        return fail(ParseError::Code::TooDeep);
    ++p;
    const std::size_t base = items.size();
    const std::size_t lone = loneStrings;
    bool usedSource = false;
    if (opening(']', depth, form)) {
        for (;;) {
            if (!ahead() || p == end)
                return fail(ParseError::Code::EndOfInput);
            if (!element(out, depth, form, usedSource))
                return false;
            const Next next = separator(']', depth, form);
            if (next == Next::Error)
                return fail(ParseError::Code::ExpectedCommaOrBracket);
            if (next == Next::Closed)
                break;
        }
    }
    if (out)
        assembleArray(out, base, usedSource, loneStrings == lone);
    return true;
}

void Parser::assembleArray(Value *out, std::size_t base, bool usedSource, bool loneFree)
{
    auto *rep = new ArrRep();
    rep->loneFree = loneFree;
    if (usedSource) {
        rep->source = source;
        ++source->refs;
    }
    if (base == 0 && items.size() > kTakeOver) {
        // The array holds the whole stack, as a track does: it takes the stack's storage
        // rather than a copy, so that the track is never held twice, and keeps it compact.
        rep->items = std::move(items);
        items = detail::Items(detail::Items::Form::Compact);
    } else {
        // A short array, the notes, holds values, so that an element read from its text stays
        // read (Value::at); a long one stays compact.
        const std::size_t count = items.size() - base;
        if (count > kTakeOver)
            rep->items = detail::Items(detail::Items::Form::Compact);
        rep->items.reserve(count);
        for (std::size_t i = base; i < items.size(); ++i)
            rep->items.push_back(items[i]);
        items.truncate(base);
    }
    *out = Value(Value::Tag::Array, rep);
}

bool Parser::object(Value *out, int depth, Form &form)
{
    if (depth > kMaxDepth)
        return fail(ParseError::Code::TooDeep);
    ++p;
    const std::size_t base = members.size();
    const std::size_t nameBase = names.size();
    std::unique_ptr<NameIndex> index;
    if (opening('}', depth, form)) {
        for (;;) {
            if (!ahead())
                return fail(ParseError::Code::EndOfInput);
            if (p == end || *p != '"')
                return fail(ParseError::Code::ExpectedName);
            if (!(out ? member(depth, base, nameBase, index)
                      : checkMember(depth, form, nameBase, index)))
                return false;
            const Next next = separator('}', depth, form);
            if (next == Next::Error)
                return fail(ParseError::Code::ExpectedCommaOrBrace);
            if (next == Next::Closed)
                break;
        }
    }
    names.resize(nameBase);
    return !out || assembleObject(out, base);
}

bool Parser::member(int depth, std::size_t base, std::size_t nameBase,
                    std::unique_ptr<NameIndex> &index)
{
    KeyRef key;
    Form ignored = Form::unchecked();
    Value v;
    if (!string(Role::Name, ignored,
                [&](std::string_view text, bool lone) { key = keys.get(text, lone); }) ||
        !colon(ignored) || !value(&v, depth, ignored))
        return false;
    const std::size_t earlier = noteName(key.view(), nameBase, index);
    if (earlier != kNewName)
        members[base + earlier].value = std::move(v);
    else
        members.push_back(Member{std::move(key), std::move(v)});
    return true;
}

bool Parser::colon(Form &form)
{
    // The writer's own ": " first; nothing before the colon leaves the form as it is.
    if (end - p >= 3 && p[0] == ':' && p[1] == ' ' &&
        !detail::kBlank[static_cast<unsigned char>(p[2])]) {
        p += 2;
        return true;
    }
    gap(-1, form);
    if (p == end || *p != ':')
        return fail(ParseError::Code::ExpectedColon);
    ++p;
    const char *gap = p;
    skipSpace();
    const bool oneSpace = p - gap == 1 && *gap == ' ';
    form.lines = form.lines && oneSpace;
    form.exactSpace = form.exactSpace && oneSpace;
    return true;
}

bool Parser::assembleObject(Value *out, std::size_t base)
{
    const std::size_t n = members.size() - base;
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

bool Parser::opening(char close, int depth, Form &form)
{
    const char *open = p;
    const bool lines = form.lines, exact = form.exactSpace;
    gap(2 * depth, form);
    if (p < end && *p == close) {
        form.lines = lines && p == open;
        form.exactSpace = exact && p == open;
        ++p;
        return false;
    }
    return true;
}

Parser::Next Parser::separator(char close, int depth, Form &form)
{
    const char *after = p;
    skipSpace();
    if (p < end && *p == ',') {
        form.lines = form.lines && p == after;
        form.exactSpace = form.exactSpace && p == after;
        ++p;
        gap(2 * depth, form);
        return Next::Item;
    }
    if (p < end && *p == close) {
        const char *closing = p;
        p = after;
        gap(2 * (depth - 1), form);
        p = closing + 1;
        return Next::Closed;
    }
    return Next::Error;
}

namespace {

// The fewest bytes of text a track point takes, as the sizing of the stack of elements
// assumes: {"lat":45.1,"lon":7.1} and its comma; shorter elements grow the stack.
constexpr std::size_t kBytesPerElement = 24;
// Below this size of text, growing the stack costs next to nothing.
constexpr std::size_t kSizedFrom = std::size_t{4} << 20;

// `live`: the text is live, and read as the reader comes to it; then none also when the read
// had to be given up (`givenUp`), to be read again with the whole text present.
std::optional<Value> parseWith(std::string_view text, SourceRep *source, ParseError *error,
                               LiveText *live = nullptr, bool *givenUp = nullptr,
                               std::size_t window = 0)
{
    Parser parser(text, source);
    if (live) {
        parser.live = live;
        parser.last = parser.end;
        parser.keptFrom = parser.begin;
        parser.window = std::max(window, 4 * Parser::kSlack);
        const std::size_t first = std::min(text.size(), parser.window);
        if (!live->ensure(0, first))
            return std::nullopt;
        parser.end = parser.begin + first;
    }
    parser.index = std::make_unique<detail::TextIndex>();
    // The stack of array elements is sized once from the text, for as many elements as a
    // track of short points would hold, rather than grown (and copied) as a track's elements
    // arrive; the track then takes the storage. Memory reserved and never reached costs
    // nothing: only what is filled is touched.
    if (text.size() >= kSizedFrom)
        parser.items.reserve(text.size() / kBytesPerElement);
    Value result;
    parser.skipSpace();
    Form form = Form::unchecked();
    bool ok = parser.value(&result, 0, form);
    if (live) {
        // What is left is had whole: white space, or the text after the document.
        if (parser.end != parser.last &&
            (!ok || static_cast<std::size_t>(parser.end - parser.p) < Parser::kSlack))
            parser.nearEnd = true;
        if (parser.nearEnd) {
            *givenUp = true;
            return std::nullopt;
        }
        if (!live->ensure(static_cast<std::size_t>(parser.end - parser.begin), text.size()))
            return std::nullopt;
        parser.end = parser.last;
    }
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

std::optional<Value> parseKeepingText(std::string_view text, std::shared_ptr<const void> owner,
                                      ParseError *error)
{
    auto *source = new SourceRep{1, std::move(owner), text};
    std::optional<Value> result = parseWith(text, source, error);
    if (--source->refs == 0) // no element kept its text
        delete source;
    return result;
}

std::optional<Value> parseLive(std::string_view text, std::shared_ptr<LiveText> live,
                               ParseError *error, std::size_t window)
{
    LiveText *const bytes = live.get();
    auto *source = new SourceRep{1, std::move(live), text, bytes};
    bool givenUp = false;
    std::optional<Value> result = parseWith(text, source, error, bytes, &givenUp, window);
    if (givenUp) {
        // Read as the whole text, then let go of it: kept elements are had again as needed.
        if (bytes->ensure(0, text.size()))
            result = parseWith(text, source, error);
        bytes->release(0, text.size());
    }
    if (--source->refs == 0)
        delete source;
    return result;
}

std::optional<Value> parseKeepingText(std::string text, ParseError *error)
{
    auto owned = std::make_shared<const std::string>(std::move(text));
    const std::string_view view = *owned;
    return parseKeepingText(view, std::move(owned), error);
}

namespace detail {

Value numberValue(const NumberParts &n)
{
    if (n.point || n.exponent)
        return Value(decimalToDouble(n.text));
    std::int64_t i = 0;
    auto r = std::from_chars(n.text.data(), n.text.data() + n.text.size(), i);
    if (r.ec == std::errc())
        return Value(i);
    return Value::fromDigits(n.text.front() == '-', n.text.substr(n.text.front() == '-'));
}

} // namespace detail

} // namespace json
