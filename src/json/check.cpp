// The check of array elements that may be kept as their text (kept.h): each element that
// opens a container is judged once, with everything inside it. The last element kept at a
// depth gives the shape that the next is first compared with, numbers apart; the quick check
// takes the plain elements roadbooks are made of; the full check (the reader's own descent,
// with nothing read) takes the rest, and its verdicts serve the containers inside.
#include "json/parser.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace json {

bool Parser::element(Value *out, int depth, Form &form, bool &usedSource)
{
    const bool container = source && (*p == '{' || *p == '[');
    if (!out)
        return container ? checkElement(depth, form) : value(nullptr, depth, form);
    if (container) {
        const char *start = p;
        if (nextVerdict == verdicts.size()) {
            // Most elements pass the quick check, and are kept at once.
            if (Form quick; sameShape(depth, quick) || quickCheck(depth, quick)) {
                items.push_back(
                    Value::raw(start, static_cast<std::size_t>(p - start), keptAs(quick, depth)));
                usedSource = true;
                return true;
            }
            verdicts.clear();
            nextVerdict = 0;
            Form outer;
            if (!checkElement(depth, outer))
                return false;
            p = start;
        }
        const Verdict verdict = verdicts[nextVerdict++];
        if (verdict.form.keep) {
            p = start + verdict.length;
            items.push_back(Value::raw(start, verdict.length, keptAs(verdict.form, depth)));
            usedSource = true;
            return true;
        }
    }
    Value v;
    Form ignored = Form::unchecked();
    if (!value(&v, depth, ignored))
        return false;
    items.push_back(std::move(v));
    return true;
}

int Parser::keptAs(const Form &f, int depth) noexcept
{
    if (f.exact && depth < detail::kFirstMark)
        return depth;
    return f.plain && f.lines ? detail::kReindentedLines
           : f.plain          ? detail::kPlainTokens
                              : detail::kRelaidTokens;
}

bool Parser::checkElement(int depth, Form &form)
{
    const char *start = p;
    const std::size_t slot = verdicts.size();
    verdicts.emplace_back();
    Form inner;
    if (!value(nullptr, depth, inner))
        return false;
    const auto length = static_cast<std::size_t>(p - start);
    inner.keep = inner.keep && length < detail::kRawLengthLimit;
    verdicts[slot] = {static_cast<std::uint32_t>(length), inner};
    if (inner.keep)
        verdicts.resize(slot + 1);
    form.meet(inner);
    return true;
}

bool Parser::sameShape(int depth, Form &form) noexcept
{
    if (!shape.text || shape.depth != depth)
        return false;
    const char *q = p;
    bool asIs = true;
    std::size_t from = 0;
    for (int k = 0; k < shape.numbers; ++k) {
        const std::size_t literal = shape.numberAt[k] - from;
        if (static_cast<std::size_t>(end - q) < literal ||
            std::memcmp(q, shape.text + from, literal) != 0)
            return false;
        q += literal;
        NumberParts n;
        const char *stop = detail::splitNumber(q, end, n);
        if (!stop)
            return false;
        q = stop;
        asIs = asIs && writtenAsIs(n);
        from = shape.numberEnd[k];
    }
    const std::size_t literal = shape.size - from;
    if (static_cast<std::size_t>(end - q) < literal ||
        std::memcmp(q, shape.text + from, literal) != 0 ||
        static_cast<std::size_t>(q + literal - p) >= detail::kRawLengthLimit)
        return false;
    form.meet({true, asIs, shape.lines, shape.exact && asIs});
    p = q + literal;
    return true;
}

