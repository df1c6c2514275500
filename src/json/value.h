// The JSON value: one small type for every kind, with shared, copy-on-write heap parts.
//
// Design choices, and why:
// - Member order is kept. A roadbook goes through the program and must come out with its
//   members where they were, so an object is a list of members, not a map. A member added
//   later goes to the end; replacing a member's value leaves it in its place. When the input
//   repeats a name, the last value wins and stands at the place of the first occurrence.
// - Integers are exact. A number written without fraction or exponent stays an integer of any
//   size (int64 inline, longer ones as their decimal digits), so that a 30-digit index plus a
//   shift is still exact and 5 and 5.0 are written back each in its own kind (numbers.h).
// - Values are small (16 bytes) and share their heap parts: strings, arrays and objects are
//   reference counted and copied on write, so copying a document or a million-point track is
//   cheap and a copy never changes the original. Object keys read from one file are shared
//   between the objects that repeat them (every track point repeats "lat" and "lon").
// - Strings hold UTF-8. A string read from the \u escape of an unpaired surrogate keeps its
//   three-byte form and is marked, so the writer can refuse it (writer.h).
// - An array read with its text kept (reader.h) may hold elements as slices of that text
//   until they are asked for, each in 5 bytes rather than a value (heap.h), so that a track of
//   millions of points costs little more than its text.
// - An array may show a list of pairs of doubles as objects of two number members (pairArray),
//   without making those objects: a GPX track of millions of points costs its pairs alone.
// - An array may be spliced: the ranges of other arrays one after another, held by their
//   shared parts and not copied (spliced), so that a deviation of a million-point track costs
//   no second copy of its points. It takes its own elements when it is first changed.
// - Single-threaded: reference counts are plain integers.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace json {

// The order of two numbers (numbers.h).
enum class Order : std::uint8_t;

class Value;

namespace detail {
struct StrRep;
struct ArrRep;
struct ObjRep;
struct SourceRep;
struct PairsRep;
struct NumberParts;
class Items;
// The value of a number token that splitNumber (tokens.h) has split: the reader's one rule.
Value numberValue(const NumberParts &n);
// An element kept as text packs its length and a depth into Value::meta_: the low
// kRawLengthBits bits hold the length, the others say how it is written (kept.h): the depth at
// which its text stands exactly in the writer's layout, or a mark below or above the depths
// that fit. An element of kRawLengthLimit bytes or more is read into values.
inline constexpr std::uint32_t kRawLengthBits = 24;
inline constexpr std::uint32_t kRawDepthBits = 32 - kRawLengthBits;
inline constexpr std::size_t kRawLengthLimit = std::size_t{1} << kRawLengthBits;
inline constexpr int kRawDepthLimit = (1 << kRawDepthBits) - 1;
} // namespace detail

// Nesting deeper than this is refused by the reader: deep enough for any real roadbook (far
// beyond the 512 levels that must work), shallow enough that reading, writing and freeing,
// which all recurse, stay well inside the default stack even under the sanitizers.
inline constexpr int kMaxDepth = 1000;

class Value
{
public:
    enum class Type : std::uint8_t { Null, Bool, Integer, Double, String, Array, Object };

    Value() noexcept : tag_(Tag::Null), i_(0) {}
    Value(std::nullptr_t) noexcept : Value() {}
    explicit Value(bool b) noexcept : tag_(Tag::Bool), i_(b ? 1 : 0) {}
    Value(std::int64_t i) noexcept : tag_(Tag::Int), i_(i) {}
    Value(int i) noexcept : Value(std::int64_t{i}) {}
    Value(double d) noexcept : tag_(Tag::Double), d_(d) {}
    Value(std::string_view s);
    Value(const char *s) : Value(std::string_view(s)) {}

