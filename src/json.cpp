#include "json.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <compare>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <unordered_map>
#include <vector>

namespace json {

namespace detail {

// Heap parts share one reference-count field at their start. Strings (and the digits of big
// integers) are immutable; arrays and objects are copied before a change when shared.
struct StrRep {
    std::uint32_t refs;
    std::uint32_t size;
    bool loneSurrogate; // holds the three-byte form of an unpaired surrogate
    char *data() noexcept { return reinterpret_cast<char *>(this + 1); }
    std::string_view view() noexcept { return {data(), size}; }
};

// The text of a document whose arrays keep some elements as text.
struct SourceRep {
    std::uint32_t refs;
    std::string text;
};

struct ArrRep {
    std::uint32_t refs = 1;
    std::vector<Value> items;
    SourceRep *source = nullptr; // holds the text of the Raw items, when there are any

    ArrRep() = default;
    ArrRep(std::vector<Value> values, SourceRep *text) : items(std::move(values)), source(text)
    {
        if (source)
            ++source->refs;
    }
    ArrRep(const ArrRep &) = delete;
    ArrRep &operator=(const ArrRep &) = delete;
    ~ArrRep()
    {
        if (source && --source->refs == 0)
            delete source;
    }
};

struct Member {
    StrRep *key;
    Value value;
};

// An object is one block: this header, then `cap` members, of which the first `size` live.
struct alignas(alignof(Member)) ObjRep {
    std::uint32_t refs;
    std::uint32_t size;
    std::uint32_t cap;
    Member *items() noexcept { return reinterpret_cast<Member *>(this + 1); }
};
static_assert(sizeof(ObjRep) % alignof(Member) == 0);

} // namespace detail

using detail::ArrRep;
using detail::Member;
using detail::ObjRep;
using detail::SourceRep;
using detail::StrRep;

namespace {

StrRep *newStr(std::string_view s, bool loneSurrogate)
{
    auto *rep = static_cast<StrRep *>(::operator new(sizeof(StrRep) + s.size() + 1));
    rep->refs = 1;
    rep->size = static_cast<std::uint32_t>(s.size());
    rep->loneSurrogate = loneSurrogate;
    if (!s.empty())
        std::memcpy(rep->data(), s.data(), s.size());
    rep->data()[s.size()] = '\0';
    return rep;
}

StrRep *retain(StrRep *rep) noexcept
{
    ++rep->refs;
    return rep;
}

void unref(StrRep *rep) noexcept
{
    if (--rep->refs == 0)
        ::operator delete(rep);
}

ObjRep *newObj(std::uint32_t cap)
{
    auto *rep = static_cast<ObjRep *>(::operator new(sizeof(ObjRep) + cap * sizeof(Member)));
    rep->refs = 1;
    rep->size = 0;
    rep->cap = cap;
    return rep;
}

void destroyObj(ObjRep *rep) noexcept
{
    Member *m = rep->items();
    for (std::uint32_t i = 0; i < rep->size; ++i) {
        unref(m[i].key);
        m[i].~Member();
    }
    ::operator delete(rep);
}

bool sameKey(StrRep *a, std::string_view b) noexcept
{
    return a->size == b.size() &&
           (b.empty() || (a->data()[0] == b[0] && std::memcmp(a->data(), b.data(), b.size()) == 0));
}

} // namespace

// ---------------------------------------------------------------------------------------
// Value

Value::Value(std::string_view s) : tag_(Tag::String), s_(newStr(s, false)) {}

Value Value::array()
{
    return Value(Tag::Array, new ArrRep());
}

Value Value::raw(const char *text, std::size_t length, int depth) noexcept
{
    Value v;
    v.tag_ = Tag::Raw;
    v.p_ = const_cast<char *>(text);
    v.meta_ = static_cast<std::uint32_t>(length) |
              (static_cast<std::uint32_t>(depth) << detail::kRawLengthBits);
    return v;
}

std::string_view Value::rawText() const noexcept
{
    return {static_cast<const char *>(p_), meta_ & ((1u << detail::kRawLengthBits) - 1)};
}

Value Value::object()
{
    return Value(Tag::Object, newObj(0));
}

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
        i_ = other.i_;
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
    switch (tag_) {
    case Tag::Null:
        return Type::Null;
    case Tag::Bool:
        return Type::Bool;
    case Tag::Int:
    case Tag::BigInt:
        return Type::Integer;
    case Tag::Double:
        return Type::Double;
    case Tag::String:
        return Type::String;
    case Tag::Array:
        return Type::Array;
    case Tag::Raw:
        return rawText().front() == '[' ? Type::Array : Type::Object;
    case Tag::Object:
        break;
    }
    return Type::Object;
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

std::string_view Value::bigDigits() const noexcept
{
    return s_->view();
}

std::size_t Value::size() const noexcept
{
    if (tag_ == Tag::Array)
        return a_->items.size();
    if (tag_ == Tag::Object)
        return o_->size;
    return 0;
}

Value Value::at(std::size_t i) const
{
    // An element kept as text is read once, when first asked for, and stays read: the notes
    // of a roadbook are looked at by several steps of an operation. The value is the same, so
    // every array sharing this part may see it.
    Value &v = a_->items[i];
    if (v.tag_ == Tag::Raw)
        v = v.materialized();
    return v;
}

void Value::append(const Value &array, std::size_t from, std::size_t to)
{
    const Value keep = array; // stays alive even when it is this very array
    ArrRep *rep = mutableArray();
    SourceRep *source = keep.a_->source;
    // One text per array: elements of another text are read into values.
    const bool keepText = !source || !rep->source || rep->source == source;
    if (source && !rep->source) {
        rep->source = source;
        ++source->refs;
    }
    const auto &items = keep.a_->items;
    rep->items.reserve(rep->items.size() + (to - from));
    for (std::size_t i = from; i < to; ++i) {
        if (items[i].tag_ == Tag::Raw && !keepText)
            rep->items.push_back(items[i].materialized());
        else
            rep->items.push_back(items[i]);
    }
}

ArrRep *Value::mutableArray()
{
    if (a_->refs > 1) {
        auto *copy = new ArrRep(a_->items, a_->source);
        --a_->refs;
        a_ = copy;
    }
    return a_;
}

void Value::push_back(Value v)
{
    mutableArray()->items.push_back(std::move(v));
}

void Value::reserve(std::size_t n)
{
    mutableArray()->items.reserve(n);
}

const Value *Value::find(std::string_view key) const noexcept
{
    Member *m = o_->items();
    for (std::uint32_t i = 0; i < o_->size; ++i) {
        if (sameKey(m[i].key, key))
            return &m[i].value;
    }
    return nullptr;
}

std::string_view Value::keyAt(std::size_t i) const noexcept
{
    return o_->items()[i].key->view();
}

const Value &Value::valueAt(std::size_t i) const noexcept
{
    return o_->items()[i].value;
}

ObjRep *&Value::mutableObject()
{
    if (o_->refs > 1) {
        // The copy is made to measure; a member added later grows it.
        ObjRep *copy = newObj(o_->size > 0 ? o_->size : o_->cap);
        Member *from = o_->items();
        Member *to = copy->items();
        for (std::uint32_t i = 0; i < o_->size; ++i)
            new (&to[i]) Member{json::retain(from[i].key), from[i].value};
        copy->size = o_->size;
        --o_->refs;
        o_ = copy;
    }
    return o_;
}

void Value::setValueAt(std::size_t i, Value v)
{
    mutableObject()->items()[i].value = std::move(v);
}

void Value::set(std::string_view key, Value v)
{
    ObjRep *&rep = mutableObject();
    Member *m = rep->items();
    for (std::uint32_t i = 0; i < rep->size; ++i) {
        if (sameKey(m[i].key, key)) {
            m[i].value = std::move(v);
            return;
        }
    }
    if (rep->size == rep->cap) {
        ObjRep *grown = newObj(std::max<std::uint32_t>(4, rep->cap * 2));
        Member *to = grown->items();
        for (std::uint32_t i = 0; i < rep->size; ++i) {
            new (&to[i]) Member{m[i].key, std::move(m[i].value)};
            m[i].~Member();
        }
        grown->size = rep->size;
        ::operator delete(rep);
        rep = grown;
        m = to;
    }
    new (&m[rep->size]) Member{newStr(key, false), std::move(v)};
    ++rep->size;
}

bool identical(const Value &a, const Value &b) noexcept
{
    using Tag = Value::Tag;
    if (a.tag_ == Tag::Raw || b.tag_ == Tag::Raw) {
        if (a.tag_ == Tag::Raw && b.tag_ == Tag::Raw && a.rawText() == b.rawText())
            return true;
        return identical(a.tag_ == Tag::Raw ? a.materialized() : a,
                         b.tag_ == Tag::Raw ? b.materialized() : b);
    }
    if (a.tag_ != b.tag_)
        return false;
    switch (a.tag_) {
    case Tag::Null:
    case Tag::Raw:
        return true;
    case Tag::Bool:
    case Tag::Int:
    case Tag::Double:
        return a.i_ == b.i_;
    case Tag::BigInt:
    case Tag::String:
        return a.s_->view() == b.s_->view();
    case Tag::Array:
        return std::equal(a.a_->items.begin(), a.a_->items.end(), b.a_->items.begin(),
                          b.a_->items.end(),
                          [](const Value &x, const Value &y) { return identical(x, y); });
    case Tag::Object:
        if (a.size() != b.size())
            return false;
        for (std::size_t i = 0; i < a.size(); ++i) {
            if (a.keyAt(i) != b.keyAt(i) || !identical(a.valueAt(i), b.valueAt(i)))
                return false;
        }
        return true;
    }
    return false;
}

// ---------------------------------------------------------------------------------------
// Exact integers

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

std::string decimal(std::int64_t i)
{
    char buf[24];
    auto r = std::to_chars(buf, buf + sizeof buf, i);
    return std::string(buf, r.ptr);
}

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

Value Value::fromDigits(bool negative, std::string_view magnitude)
{
    std::size_t nz = magnitude.find_first_not_of('0');
    magnitude = nz == std::string_view::npos ? std::string_view("0") : magnitude.substr(nz);
    std::string text;
    text.reserve(magnitude.size() + 1);
    if (negative)
        text += '-';
    text += magnitude;
    std::int64_t i = 0;
    auto r = std::from_chars(text.data(), text.data() + text.size(), i);
    if (r.ec == std::errc() && r.ptr == text.data() + text.size())
        return Value(i);
    return Value(Tag::BigInt, newStr(text, false));
}

std::optional<Value> Value::integerFromDecimal(std::string_view text)
{
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty() ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    return fromDigits(negative, text);
}

std::optional<Value> addInteger(const Value &integer, std::int64_t delta)
{
    if (integer.tag_ == Value::Tag::Int) {
        std::int64_t sum;
        if (!__builtin_add_overflow(integer.i_, delta, &sum))
            return Value(sum);
    } else if (integer.tag_ != Value::Tag::BigInt) {
        return std::nullopt;
    }
    Signed a = splitSign(integer.tag_ == Value::Tag::Int ? decimal(integer.i_)
                                                         : std::string(integer.bigDigits()));
    Signed b = splitSign(decimal(delta));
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
    Signed ai = splitSign(a.tag_ == Tag::Int ? decimal(a.i_) : std::string(a.bigDigits()));
    if (b.tag_ == Tag::Double) {
        if (std::isnan(b.d_))
            return Order::Unordered;
        if (std::isinf(b.d_))
            return b.d_ > 0 ? Order::Less : Order::Greater;
        return toOrder(compareIntegerWithDouble(ai, a.asInt64(), b.d_));
    }
    Signed bi = splitSign(b.tag_ == Tag::Int ? decimal(b.i_) : std::string(b.bigDigits()));
    return toOrder(compareSigned(ai, bi));
}

// ---------------------------------------------------------------------------------------
// Decimal numbers

namespace {

bool isDigit(char c) noexcept
{
    return c >= '0' && c <= '9';
}

// The value of a validated decimal text that std::from_chars found beyond the double range:
// an infinity when the number is huge, zero when it is tiny. The decimal exponent of the
// first significant digit tells which.
double outOfRange(std::string_view t) noexcept
{
    bool negative = !t.empty() && t.front() == '-';
    std::size_t i = (!t.empty() && (t.front() == '-' || t.front() == '+')) ? 1 : 0;
    long long lead = 0;
    bool seenPoint = false, seenDigit = false;
    long long intDigits = 0, fracZeros = 0;
    for (; i < t.size() && (isDigit(t[i]) || t[i] == '.'); ++i) {
        if (t[i] == '.') {
            seenPoint = true;
        } else if (!seenDigit) {
            if (t[i] != '0') {
                seenDigit = true;
                if (!seenPoint)
                    intDigits = 1;
            } else if (seenPoint) {
                ++fracZeros;
            }
        } else if (!seenPoint) {
            ++intDigits;
        }
    }
    lead = intDigits > 0 ? intDigits - 1 : -(fracZeros + 1);
    long long exponent = 0;
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        ++i;
        bool expNegative = false;
        if (i < t.size() && (t[i] == '+' || t[i] == '-'))
            expNegative = t[i++] == '-';
        for (; i < t.size() && isDigit(t[i]); ++i)
            exponent = std::min(exponent * 10 + (t[i] - '0'), 1000000000LL);
        if (expNegative)
            exponent = -exponent;
    }
    double magnitude = lead + exponent > 0 ? HUGE_VAL : 0.0;
    return negative ? -magnitude : magnitude;
}

// Converts a validated decimal text (sign allowed, "+" included) to a double.
double toDouble(std::string_view t) noexcept
{
    std::string_view digits = (!t.empty() && t.front() == '+') ? t.substr(1) : t;
    double d = 0;
    auto r = std::from_chars(digits.data(), digits.data() + digits.size(), d,
                             std::chars_format::general);
    if (r.ec == std::errc::result_out_of_range)
        return outOfRange(t);
    return d;
}

} // namespace

