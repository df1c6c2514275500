// The value: construction, sharing, copy-on-write, and access to arrays and objects.
//
// A value is a tag and one word: scalars inline, everything else a pointer to a reference
// counted heap part (heap.h). A change to a shared part first makes the part this value's
// own, so no copy ever sees it.
#include "json/value.h"

#include "json/heap.h"
#include "json/kept.h"
#include "json/numbers.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <iterator>
#include <limits>
#include <new>
#include <stdexcept>

namespace json {

using detail::ArrRep;
using detail::Member;
using detail::newObj;
using detail::newStr;
using detail::ObjRep;
using detail::sameKey;
using detail::StrRep;
using detail::unref;

namespace {

// Looks at the members one after another, so its cost grows with their number. The pointer leads
// into the object's own block and holds only until that block is grown or replaced.
Member *memberNamed(ObjRep *rep, std::string_view key) noexcept
{
    Member *m = rep->items();
    for (std::uint32_t i = 0; i < rep->size; ++i) {
        if (sameKey(m[i].key.get(), key))
            return &m[i];
    }
    return nullptr;
}

// An unshared object moved into a block with twice the room.
ObjRep *grown(ObjRep *rep)
{
    // Tested before the doubling, so that twice the room never passes kMaxMembers.
    if (rep->cap > detail::kMaxMembers / 2)
        throw std::length_error("JSON object too large");
    // An object with no room gets four places, one with four gets eight. If this allocation
    // throws, no member has been moved yet and the object is as it was.
    ObjRep *to = newObj(std::max<std::uint32_t>(4, rep->cap * 2));
    Member *from = rep->items();
    for (std::uint32_t i = 0; i < rep->size; ++i) {
        new (&to->items()[i]) Member{std::move(from[i].key), std::move(from[i].value)};
        from[i].~Member();
    }
    // Each old member was destroyed as it was moved, so only the bare block is left to free.
    to->size = rep->size;
    ::operator delete(rep);
    return to;
}

} // namespace

Value::Value(std::string_view s) : tag_(Tag::String), s_(newStr(s, false)) {}

Value Value::array()
{
    return Value(Tag::Array, new ArrRep());
}

Value Value::object()
{
    return Value(Tag::Object, newObj(0));
}

// BigInt and String share one kind of heap part. Inline values, kept text and pairs own no counted
// part, so nothing is counted for them.
void Value::retain() noexcept
{
    switch (tag_) {
    case Tag::BigInt:
    case Tag::String:
        ++s_->refs;
        break;
    case Tag::Array:
        ++a_->refs;
        break;
    case Tag::Object:
        ++o_->refs;
        break;
    default:
        break;
    }
}

Value &Value::operator=(const Value &other) noexcept
{
    if (this != &other) {
        // The copy takes its reference before this value lets go of its own part. Otherwise
        // assigning a value one of its own members, as in v = v.valueAt(0), could free the member
        // before it was read.
        Value copy(other);
        *this = std::move(copy);
    }
    return *this;
}

Value &Value::operator=(Value &&other) noexcept
{
    if (this != &other) {
        release();
        tag_ = other.tag_;
        meta_ = other.meta_;
        // Moves the whole word of the union, whichever member is in use.
        i_ = other.i_;
        // The reference has changed hands without being counted, so the source must forget it or
        // its destructor would drop it a second time.
        other.tag_ = Tag::Null;
    }
    return *this;
}

void Value::releaseHeap() noexcept
{
    switch (tag_) {
    case Tag::BigInt:
    case Tag::String:
        unref(s_);
        break;
    case Tag::Array:
        if (--a_->refs == 0)
            delete a_;
        break;
    case Tag::Object:
        if (--o_->refs == 0)
            destroyObj(o_);
        break;
    default:
        break;
    }
}

Value::Type Value::type() const noexcept
{
    // The kind of each tag, in the order of Tag; kept text is the kind its first byte opens.
    static constexpr Type kTypeOfTag[] = {Type::Null,   Type::Bool,   Type::Integer, Type::Double,
                                          Type::Object, Type::Object, Type::Integer, Type::String,
                                          Type::Array,  Type::Object};
    // Catches a tag added at the end without an entry in the table, but not two tags that change
    // places.
    static_assert(std::size(kTypeOfTag) == static_cast<std::size_t>(Tag::Object) + 1);
    if (tag_ == Tag::Raw)
        return rawText().front() == '[' ? Type::Array : Type::Object;
    return kTypeOfTag[static_cast<std::size_t>(tag_)];
}

std::optional<std::int64_t> Value::asInt64() const noexcept
{
    if (tag_ == Tag::Int)
        return i_;
    return std::nullopt;
}

std::string_view Value::asString() const noexcept
{
    return tag_ == Tag::String ? s_->view() : std::string_view();
}

// Reads the string part without looking at the tag, so callers make sure of a BigInt first.
std::string_view Value::bigDigits() const noexcept
{
    return s_->view();
}

std::size_t Value::size() const noexcept
{
    if (tag_ == Tag::Array)
        return a_->size();
    if (tag_ == Tag::Object)
        return o_->size;
    return 0;
}

Value Value::at(std::size_t i) const
{
    if (tag_ != Tag::Array || i >= a_->size())
        return Value();
    // The element may stand in another part than a_, as in a spliced array. Its text or pair must
    // be read with that part, so `flat` and not a_ is handed on below.
    const auto [flat, at] = a_->locate(i);
    const Value item = flat->items[at];
    if (item.tag_ == Tag::Pair)
        return item.materialized(*flat);
    if (item.tag_ != Tag::Raw)
        return item;
    // The notes of a roadbook are looked at by several steps of an operation, so an element
    // read from its text stays read, but only in an array part that this copy holds alone:
    // no other copy ever sees a change.
    Value read = item.materialized(*flat);
    // Both counts matter: the array may be held once while the part its element stands in is
    // shared with another array.
    if (a_->refs == 1 && flat->refs == 1)
        flat->items.keepRead(at, read);
    return read;
}

Value::Type Value::typeAt(std::size_t i) const noexcept
{
    if (tag_ != Tag::Array || i >= a_->size())
        return Type::Null;
    const auto [flat, at] = a_->locate(i);
    const Value item = flat->items[at];
    // Only the first byte is asked of the source, as it alone tells an array from an object. When
    // it can't be had the answer is Null.
    if (item.tag_ == Tag::Raw && !flat->source->have(item.rawText().substr(0, 1)))
        return Type::Null;
    return item.type(); // kept text and pairs judged as they stand
}

// Three forms of element, each looked into as it stands: a pair by its two names, an ordinary
// value through find, and kept text by a search of the text.
std::optional<double> Value::numberAt(std::size_t i, std::string_view key) const
{
    if (tag_ != Tag::Array || i >= a_->size())
        return std::nullopt;
    const auto [flat, at] = a_->locate(i);
    const Value item = flat->items[at];
    if (item.tag_ == Tag::Pair) {
        for (int k = 0; k < 2; ++k) {
            if (flat->pairs->names[k].view() == key)
                return item.pair()[k];
        }
        return std::nullopt;
    }
    if (item.tag_ != Tag::Raw) {
        const Value *member = item.find(key);
        // asDouble would give NaN for a member that is no number, which a caller could not tell
        // from a stored NaN.
        if (!member || !member->isNumber())
            return std::nullopt;
        return member->asDouble();
    }
    if (!flat->source->have(item.rawText()))
        return std::nullopt;
    return detail::keptMemberNumber(item.rawText(), key);
}

// Taking `v` by value gives it its own reference before the array changes, so an element of this
// same array can be appended to it.
void Value::push_back(Value v)
{
    if (tag_ == Tag::Array)
        mutableArray()->items.push_back(std::move(v));
}

void Value::reserve(std::size_t n)
{
    if (tag_ == Tag::Array)
        mutableArray()->items.reserve(n);
}

// The pointer leads into the object's block, so a later set() on this object may leave it
// dangling.
const Value *Value::find(std::string_view key) const noexcept
{
    if (tag_ != Tag::Object)
        return nullptr;
    Member *m = memberNamed(o_, key);
    return m ? &m->value : nullptr;
}

std::string_view Value::keyAt(std::size_t i) const noexcept
{
    if (tag_ != Tag::Object || i >= o_->size)
        return {};
    return o_->items()[i].key.view();
}

const Value &Value::valueAt(std::size_t i) const noexcept
{
    // The answer is a reference, so the null value given for a missing member has to outlive the
    // call.
    static const Value none;
    if (tag_ != Tag::Object || i >= o_->size)
        return none;
    return o_->items()[i].value;
}

// Gives the pointer itself by reference, so that set() can put a grown block in its place.
ObjRep *&Value::mutableObject()
{
    if (o_->refs > 1) {
        // The copy is made to measure; a member added later grows it.
        ObjRep *copy = newObj(o_->size > 0 ? o_->size : o_->cap);
        Member *from = o_->items();
        Member *to = copy->items();
        // Only this level is copied: keys and values share their heap parts with the original, and
        // a nested object is split off when it is changed in its turn.
        for (std::uint32_t i = 0; i < o_->size; ++i)
            new (&to[i]) Member{from[i].key, from[i].value};
        copy->size = o_->size;
        // The count was above one, so it can't reach zero here and the old block stays with its
        // other holders.
        --o_->refs;
        o_ = copy;
    }
    return o_;
}

void Value::setValueAt(std::size_t i, Value v)
{
    // The index is checked first, so a call that changes nothing doesn't copy a shared object
    // either.
    if (tag_ == Tag::Object && i < o_->size)
        mutableObject()->items()[i].value = std::move(v);
}

void Value::set(std::string_view key, Value v)
{
    if (tag_ != Tag::Object)
        return;
    // Comes before the search, as the member found must lie in this value's own block and not in
    // one that other copies see.
    ObjRep *&rep = mutableObject();
    if (Member *m = memberNamed(rep, key)) {
        m->value = std::move(v);
        return;
    }
    if (rep->size == rep->cap)
        rep = grown(rep);
    new (&rep->items()[rep->size]) Member{detail::KeyRef(newStr(key, false)), std::move(v)};
    // Counted only once it is built: if making the key throws, the object still has just its old
    // members.
    ++rep->size;
}

bool identicalArrays(const ArrRep &a, const ArrRep &b) noexcept
{
    using Tag = Value::Tag;
    if (a.size() != b.size())
        return false;
    std::size_t i = 0;
    // Walks the elements of `a` in order and locates each partner in `b` by its index, so two
    // arrays compare alike however each is split into parts.
    return a.all([&b, &i](const Value &x, const ArrRep &inA) {
        const auto [inB, at] = b.locate(i++);
        const Value y = inB->items[at];
        // Text that can't be had counts as a difference, and must be ruled out before identical()
        // reads it.
        if ((x.tag_ == Tag::Raw && !inA.source->have(x.rawText())) ||
            (y.tag_ == Tag::Raw && !inB->source->have(y.rawText())))
            return false;
        // A pair needs the names held by its array, which identical() doesn't have, so it is made
        // into an object here.
        if (x.tag_ == Tag::Pair || y.tag_ == Tag::Pair)
            return identical(x.materialized(inA), y.materialized(*inB));
        return identical(x, y);
    });
}

namespace {

bool identicalObjects(ObjRep &a, ObjRep &b) noexcept
{
    if (a.size != b.size)
        return false;
    const Member *x = a.items();
    const Member *y = b.items();
    for (std::uint32_t i = 0; i < a.size; ++i) {
        // Members are compared place by place: the same members in another order are not
        // identical.
        if (x[i].key.view() != y[i].key.view() || !identical(x[i].value, y[i].value))
            return false;
    }
    return true;
}

} // namespace

bool identical(const Value &a, const Value &b) noexcept
{
    using Tag = Value::Tag;
    if (a.tag_ == Tag::Raw || b.tag_ == Tag::Raw) {
        // Equal text means equal values, with nothing to read. Differing text proves nothing,
        // since 1.0 and 1.00 are the same double, so both sides are then read and compared as
        // values.
        if (a.tag_ == Tag::Raw && b.tag_ == Tag::Raw && a.rawText() == b.rawText())
            return true;
        return identical(a.tag_ == Tag::Raw ? detail::readKept(a.rawText()) : a,
                         b.tag_ == Tag::Raw ? detail::readKept(b.rawText()) : b);
    }
    // 5 and 5.0 differ here, being Int and Double.
    if (a.tag_ != b.tag_)
        return false;
    switch (a.tag_) {
    case Tag::Null:
    case Tag::Raw:
    case Tag::Pair: // never met here: identicalArrays makes objects of pairs
        return true;
    case Tag::Bool:
    case Tag::Int:
    case Tag::Double:
        return a.i_ == b.i_;
    case Tag::BigInt:
    case Tag::String:
        return a.s_->view() == b.s_->view();
    case Tag::Array:
        return identicalArrays(*a.a_, *b.a_);
    case Tag::Object:
        return identicalObjects(*a.o_, *b.o_);
    }
    return false;
}

Value Value::fromDigits(bool negative, std::string_view magnitude)
{
    std::size_t nz = magnitude.find_first_not_of('0');
    // Leaves one spelling for each number, which lets identical() compare long integers by their
    // text. Only zeros, or no digits at all, become "0".
    magnitude = nz == std::string_view::npos ? std::string_view("0") : magnitude.substr(nz);
    std::string text;
    text.reserve(magnitude.size() + 1);
    if (negative)
        text += '-';
    text += magnitude;
    std::int64_t i = 0;
    // The sign is parsed with the digits, so -9223372036854775808 still fits inline, while
    // 9223372036854775808 is out of range and is kept as digits. "-007" has become "-7" by now,
    // and "-0" gives plain 0.
    auto r = std::from_chars(text.data(), text.data() + text.size(), i);
    if (r.ec == std::errc() && r.ptr == text.data() + text.size())
        return Value(i);
    return Value(Tag::BigInt, newStr(text, false));
}

double Value::integerToDouble() const noexcept
{
    // Beyond 2^53 this rounds: 9007199254740993 becomes 9007199254740992.
    if (tag_ == Tag::Int)
        return static_cast<double>(i_);
    if (tag_ == Tag::BigInt)
        return decimalToDouble(bigDigits());
    return std::numeric_limits<double>::quiet_NaN();
}

std::string Value::integerDigits() const
{
    if (tag_ == Tag::BigInt)
        return std::string(bigDigits());
    // The longest int64, -9223372036854775808, takes 20 characters, so the conversion can't run
    // out of room.
    char buf[24];
    return std::string(buf, std::to_chars(buf, buf + sizeof buf, i_).ptr);
}

std::optional<Value> Value::integerFromDecimal(std::string_view text)
{
    bool negative = false;
    // The sign is taken off here, as std::from_chars accepts no plus. A sign alone leaves nothing
    // and gives none, and "+-5" fails the digit test.
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty() ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    return fromDigits(negative, text);
}

// `in` must be the part the element stands in, since the source of its text or the names of its
// pair are found there. Text that can't be had gives null.
Value Value::materialized(const ArrRep &in) const
{
    if (tag_ == Tag::Raw)
        return in.source->have(rawText()) ? detail::readKept(rawText()) : Value();
    if (tag_ != Tag::Pair)
        return *this;
    Value v(Tag::Object, newObj(2));
    Member *m = v.o_->items();
    // The new block holds raw storage, so the members are constructed in place, and the size is
    // set once both exist.
    for (int k = 0; k < 2; ++k)
        new (&m[k]) Member{in.pairs->names[k], Value(pair()[k])};
    v.o_->size = 2;
    return v;
}

} // namespace json