bool Parser::quickCheck(int depth, Form &form) noexcept
{
    constexpr int kLevels = 16; // nesting within the element
    constexpr int kNames = 64;  // names of the open objects
    constexpr int kObjectNames = static_cast<int>(kScanLimit);
    struct Level {
        char close;
        int nameBase;
    };
    // Left uninitialized: only the entries below `open` and `nameCount` are ever read.
    struct Name {
        const char *data;
        std::size_t size;
    };
    Level levels[kLevels];
    Name names[kNames];
    int open = 0, nameCount = 0;
    const char *q = p;
    const char *const e = end;
    bool lines = true, exact = true; // white space only
    bool numbersAsIs = true;         // what the numbers say of `plain` and `exact`
    int numbers = 0;
    std::uint32_t numberAt[Shape::kNumbers], numberEnd[Shape::kNumbers];

    auto blank = [](char c) { return detail::kBlank[static_cast<unsigned char>(c)]; };
    auto skipBlanks = [&](const char *r) { return detail::pastBlanks(r, e); };
    // The white space where the writer puts a line break and `indent` spaces (nothing
    // when `indent` is negative): exact when it is just that, lines when it is a line
    // break and any spaces and tabs (gap() and lineBreak() say the same).
    auto gap = [&](int indent) {
        if (exact && indent >= 0 && writersLine(q, indent)) {
            q += indent + 1;
            return;
        }
        const char *from = q;
        q = skipBlanks(q);
        if (indent < 0) {
            exact = exact && q == from;
            lines = lines && q == from;
            return;
        }
        bool exactRun = q - from == indent + 1 && *from == '\n';
        for (const char *r = from + 1; exactRun && r < q; ++r)
            exactRun = *r == ' ';
        exact = exact && exactRun;
        const char *r = from;
        r += r < q && *r == '\r';
        bool lineRun = r < q && *r == '\n';
        for (++r; lineRun && r < q; ++r)
            lineRun = *r == ' ' || *r == '\t';
        lines = lines && lineRun;
    };
    // A string of plain ASCII; false for any other.
    auto plainToken = [&](std::string_view &text) {
        const char *r = plainRun(q + 1, e);
        if (r == e || *r != '"')
            return false;
        text = std::string_view(q + 1, static_cast<std::size_t>(r - q - 1));
        q = r + 1;
        return true;
    };
    auto literalAt = [&](std::string_view w) {
        if (static_cast<std::size_t>(e - q) < w.size() || std::memcmp(q, w.data(), w.size()) != 0)
            return false;
        q += w.size();
        return true;
    };

    for (;;) {
        // A value at q.
        if (q == e)
            return false;
        const char c = *q;
        if (c == '{' || c == '[') {
            if (open == kLevels || depth + 1 > kMaxDepth)
                return false;
            ++depth;
            const char close = c == '{' ? '}' : ']';
            levels[open++] = {close, nameCount};
            const char *opened = ++q;
            const bool lines0 = lines, exact0 = exact;
            gap(2 * depth);
            if (q < e && *q == close) {
                lines = lines0 && q == opened;
                exact = exact0 && q == opened;
                ++q;
                --open;
                --depth;
            } else if (close == '}') {
                goto member;
            } else {
                continue;
            }
        } else if (c == '"') {
            std::string_view text;
            if (!plainToken(text))
                return false;
        } else if (c == 't' || c == 'f' || c == 'n' || c == 'N' || c == 'I') {
            if (!literalAt(c == 't'   ? "true"
                           : c == 'f' ? "false"
                           : c == 'n' ? "null"
                           : c == 'N' ? "NaN"
                                      : "Infinity"))
                return false;
        } else if (c == '-' && e - q > 1 && q[1] == 'I') {
            ++q;
            if (!literalAt("Infinity"))
                return false;
        } else {
            NumberParts n;
            const char *stop = detail::splitNumber(q, e, n);
            if (!stop)
                return false;
            if (numbers < Shape::kNumbers) {
                numberAt[numbers] = static_cast<std::uint32_t>(q - p);
                numberEnd[numbers] = static_cast<std::uint32_t>(stop - p);
            }
            ++numbers;
            q = stop;
            numbersAsIs = numbersAsIs && writtenAsIs(n);
        }
        // After a value: the next item, or the ends of the containers it closes.
        for (;;) {
            if (open == 0) {
                const auto length = static_cast<std::size_t>(q - p);
                if (length >= detail::kRawLengthLimit)
                    return false;
                form.meet({true, numbersAsIs, lines, exact && numbersAsIs});
                if (numbers <= Shape::kNumbers) {
                    shape.text = p;
                    shape.size = length;
                    shape.depth = depth;
                    shape.numbers = numbers;
                    std::copy_n(numberAt, numbers, shape.numberAt);
                    std::copy_n(numberEnd, numbers, shape.numberEnd);
                    shape.lines = lines;
                    shape.exact = exact;
                }
                p = q;
                return true;
            }
            const Level &top = levels[open - 1];
            const char *after = q;
            q = skipBlanks(q);
            if (q < e && *q == ',') {
                lines = lines && q == after;
                exact = exact && q == after;
                ++q;
                gap(2 * depth);
                if (top.close == '}')
                    goto member;
                break;
            }
            if (q == e || *q != top.close)
                return false;
            const char *closing = q;
            q = after;
            gap(2 * (depth - 1));
            q = closing + 1;
            nameCount = top.nameBase;
            --open;
            --depth;
        }
        continue;
    member:
        // A member's name and colon; its value follows.
        {
            std::string_view name;
            if (q == e || *q != '"' || !plainToken(name))
                return false;
            const int base = levels[open - 1].nameBase;
            if (nameCount - base == kObjectNames || nameCount == kNames)
                return false;
            for (int k = base; k < nameCount; ++k) {
                if (sameName({names[k].data, names[k].size}, name))
                    return false;
            }
            names[nameCount++] = {name.data(), name.size()};
            if (e - q >= 3 && q[0] == ':' && q[1] == ' ' && !blank(q[2])) {
                q += 2;
            } else {
                gap(-1);
                if (q == e || *q != ':')
                    return false;
                const char *from = ++q;
                q = skipBlanks(q);
                const bool oneSpace = q - from == 1 && *from == ' ';
                lines = lines && oneSpace;
                exact = exact && oneSpace;
            }
        }
    }
}

bool Parser::checkMember(int depth, Form &form, std::size_t nameBase,
                         std::unique_ptr<NameIndex> &index)
{
    std::string_view name;
    if (!plainString(name) &&
        !string(Role::Name, form, [&name](std::string_view text, bool) { name = text; }))
        return false;
    if (form.keep && noteName(name, nameBase, index) != kNewName)
        form.keep = form.exact = false;
    return colon(form) && value(nullptr, depth, form);
}

bool Parser::sameName(std::string_view a, std::string_view b) noexcept
{
    if (a.size() != b.size())
        return false;
    for (std::size_t k = 0; k < a.size(); ++k) {
        if (a[k] != b[k])
            return false;
    }
    return true;
}

std::size_t Parser::noteName(std::string_view name, std::size_t from,
                             std::unique_ptr<NameIndex> &index)
{
    const std::size_t count = names.size() - from;
    if (!index && count < kScanLimit) {
        for (std::size_t k = 0; k < count; ++k) {
            if (sameName(names[from + k], name))
                return k;
        }
    } else {
        if (!index) {
            index = std::make_unique<NameIndex>();
            index->reserve(2 * count);
            for (std::size_t k = 0; k < count; ++k)
                index->emplace(names[from + k], k);
        }
        const auto [it, added] = index->emplace(name, count);
        if (!added)
            return it->second;
    }
    names.push_back(name);
    return kNewName;
}

} // namespace json