double decimalToDouble(std::string_view text) noexcept
{
    return toDouble(text);
}

namespace {

template <std::size_t N> char *put(char *p, const char (&text)[N]) noexcept
{
    std::memcpy(p, text, N - 1);
    return p + N - 1;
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
    if (exponent < -4 || exponent >= 16) { // already "1e-05", "1.5e+16"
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

} // namespace

void appendDouble(std::string &out, double d)
{
    char buf[32];
    out.append(buf, formatDouble(buf, d));
}

// ---------------------------------------------------------------------------------------
// Reader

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

// A kept element's length must fit beside its depth in Value::meta_; an element deeper than
// the depth bits hold is kept all the same, but written by copying its tokens.
constexpr std::size_t kMaxRawLength = std::size_t{1} << detail::kRawLengthBits;
constexpr int kMaxRawDepth = 1 << (32 - detail::kRawLengthBits);

// The parts of a JSON number as the reader found it: its whole text, the digits before the
// point (less the sign), those after it.
struct NumberParts {
    std::string_view text;
    std::string_view whole;
    std::string_view fraction;
    bool point = false;
    bool exponent = false;
};

// Whether the writer writes the number back exactly as it was read: an integer but -0
// (written 0), or a double in the plain form of canonicalDouble().
bool writtenAsIs(const NumberParts &n) noexcept
{
    if (n.exponent)
        return false;
    if (!n.point)
        return n.text != "-0";
    return canonicalDouble(n.whole, n.fraction);
}

// The parts of a number token that the reader has accepted.
NumberParts numberParts(std::string_view text) noexcept
{
    NumberParts n;
    n.text = text;
    const std::string_view digits = text.front() == '-' ? text.substr(1) : text;
    const std::size_t stop = digits.find_first_of(".eE");
    n.whole = digits.substr(0, stop);
    if (stop != std::string_view::npos && digits[stop] == '.') {
        const std::size_t mark = digits.find_first_of("eE", stop);
        n.point = true;
        n.fraction =
            digits.substr(stop + 1, mark == std::string_view::npos ? mark : mark - stop - 1);
        n.exponent = mark != std::string_view::npos;
    } else {
        n.exponent = stop != std::string_view::npos;
    }
    return n;
}

} // namespace

namespace {

// Keys repeat across objects (every track point has "lat" and "lon"); a small direct-mapped
// cache lets objects of one file share one copy of each frequent key.
class KeyCache
{
public:
    KeyCache() = default;
    KeyCache(const KeyCache &) = delete;
    KeyCache &operator=(const KeyCache &) = delete;
    ~KeyCache()
    {
        for (StrRep *rep : slots_) {
            if (rep)
                unref(rep);
        }
    }