    // An exact integer from its decimal text: an optional sign, then at least one ASCII digit
    // (leading zeros allowed). Gives none for any other text.
    static std::optional<Value> integerFromDecimal(std::string_view text);
    static Value array();
    static Value object();
    // An array whose element i is the object {firstName: pairs[i][0], secondName: pairs[i][1]}
    // of two doubles, members in that order, as if each had been made with object() and set().
    // The pairs are neither copied nor made into objects: every access and the writer read
    // them where they are, and the array keeps them alive. An element asked for with at() is
    // made then; one appended to an array of other pairs becomes an object.
    using Pair = std::array<double, 2>;
    static Value pairArray(std::shared_ptr<const std::vector<Pair>> pairs,
                           std::string_view firstName, std::string_view secondName);
    // The same on `count` pairs that `owner` keeps alive, laid out one after another from
    // `pairs` (16 bytes each: two doubles, as Pair or a struct of two doubles holds them),
    // such as the points of a GPX track in a list of their own type.
    static Value pairArray(std::shared_ptr<const void> owner, const double *pairs,
                           std::size_t count, std::string_view firstName,
                           std::string_view secondName);

    Value(const Value &other) noexcept : tag_(other.tag_), meta_(other.meta_), i_(other.i_)
    {
        if (onHeap())
            retain();
    }
    Value(Value &&other) noexcept : tag_(other.tag_), meta_(other.meta_), i_(other.i_)
    {
        other.tag_ = Tag::Null;
    }
    Value &operator=(const Value &other) noexcept;
    Value &operator=(Value &&other) noexcept;
    ~Value()
    {
        if (onHeap())
            releaseHeap();
    }

    Type type() const noexcept;
    bool isNull() const noexcept { return tag_ == Tag::Null; }
    bool isBool() const noexcept { return tag_ == Tag::Bool; }
    bool isInteger() const noexcept { return tag_ == Tag::Int || tag_ == Tag::BigInt; }
    bool isDouble() const noexcept { return tag_ == Tag::Double; }
    bool isNumber() const noexcept { return isInteger() || isDouble(); }
    bool isString() const noexcept { return tag_ == Tag::String; }
    bool isArray() const noexcept { return tag_ == Tag::Array; }
    bool isObject() const noexcept { return tag_ == Tag::Object; }

    // Every accessor is defined for every kind and index: asked of a value of another kind,
    // or past the end, it gives the empty answer of its kind (false, NaN, none, "", null, 0,
    // no member), and a change asked of a value of another kind, or past the end, changes
    // nothing. So a caller checks the one thing it needs, never the kind first.

    // The boolean's value; false for anything else.
    bool asBool() const noexcept { return tag_ == Tag::Bool && i_ != 0; }
    // The number's value, an integer converted to the nearest double; NaN for anything else.
    double asDouble() const noexcept { return tag_ == Tag::Double ? d_ : integerToDouble(); }
    // The integer's value when it is an integer that fits in 64 bits.
    std::optional<std::int64_t> asInt64() const noexcept;
    // The string's text; empty for anything else.
    std::string_view asString() const noexcept;

    // Arrays and objects: the number of elements or members (0 for anything else).
    std::size_t size() const noexcept;

    // Arrays. An element is given by value: null past the end or when this is no array.
    // Elements read in the writer's layout are kept as their text until they are asked for;
    // an element read keeps its value only in a short array part no other copy shares (a
    // long one, a track, reads it again each time).
    Value at(std::size_t i) const;
    // The type of element i, as at(i).type() gives it, without reading an element kept as its
    // text: such an element is a container, told by its first byte. Null past the end or when
    // this is no array.
    Type typeAt(std::size_t i) const noexcept;
    // The number member `key` of element i, as asDouble gives it; none when the element is no
    // object or its member is missing or no number. An element kept as its text is looked
    // into without being read into values, so a walk over a track costs no more than its text.
    std::optional<double> numberAt(std::size_t i, std::string_view key) const;
    void push_back(Value v);
    void reserve(std::size_t n);
    // Appends the elements [from, to) of another array, keeping their text where they have one;
    // the range is cut at the end of that array.
    void append(const Value &array, std::size_t from, std::size_t to);
    // The elements [from, to) of an array, the range cut at the end of that array.
    struct Range {
        const Value &array;
        std::size_t from;
        std::size_t to;
    };
    // The ranges' elements one after another, as an empty array given append() of each range
    // would hold them, in time and memory of the number of ranges: the elements are not
    // copied, the new array shares the arrays they stand in as a copy does, and it takes its
    // own elements once, when it is first changed. A range of no array adds nothing.
    static Value spliced(std::span<const Range> ranges);
    static Value spliced(std::initializer_list<Range> ranges)
    {
        return spliced(std::span<const Range>(ranges.begin(), ranges.size()));
    }

