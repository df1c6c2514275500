// The check of array elements that may be kept as their text (kept.h): each element that
// opens a container is judged once, with everything inside it. The last element kept at a
// depth gives the shape that the next is first compared with, numbers apart; the full check
// (the reader's own descent, with nothing read) takes the rest, and its verdicts serve the
// containers inside.
#include "json/parser.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace json {

// Gives verdicts out in the order the containers opened. While `out` is null, nothing is stored
// and each container only adds its verdict. Otherwise the queue is refilled when it runs dry, and
// an element that may not be kept is read by value(), whose nested elements take the verdicts that
// follow.
bool Parser::element(Value *out, int depth, Form &form, bool &usedSource)
{
    const bool container = source && (*p == '{' || *p == '[');
    if (!out)
        return container ? checkElement(depth, form) : value(nullptr, depth, form);
    if (container) {
        const char *start = p;
        if (nextVerdict == verdicts.size()) {
            // Most elements have the shape of the one before, and are kept at once.
            if (Form same; sameShape(depth, same)) {
                items.push_back(
                    Value::raw(start, static_cast<std::size_t>(p - start), keptAs(same, depth)));
                usedSource = true;
                return true;
            }
            verdicts.clear();
            nextVerdict = 0;
            shapeFrom = start;
            shapeNumbers = 0;
            Form outer;
            const bool checked = checkElement(depth, outer);
            shapeFrom = nullptr;
            if (!checked)
                return false;
            // noteShape copies this many number positions into arrays of fixed size, so the count
            // must be tested first.
            if (verdicts.front().form.keep && shapeNumbers <= Shape::kNumbers)
                noteShape(start, depth);
            // The check moved p past the element. Both ways on start again from its first byte.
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
    // The depth itself serves as the mark here, so it must stay below the first of the special
    // marks.
    if (f.exact() && depth < detail::kFirstMark)
        return depth;
    return f.plain() && f.lines ? detail::kReindentedLines
           : f.plain()          ? detail::kPlainTokens
                                : detail::kRelaidTokens;
}

bool Parser::checkElement(int depth, Form &form)
{
    const char *start = p;
    const std::size_t slot = verdicts.size();
    verdicts.emplace_back();
    Form inner;
    ++checks;
    const bool checked = value(nullptr, depth, inner);
    --checks;
    // The element is read again from its start when it is not kept: the steps of this check
    // that came near the end of what is present are not seen by the next item's start.
    nearEnd = nearEnd || (live && end != last && static_cast<std::size_t>(end - p) < kSlack);
    if (!checked)
        return false;
    const auto length = static_cast<std::size_t>(p - start);
    inner.keep = inner.keep && length < detail::kRawLengthLimit;
    verdicts[slot] = {static_cast<std::uint32_t>(length), inner};
    if (inner.keep)
        verdicts.resize(slot + 1);
    form.meet(inner);
    return true;
}

void Parser::noteShape(const char *start, int depth)
{
    // A copy, for a live text may let go of the element's bytes; with room after it for the
    // blocks that sameBytes compares at a time.
    shape.bytes.assign(start, verdicts.front().length);
    shape.bytes.append(32, '\0');
    shape.text = shape.bytes.data();
    shape.size = verdicts.front().length;
    shape.depth = depth;
    shape.numbers = shapeNumbers;
    std::copy_n(shapeNumberAt, shapeNumbers, shape.numberAt);
    std::copy_n(shapeNumberEnd, shapeNumbers, shape.numberEnd);
    shape.form = verdicts.front().form;
}

// Moves p only on success, so that after a mismatch the full check starts at the same byte. For
// example, the shape {"a":12,"b":3} has numbers at [5,7) and [12,13), which leaves literals of 5,
// 5 and 1 bytes; {"a":7,"b":450} matches them and p advances by 15.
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
            !detail::sameBytes(shape.text + from, q, literal, static_cast<std::size_t>(end - q)))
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
    // What follows the last number, or the whole text when the shape has none.
    const std::size_t literal = shape.size - from;
    if (static_cast<std::size_t>(end - q) < literal ||
        !detail::sameBytes(shape.text + from, q, literal, static_cast<std::size_t>(end - q)) ||
        static_cast<std::size_t>(q + literal - p) >= detail::kRawLengthLimit)
        return false;
    // All bytes outside the numbers are equal, so the shape's verdict holds for them; only the
    // numbers are judged anew.
    Form found = shape.form;
    found.plainNumbers = asIs;
    form.meet(found);
    p = q + literal;
    return true;
}

bool Parser::checkMember(int depth, Form &form, std::size_t nameBase,
                         std::unique_ptr<NameIndex> &index)
{
    std::string_view name;
    if (!plainString(name) &&
        !string(Role::Name, form, [&name](std::string_view text, bool) { name = text; }))
        return false;
    // A repeated name rules out keeping the text. Once that is ruled out, names need no more
    // noting.
    if (form.keep && noteName(name, nameBase, index) != kNewName)
        form.keep = false;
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

// Gives the index of an equal name noted since `from`, or kNewName after adding it. With names x,
// id, size and `from` 1, "size" gives 1. Names of a nested object must be off the list before the
// next call for the outer one, or the count is wrong.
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
        // emplace leaves an existing entry alone, so a repeat finds the first index and is not
        // pushed.
        const auto [it, added] = index->emplace(name, count);
        if (!added)
            return it->second;
    }
    names.push_back(name);
    return kNewName;
}

} // namespace json