    StrRep *get(std::string_view key, bool loneSurrogate)
    {
        if (key.size() > 32)
            return newStr(key, loneSurrogate);
        std::uint32_t h = 2166136261u;
        for (char c : key)
            h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
        StrRep *&slot = slots_[h % slots_.size()];
        if (slot && sameKey(slot, key) && slot->loneSurrogate == loneSurrogate)
            return retain(slot);
        if (slot)
            unref(slot);
        slot = newStr(key, loneSurrogate);
        return retain(slot);
    }

private:
    std::array<StrRep *, 256> slots_{};
};

struct Unref {
    void operator()(StrRep *rep) const noexcept { unref(rep); }
};
using KeyHandle = std::unique_ptr<StrRep, Unref>;

} // namespace

// What checking an element's text tells: whether it may be kept as text, and whether the
// writer may then copy it as it stands.
struct Form {
    // Its tokens say exactly what reading them would: no repeated member name, no escaped
    // name (repeats could not be told apart), no unpaired surrogate. The writer then writes
    // it by copying tokens in its own layout, formatting again only numbers that are not
    // in their shortest form and strings with escapes.
    bool keep = true;
    // It also stands exactly as the writer writes it at its depth, spaces and numbers and all.
    bool exact = true;
};

// The verdict on the text of one container that is an array element, found while checking
// the element that holds it and remembered until reading comes to it: an element that failed
// is read into values once, and its parts are never checked again.
struct Verdict {
    std::uint32_t length = 0;
    bool keep = false;
    bool exact = false;
};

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
    std::vector<std::string_view> names; // member names of the objects being read or checked
    std::vector<Verdict> verdicts;       // of the elements inside the one being read, in order
    std::size_t nextVerdict = 0;