    // Objects. find gives null when there is no such member or this is no object; keyAt gives
    // "" and valueAt a null value past the last member or when this is no object.
    const Value *find(std::string_view key) const noexcept;
    std::string_view keyAt(std::size_t i) const noexcept;
    const Value &valueAt(std::size_t i) const noexcept;
    // Replaces the value of an existing member in its place, or appends a new member.
    void set(std::string_view key, Value v);
    // Replaces the value of member i.
    void setValueAt(std::size_t i, Value v);

    // Same kind and same value all the way down; doubles compare bit for bit, so NaN is
    // identical to NaN and -0.0 is not identical to 0.0. For checks of round trips.
    friend bool identical(const Value &a, const Value &b) noexcept;

private:
    friend struct Parser;
    friend Value detail::numberValue(const detail::NumberParts &n);
    friend struct Writer;
    friend class detail::Items;
    friend bool encodable(const Value &value) noexcept;
    friend bool identicalArrays(const detail::ArrRep &a, const detail::ArrRep &b) noexcept;
    friend Order compareNumbers(const Value &a, const Value &b);
    friend std::optional<Value> addInteger(const Value &integer, std::int64_t delta);

    // The kinds from BigInt on keep their data in a shared, reference-counted heap part. Raw
    // is an array element kept as its text: `p_` points into the text that the array holds a
    // reference to, `meta_` has its length and the depth it is written as it stands at. It never
    // leaves its array: at() reads it into an ordinary value. Pair is an array element that
    // shows one pair of a pair array: `p_` points at its two doubles, which the array's
    // PairsRep keeps alive with the names of their members. It never leaves its array either.
    enum class Tag : std::uint8_t {
        Null,
        Bool,
        Int,
        Double,
        Raw,
        Pair,
        BigInt,
        String,
        Array,
        Object
    };
    // Inline: the reader makes one for each element of a track.
    static Value raw(const char *text, std::size_t length, int depth) noexcept
    {
        Value v;
        v.tag_ = Tag::Raw;
        v.p_ = const_cast<char *>(text);
        v.meta_ = static_cast<std::uint32_t>(length) |
                  (static_cast<std::uint32_t>(depth) << detail::kRawLengthBits);
        return v;
    }
    std::string_view rawText() const noexcept
    {
        return {static_cast<const char *>(p_), meta_ & (detail::kRawLengthLimit - 1)};
    }
    int rawDepth() const noexcept { return static_cast<int>(meta_ >> detail::kRawLengthBits); }
    const double *pair() const noexcept { return static_cast<const double *>(p_); }
    // The ordinary value of an element of the array `in`, whatever its tag.
    Value materialized(const detail::ArrRep &in) const;
    bool onHeap() const noexcept { return tag_ >= Tag::BigInt; }

    explicit Value(Tag tag, void *rep) noexcept : tag_(tag), p_(rep) {}
    static Value fromDigits(bool negative, std::string_view magnitude);
    double integerToDouble() const noexcept;     // NaN when not an integer
    std::string integerDigits() const;           // "-123…" of an integer of either form
    std::string_view bigDigits() const noexcept; // "-123…" of a BigInt
    void retain() noexcept;
    void releaseHeap() noexcept;
    void release() noexcept
    {
        if (onHeap())
            releaseHeap();
        tag_ = Tag::Null;
    }
    detail::ArrRep *mutableArray();
    // Appends the elements [from, end) of the flat array `in` to the flat array `rep`.
    static void appendFlat(detail::ArrRep &rep, const detail::ArrRep &in, std::size_t from,
                           std::size_t end);
    detail::ObjRep *&mutableObject();

    Tag tag_;
    std::uint32_t meta_ = 0;
    static_assert(sizeof(meta_) * 8 == detail::kRawLengthBits + detail::kRawDepthBits);
    union {
        std::int64_t i_;
        double d_;
        void *p_;
        detail::StrRep *s_;
        detail::ArrRep *a_;
        detail::ObjRep *o_;
    };
};

} // namespace json