    // Past this many members an object finds repeated names in a hash.
    static constexpr std::size_t kScanLimit = 16;
    using NameIndex = std::unordered_map<std::string_view, std::size_t>;
    static constexpr std::size_t kNewName = SIZE_MAX;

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

    // Reads one value at p. With `out` null the text is only checked, and `form` learns
    // what the text is like.
    bool value(Value *out, int depth, Form &form)
    {
        if (p == end)
            return fail(ParseError::Code::EndOfInput);
        switch (*p) {
        case '{':
            return object(out, depth + 1, form);
        case '[':
            return array(out, depth + 1, form);
        case '"': {
            StrRep *rep = nullptr;
            if (!string(out ? &rep : nullptr, false, form, nullptr))
                return false;
            if (out)
                *out = Value(Value::Tag::String, rep);
            return true;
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

    bool word(std::string_view text, Value *out, Value v)
    {
        if (!literal(text))
            return fail(ParseError::Code::InvalidLiteral);
        if (out)
            *out = std::move(v);
        return true;
    }

    bool number(Value *out, Form &form)
    {
        const char *start = p;
        if (*p == '-') {
            ++p;
            if (p < end && *p == 'I')
                return word("Infinity", out, Value(-HUGE_VAL));
        }
        if (p == end || !isDigit(*p))
            return fail(ParseError::Code::InvalidValue);
        NumberParts n;
        const char *whole = p;
        if (*p == '0') {
            ++p;
        } else {
            while (p < end && isDigit(*p))
                ++p;
        }
        n.whole = std::string_view(whole, static_cast<std::size_t>(p - whole));
        if (p < end && *p == '.') {
            const char *from = ++p;
            if (p == end || !isDigit(*p))
                return fail(ParseError::Code::DigitExpected);
            while (p < end && isDigit(*p))
                ++p;
            n.fraction = std::string_view(from, static_cast<std::size_t>(p - from));
            n.point = true;
        }
        if (p < end && (*p == 'e' || *p == 'E')) {
            ++p;
            if (p < end && (*p == '+' || *p == '-'))
                ++p;
            if (p == end || !isDigit(*p))
                return fail(ParseError::Code::DigitExpected);
            while (p < end && isDigit(*p))
                ++p;
            n.exponent = true;
        }
        n.text = std::string_view(start, static_cast<std::size_t>(p - start));
        form.exact = form.exact && writtenAsIs(n);
        if (out)
            *out = numberValue(n);
        return true;
    }

    static Value numberValue(const NumberParts &n)
    {
        if (n.point || n.exponent)
            return Value(toDouble(n.text));
        std::int64_t i = 0;
        auto r = std::from_chars(n.text.data(), n.text.data() + n.text.size(), i);
        if (r.ec == std::errc())
            return Value(i);
        return Value::fromDigits(n.text.front() == '-', n.text.substr(n.text.front() == '-'));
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

    // At an opening quote; reads the string into a new (or, for keys, shared) rep when `out`
    // is given. A string without escapes is written as it stands; `span` gets its text, which
    // lasts only until the next string when it had escapes.
    bool string(StrRep **out, bool key, Form &form, std::string_view *span)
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
            form.exact = false;
            // An escaped name could repeat another written otherwise: not kept.
            form.keep = form.keep && !key;
        }
        // An unpaired surrogate cannot be written: a value that holds one is refused.
        form.keep = form.keep && !lone;
        ++p; // closing quote
        if (text.size() > UINT32_MAX)
            return fail(ParseError::Code::TooLarge);
        if (span)
            *span = text;
        if (out)
            *out = key ? keys.get(text, lone) : newStr(text, lone);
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
    bool array(Value *out, int depth, Form &form)
    {
        if (depth > kMaxDepth)
            return fail(ParseError::Code::TooDeep);
        ++p;
        const std::size_t base = items.size();
        bool usedSource = false;
        if (opening(']', depth, form)) {
            for (;;) {
                if (p == end)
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
            assembleArray(out, base, usedSource);
        return true;
    }

    // One element of an array. A container is checked once, with everything inside it; when
    // its text may be kept, it stays a slice of the text, and when not, it is read into a
    // value whose own elements take the verdicts found by that check.
    bool element(Value *out, int depth, Form &form, bool &usedSource)
    {
        const bool container = source && (*p == '{' || *p == '[');
        if (!out)
            return container ? checkElement(depth, form) : value(nullptr, depth, form);
        if (container) {
            const char *start = p;
            if (nextVerdict == verdicts.size()) {
                verdicts.clear();
                nextVerdict = 0;
                Form outer;
                if (!checkElement(depth, outer))
                    return false;
                p = start;
            }
            const Verdict verdict = verdicts[nextVerdict++];
            if (verdict.keep) {
                p = start + verdict.length;
                const bool copied = verdict.exact && depth < kMaxRawDepth;
                items.push_back(Value::raw(start, verdict.length, copied ? depth : 0));
                usedSource = true;
                return true;
            }
        }
        Value v;
        Form ignored;
        if (!value(&v, depth, ignored))
            return false;
        items.push_back(std::move(v));
        return true;
    }

    // Checks the container at p, an element of an array at `depth`, and notes its verdict.
    // The verdicts of the containers inside it are only needed when it cannot be kept.
    bool checkElement(int depth, Form &form)
    {
        const char *start = p;
        const std::size_t slot = verdicts.size();
        verdicts.emplace_back();
        Form inner;
        if (!value(nullptr, depth, inner))
            return false;
        const auto length = static_cast<std::size_t>(p - start);
        const bool keep = inner.keep && length < kMaxRawLength;
        verdicts[slot] = {static_cast<std::uint32_t>(length), keep, inner.exact};
        if (keep)
            verdicts.resize(slot + 1);
        form.keep = form.keep && keep;
        form.exact = form.exact && inner.exact;
        return true;
    }

    void assembleArray(Value *out, std::size_t base, bool usedSource)
    {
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
    }

    bool object(Value *out, int depth, Form &form)
    {
        if (depth > kMaxDepth)
            return fail(ParseError::Code::TooDeep);
        ++p;
        const std::size_t base = members.size();
        const std::size_t nameBase = names.size();
        std::unique_ptr<NameIndex> index;
        if (opening('}', depth, form)) {
            for (;;) {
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

    // Reads a member into `members`. A repeated name keeps its first place and takes the
    // last value.
    bool member(int depth, std::size_t base, std::size_t nameBase,
                std::unique_ptr<NameIndex> &index)
    {
        StrRep *rep = nullptr;
        Form ignored;
        if (!string(&rep, true, ignored, nullptr))
            return false;
        KeyHandle key(rep); // owned here until it joins the members
        Value v;
        if (!colon(ignored) || !value(&v, depth, ignored))
            return false;
        const std::size_t earlier = noteName(key->view(), nameBase, index);
        if (earlier != kNewName) {
            members[base + earlier].value = std::move(v);
        } else {
            members.push_back(Member{key.get(), std::move(v)});
            key.release();
        }
        return true;
    }

    // Checks a member; a repeated name means that the text cannot be kept.
    bool checkMember(int depth, Form &form, std::size_t nameBase, std::unique_ptr<NameIndex> &index)
    {
        std::string_view name;
        if (!string(nullptr, true, form, &name))
            return false;
        if (form.keep && noteName(name, nameBase, index) != kNewName)
            form.keep = form.exact = false;
        return colon(form) && value(nullptr, depth, form);
    }

    // The place of `name` among the names of the object whose names start at names[from],
    // or kNewName when it is new, and then it is noted. Small objects scan their names;
    // from kScanLimit names on they are looked up in a hash, so that no object costs a
    // comparison of each name with every other.
    std::size_t noteName(std::string_view name, std::size_t from, std::unique_ptr<NameIndex> &index)
    {
        const std::size_t count = names.size() - from;
        if (!index && count < kScanLimit) {
            for (std::size_t k = 0; k < count; ++k) {
                if (names[from + k] == name)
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

    bool colon(Form &form)
    {
        form.exact = layout(-1) && form.exact;
        if (p == end || *p != ':')
            return fail(ParseError::Code::ExpectedColon);
        ++p;
        const char *gap = p;
        skipSpace();
        form.exact = form.exact && p - gap == 1 && *gap == ' ';
        return true;
    }

    bool assembleObject(Value *out, std::size_t base)
    {
        const std::size_t n = members.size() - base;
        if (n > UINT32_MAX)
            return fail(ParseError::Code::TooLarge);
        ObjRep *rep = newObj(static_cast<std::uint32_t>(n));
        Member *to = rep->items();
        for (std::size_t k = 0; k < n; ++k) {
            Member &m = members[base + k];
            new (&to[k]) Member{m.key, std::move(m.value)};
            m.key = nullptr;
        }
        rep->size = static_cast<std::uint32_t>(n);
        members.resize(base);
        *out = Value(Value::Tag::Object, rep);
        return true;
    }

    // After the opening bracket: the white space before the first item, or the closing
    // bracket of an empty container (then false, with p after it).
    bool opening(char close, int depth, Form &form)
    {
        const char *open = p;
        const bool first = layout(2 * depth);
        if (p < end && *p == close) {
            form.exact = form.exact && p == open;
            ++p;
            return false;
        }
        form.exact = form.exact && first;
        return true;
    }

    enum class Next : std::uint8_t { Item, Closed, Error };

    // After an item: the comma and the white space before the next item, or the closing
    // bracket and the white space before it.
    Next separator(char close, int depth, Form &form)
    {
        const char *after = p;
        skipSpace();
        if (p < end && *p == ',') {
            form.exact = form.exact && p == after;
            ++p;
            form.exact = layout(2 * depth) && form.exact;
            return Next::Item;
        }
        if (p < end && *p == close) {
            const char *closing = p;
            p = after;
            form.exact = layout(2 * (depth - 1)) && form.exact;
            p = closing + 1;
            return Next::Closed;
        }
        return Next::Error;
    }

    ~Parser()
    {
        // After a failure, members still on the stack own their keys.
        for (Member &m : members) {
            if (m.key)
                unref(m.key);
        }
    }
};

namespace {

std::optional<Value> parseWith(std::string_view text, SourceRep *source, ParseError *error)
{
    Parser parser(text, source);
    Value result;
    parser.skipSpace();
    Form form;
    bool ok = parser.value(&result, 0, form);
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
    Form form;
    parser.value(&v, rawDepth(), form); // the text was read once already: it cannot fail
    return v;
}

// ---------------------------------------------------------------------------------------
// Writer

// The writer fills a buffer through a raw pointer, making room before each piece: millions of
// small appends to a std::string cost more than the formatting itself.
struct Writer {
    Writer(std::string_view newline, bool pretty, const Sink *sink = nullptr)
        : newline(newline), pretty(pretty), sink(sink)
    {
        buf.resize(sink ? kChunk + 4096 : 4096);
        p = buf.data();
    }

    std::string_view newline;
    bool pretty;
    const Sink *sink; // when set, takes the text in pieces of about kChunk bytes
    bool ok = true;
    std::string buf;
    char *p;
    std::unique_ptr<Parser> unescaper; // for strings of kept text that have escapes

    static constexpr std::size_t kChunk = std::size_t{1} << 20;
    // Room for a scalar and its separator; strings and indentation ask for their own.
    static constexpr std::size_t kScalarRoom = 64;

    std::size_t used() const noexcept { return static_cast<std::size_t>(p - buf.data()); }

    void room(std::size_t n)
    {
        if (buf.size() - used() < n) [[unlikely]]
            grow(n);
    }

    [[gnu::noinline]] void grow(std::size_t n)
    {
        const std::size_t at = used();
        buf.resize(std::max(buf.size() * 2, at + n));
        p = buf.data() + at;
    }

    void maybeFlush()
    {
        if (sink && used() >= kChunk) {
            ok = ok && (*sink)(std::string_view(buf.data(), used()));
            p = buf.data();
        }
    }

    // What has been written, for the sink or as the whole text.
    std::string_view text() const noexcept { return {buf.data(), used()}; }

    void raw(std::string_view s)
    {
        room(s.size());
        std::memcpy(p, s.data(), s.size());
        p += s.size();
    }

    void lineAndIndent(int depth)
    {
        const auto spaces = static_cast<std::size_t>(depth) * 2;
        room(newline.size() + spaces + kScalarRoom);
        std::memcpy(p, newline.data(), newline.size());
        p += newline.size();
        std::memset(p, ' ', spaces);
        p += spaces;
    }

    // Bytes written as they are: all but controls, the quotation mark, the backslash, and the
    // lead byte 0xED, which may start the three-byte form of an unpaired surrogate.
    static constexpr std::array<bool, 256> kPlain = [] {
        std::array<bool, 256> t{};
        for (int c = 0; c < 256; ++c)
            t[static_cast<std::size_t>(c)] = c >= 0x20 && c != '"' && c != '\\' && c != 0xED;
        return t;
    }();

    void string(StrRep *rep)
    {
        static constexpr char hex[] = "0123456789abcdef";
        const char *q = rep->data();
        const char *e = q + rep->size;
        // Each byte takes at most six (\u00XX), plus the quotes and what follows.
        room(rep->size * 6 + kScalarRoom);
        *p++ = '"';
        while (q < e) {
            const char *run = q;
            while (q < e && kPlain[static_cast<unsigned char>(*q)])
                ++q;
            std::memcpy(p, run, static_cast<std::size_t>(q - run));
            p += q - run;
            if (q == e)
                break;
            const auto c = static_cast<unsigned char>(*q);
            switch (c) {
            case '"':
                p = put(p, "\\\"");
                break;
            case '\\':
                p = put(p, "\\\\");
                break;
            case '\n':
                p = put(p, "\\n");
                break;
            case '\r':
                p = put(p, "\\r");
                break;
            case '\t':
                p = put(p, "\\t");
                break;
            case '\b':
                p = put(p, "\\b");
                break;
            case '\f':
                p = put(p, "\\f");
                break;
            case 0xED:
                if (!rep->loneSurrogate || static_cast<unsigned char>(q[1]) < 0xA0) {
                    *p++ = *q;
                    break;
                }
                // The three-byte form of an unpaired surrogate is not UTF-8: shown as its
                // escape (only one-line text meets it; write() refuses such values first).
                {
                    unsigned cp = 0xD000 | ((static_cast<unsigned char>(q[1]) & 0x3F) << 6) |
                                  (static_cast<unsigned char>(q[2]) & 0x3F);
                    p = put(p, "\\u");
                    for (int shift = 12; shift >= 0; shift -= 4)
                        *p++ = hex[(cp >> shift) & 15];
                    q += 2;
                }
                break;
            default: // another control character
                p = put(p, "\\u00");
                *p++ = hex[c >> 4];
                *p++ = hex[c & 15];
                break;
            }
            ++q;
        }
        *p++ = '"';
    }

    void value(const Value &v, int depth)
    {
        using Tag = Value::Tag;
        room(kScalarRoom);
        switch (v.tag_) {
        case Tag::Null:
            p = put(p, "null");
            break;
        case Tag::Bool:
            p = v.i_ ? put(p, "true") : put(p, "false");
            break;
        case Tag::Int:
            p = std::to_chars(p, p + kScalarRoom, v.i_).ptr;
            break;
        case Tag::BigInt:
            raw(v.bigDigits());
            break;
        case Tag::Double:
            p = formatDouble(p, v.d_);
            break;
        case Tag::Raw:
            // Kept text is already in this layout when it was checked to be so at this very
            // depth; else its tokens are copied in this layout.
            if (!pretty)
                value(v.materialized(), depth);
            else if (newline == "\n" && v.rawDepth() == depth)
                raw(v.rawText());
            else
                kept(v.rawText(), depth);
            break;
        case Tag::String:
            string(v.s_);
            break;
        case Tag::Array: {
            const auto &items = v.a_->items;
            if (items.empty()) {
                p = put(p, "[]");
                break;
            }
            *p++ = '[';
            for (std::size_t i = 0; i < items.size() && ok; ++i) {
                separator(i, depth);
                value(items[i], depth + 1);
                maybeFlush();
            }
            close(depth, ']');
            break;
        }
        case Tag::Object: {
            if (v.o_->size == 0) {
                p = put(p, "{}");
                break;
            }
            *p++ = '{';
            Member *m = v.o_->items();
            for (std::uint32_t i = 0; i < v.o_->size && ok; ++i) {
                separator(i, depth);
                string(m[i].key);
                p = put(p, ": ");
                value(m[i].value, depth + 1);
                maybeFlush();
            }
            close(depth, '}');
            break;
        }
        }
    }

    // Kept text at `depth`, token by token: white space gives way to this layout, and the
    // few tokens that the reader would not give back as they stand (numbers not in their
    // shortest form, strings with escapes) are read and written as values are.
    void kept(std::string_view text, int depth)
    {
        const char *q = text.data();
        const char *const e = q + text.size();
        while (q < e) {
            switch (*q) {
            case ' ':
            case '\n':
            case '\r':
            case '\t':
                ++q;
                break;
            case '{':
            case '[': {
                const char open = *q;
                q = skipBlank(q + 1, e);
                room(2);
                *p++ = open;
                if (*q == '}' || *q == ']')
                    *p++ = *q++;
                else
                    lineAndIndent(++depth);
                break;
            }
            case '}':
            case ']':
                lineAndIndent(--depth);
                *p++ = *q++;
                break;
            case ',':
                room(1);
                *p++ = ',';
                maybeFlush();
                lineAndIndent(depth);
                ++q;
                break;
            case ':':
                room(2);
                p = put(p, ": ");
                ++q;
                break;
            case '"':
                q = keptString(q);
                break;
            default:
                q = keptScalar(q, e);
                break;
            }
        }
    }

    static const char *skipBlank(const char *q, const char *e) noexcept
    {
        while (q < e && (*q == ' ' || *q == '\n' || *q == '\r' || *q == '\t'))
            ++q;
        return q;
    }

    // A string of kept text, which the reader has found whole and well formed.
    const char *keptString(const char *q)
    {
        const char *r = q + 1;
        bool escaped = false;
        for (; *r != '"'; ++r) {
            if (*r == '\\') {
                escaped = true;
                ++r;
            }
        }
        ++r;
        if (!escaped) {
            raw(std::string_view(q, static_cast<std::size_t>(r - q)));
            return r;
        }
        if (!unescaper)
            unescaper = std::make_unique<Parser>(std::string_view(), nullptr);
        unescaper->p = q;
        unescaper->end = r;
        StrRep *rep = nullptr;
        Form ignored;
        unescaper->string(&rep, false, ignored, nullptr);
        const KeyHandle held(rep);
        string(rep);
        return r;
    }

    // A number or a word (true, NaN, -Infinity...) of kept text.
    const char *keptScalar(const char *q, const char *e)
    {
        const char *r = q;
        while (r < e && !kEndsScalar[static_cast<unsigned char>(*r)])
            ++r;
        const std::string_view token(q, static_cast<std::size_t>(r - q));
        const char lead = token.size() > 1 && token[0] == '-' ? token[1] : token[0];
        if (!isDigit(lead)) {
            raw(token);
            return r;
        }
        const NumberParts n = numberParts(token);
        if (writtenAsIs(n))
            raw(token);
        else
            value(Parser::numberValue(n), 0);
        return r;
    }

    // The bytes that end a number or a word in kept text.
    static constexpr std::array<bool, 256> kEndsScalar = [] {
        std::array<bool, 256> t{};
        for (const char c : {',', ']', '}', ':', ' ', '\n', '\r', '\t'})
            t[static_cast<unsigned char>(c)] = true;
        return t;
    }();

    // Before item i of a container opened at `depth`.
    void separator(std::size_t i, int depth)
    {
        room(2);
        if (pretty) {
            if (i > 0)
                *p++ = ',';
            lineAndIndent(depth + 1);
        } else if (i > 0) {
            p = put(p, ", ");
        }
    }

    void close(int depth, char bracket)
    {
        if (pretty)
            lineAndIndent(depth);
        room(1);
        *p++ = bracket;
    }
};

bool encodable(const Value &value) noexcept
{
    switch (value.tag_) {
    case Value::Tag::String:
        return !value.s_->loneSurrogate;
    case Value::Tag::Array:
        return std::all_of(value.a_->items.begin(), value.a_->items.end(),
                           [](const Value &v) { return encodable(v); });
    case Value::Tag::Object: {
        Member *m = value.o_->items();
        for (std::uint32_t i = 0; i < value.o_->size; ++i) {
            if (m[i].key->loneSurrogate || !encodable(m[i].value))
                return false;
        }
        return true;
    }
    default: // kept text has no escapes, so no unpaired surrogate either
        return true;
    }
}

bool write(const Value &value, std::string_view newline, const Sink &sink)
{
    if (!encodable(value))
        return false;
    Writer writer(newline, true, &sink);
    writer.value(value, 0);
    return writer.ok && (writer.used() == 0 || sink(writer.text()));
}

std::optional<std::string> write(const Value &value, std::string_view newline)
{
    std::string out;
    if (!write(value, newline, [&out](std::string_view piece) {
            out.append(piece);
            return true;
        }))
        return std::nullopt;
    return out;
}

std::string writeCompact(const Value &value)
{
    Writer writer({}, false);
    writer.value(value, 0);
    writer.buf.resize(writer.used());
    return std::move(writer.buf);
}

} // namespace json
