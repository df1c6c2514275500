// The heap parts of values, shared by the value, the reader and the writer; not for callers.
//
// Strings, the digits of big integers, arrays and objects live in reference-counted blocks
// that values point to. Reference counts are plain integers: the layer is single-threaded.
// Strings are immutable; arrays and objects are copied before a change when shared. An object
// is one block (header, then members), which keeps a small track point to one allocation.
#pragma once

#include "json/reader.h"
#include "json/value.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace json::detail {

// Heap parts share one reference-count field at their start. Strings (and the digits of big
// integers) are immutable; arrays and objects are copied before a change when shared.
struct StrRep {
    std::uint32_t refs;
    std::uint32_t size;
    bool loneSurrogate; // holds the three-byte form of an unpaired surrogate
    char *data() noexcept { return reinterpret_cast<char *>(this + 1); }
    std::string_view view() noexcept { return {data(), size}; }
};

// The longest string: its size is kept in 32 bits.
inline constexpr std::size_t kMaxStringSize = std::numeric_limits<decltype(StrRep::size)>::max();

// The text of a document whose arrays keep some elements as text, and what keeps it alive:
// the bytes of a file as they were read, never copied. Where the text is live (reader.h), its
// bytes are made present before they are read.
struct SourceRep {
    std::uint32_t refs;
    std::shared_ptr<const void> owner;
    std::string_view text;
    LiveText *live = nullptr;

    // Makes the bytes of `part`, a slice of the text, present; false when they could not be
    // had as they were read, and then they must not be looked at.
    bool have(std::string_view part) const noexcept
    {
        if (!live)
            return true;
        const auto from = static_cast<std::size_t>(part.data() - text.data());
        return live->ensure(from, from + part.size());
    }
    // Lets go of the bytes of the text from `from` to `to`, when it is live.
    void letGo(const char *from, const char *to) const noexcept
    {
        if (live && from < to)
            live->release(static_cast<std::size_t>(from - text.data()),
                          static_cast<std::size_t>(to - text.data()));
    }
};

inline StrRep *newStr(std::string_view s, bool loneSurrogate)
{
    if (s.size() > kMaxStringSize)
        throw std::length_error("JSON string too long");
    auto *rep = static_cast<StrRep *>(::operator new(sizeof(StrRep) + s.size() + 1));
    rep->refs = 1;
    rep->size = static_cast<std::uint32_t>(s.size());
    rep->loneSurrogate = loneSurrogate;
    if (!s.empty())
        std::memcpy(rep->data(), s.data(), s.size());
    rep->data()[s.size()] = '\0';
    return rep;
}

inline StrRep *retain(StrRep *rep) noexcept
{
    ++rep->refs;
    return rep;
}

inline void unref(StrRep *rep) noexcept
{
    if (--rep->refs == 0)
        ::operator delete(rep);
}

// An object key: owns one reference to its string and gives it back when it goes. Copies
// share the string; a moved-from key holds none.
class KeyRef
{
public:
    KeyRef() noexcept = default;
    explicit KeyRef(StrRep *adopted) noexcept : rep_(adopted) {} // takes over one reference
    KeyRef(const KeyRef &other) noexcept : rep_(other.rep_ ? retain(other.rep_) : nullptr) {}
    KeyRef(KeyRef &&other) noexcept : rep_(std::exchange(other.rep_, nullptr)) {}
    KeyRef &operator=(KeyRef other) noexcept
    {
        std::swap(rep_, other.rep_);
        return *this;
    }
    ~KeyRef()
    {
        if (rep_)
            unref(rep_);
    }

    explicit operator bool() const noexcept { return rep_ != nullptr; }
    StrRep *get() const noexcept { return rep_; }
    StrRep *operator->() const noexcept { return rep_; }
    std::string_view view() const noexcept { return rep_->view(); }

private:
    StrRep *rep_ = nullptr;
};

// A list of pairs of doubles that an array shows as objects of two number members: what keeps
// the pairs alive, never copied, and the names of the two members.
struct PairsRep {
    std::uint32_t refs;
    std::shared_ptr<const void> owner;
    KeyRef names[2];
};

// The elements of an array. Ordinary, they are values one after another. Compact, as the
// reader keeps the elements of its arrays, an element kept as text costs 5 bytes rather than a
// value's 16: the length and depth that its value packs (Value::meta_, never 0: kept text is
// never empty), and the bytes between the end of the kept element before it and its start.
// Every kSpan-th index has a checkpoint, where the kept elements before it end, so that an
// element's text is found by adding up at most kSpan lengths and gaps (and none at all for the
// next element of the last one asked for). Any other element, or one that stands before the
// last one's end or more than 255 bytes after it, goes to a list of its own (meta 0).
// Either way element i is given as the value it is; a kept one is made anew, at no cost.
class Items
{
public:
    enum class Form : std::uint8_t { Ordinary, Compact };

    Items() = default;
    explicit Items(Form form) noexcept : compact_(form == Form::Compact) {}
    explicit Items(std::vector<Value> values) noexcept : values_(std::move(values)) {}

    bool compact() const noexcept { return compact_; }
    std::size_t size() const noexcept { return compact_ ? metas_.size() : values_.size(); }

    Value operator[](std::size_t i) const noexcept
    {
        if (!compact_)
            return values_[i];
        const std::uint32_t meta = metas_[i];
        if (meta == 0)
            return others_[static_cast<std::size_t>(
                std::lower_bound(otherAt_.begin(), otherAt_.end(), i) - otherAt_.begin())];
        const std::uintptr_t start = endBefore(i) + gaps_[i];
        seen_ = i + 1;
        seenEnd_ = start + (meta & kLengthMask);
        Value v;
        v.tag_ = Value::Tag::Raw;
        v.meta_ = meta;
        v.p_ = reinterpret_cast<void *>(start);
        return v;
    }

    void push_back(Value v)
    {
        if (!compact_) {
            values_.push_back(std::move(v));
            return;
        }
        if (metas_.size() % kSpan == 0)
            checkpoints_.push_back(end_);
        if (v.tag_ == Value::Tag::Raw) {
            const auto at = reinterpret_cast<std::uintptr_t>(v.p_);
            if (!hasEnd_) { // the first kept element: the ones before it add nothing
                end_ = at;
                checkpoints_.back() = at;
                hasEnd_ = true;
            }
            if (at >= end_ && at - end_ <= std::numeric_limits<std::uint8_t>::max()) {
                gaps_.push_back(static_cast<std::uint8_t>(at - end_));
                metas_.push_back(v.meta_);
                end_ = at + (v.meta_ & kLengthMask);
                return;
            }
        }
        otherAt_.push_back(metas_.size());
        others_.push_back(std::move(v));
        gaps_.push_back(0);
        metas_.push_back(0);
    }

    void reserve(std::size_t n)
    {
        if (!compact_) {
            values_.reserve(n);
            return;
        }
        metas_.reserve(n);
        gaps_.reserve(n);
        checkpoints_.reserve(n / kSpan + 1);
    }

    // Keeps only the first n elements (n at most size()).
    void truncate(std::size_t n)
    {
        if (!compact_) {
            values_.resize(n);
            return;
        }
        while (!otherAt_.empty() && otherAt_.back() >= n) {
            otherAt_.pop_back();
            others_.pop_back();
        }
        if (n > 0)
            end_ = metas_[n - 1] == 0
                       ? endBefore(n - 1)
                       : endBefore(n - 1) + gaps_[n - 1] + (metas_[n - 1] & kLengthMask);
        hasEnd_ = n > others_.size();
        metas_.resize(n);
        gaps_.resize(n);
        checkpoints_.resize((n + kSpan - 1) / kSpan);
        seen_ = 0;
    }

    // Keeps the value read from the text of element i in its place, where that costs no more
    // memory: in an ordinary list. A compact one reads it again each time it is asked for.
    void keepRead(std::size_t i, const Value &read)
    {
        if (!compact_)
            values_[i] = read;
    }

private:
    static constexpr std::size_t kSpan = 64;
    static constexpr std::uint32_t kLengthMask = (std::uint32_t{1} << kRawLengthBits) - 1;

    // Where the kept elements before element i end: from the last one asked for when it is
    // in i's span and not past it, else from i's checkpoint.
    std::uintptr_t endBefore(std::size_t i) const noexcept
    {
        std::size_t j = i - i % kSpan;
        std::uintptr_t end = checkpoints_[i / kSpan];
        if (seen_ > j && seen_ <= i) {
            j = seen_;
            end = seenEnd_;
        }
        for (; j < i; ++j) {
            if (metas_[j] != 0)
                end += gaps_[j] + (metas_[j] & kLengthMask);
        }
        return end;
    }

    bool compact_ = false;
    std::vector<Value> values_;        // ordinary
    std::vector<std::uint32_t> metas_; // compact, with what follows
    std::vector<std::uint8_t> gaps_;
    std::vector<std::uintptr_t> checkpoints_;
    std::vector<std::size_t> otherAt_; // the indices of the other elements, in order
    std::vector<Value> others_;
    std::uintptr_t end_ = 0;             // where the last kept element ends
    bool hasEnd_ = false;                // there is one
    mutable std::size_t seen_ = 0;       // the element after the last one asked for (0: none)
    mutable std::uintptr_t seenEnd_ = 0; // where the kept elements before it end
};

struct ArrRep;

// A piece of a spliced array: the elements [from, to) of a flat array (one that holds its own
// items), which the piece keeps a reference to, standing from `start` on in the splice.
struct Piece {
    ArrRep *array;
    std::size_t from;
    std::size_t to;
    std::size_t start;
};

// An array is flat, its elements in `items`, or spliced: `items` empty, and its elements the
// pieces' ranges one after another, so that a track made of ranges of other tracks costs no
// copy of their elements. A spliced array becomes flat before any change.
struct ArrRep {
    std::uint32_t refs = 1;
    Items items;
    SourceRep *source = nullptr;          // holds the text of the Raw items, when there are any
    PairsRep *pairs = nullptr;            // holds the pairs of the Pair items, when there are any
    std::vector<Piece> *pieces = nullptr; // a spliced array's pieces, none empty, in order
    // No element holds a string or a member name with an unpaired surrogate: known from
    // reading it (or from what it holds, for pairs), so that the writer need not look. False
    // from the first change on.
    bool loneFree = false;

    ArrRep() = default;
    ArrRep(Items values, SourceRep *text, PairsRep *pairList)
        : items(std::move(values)), source(text), pairs(pairList)
    {
        if (source)
            ++source->refs;
        if (pairs)
            ++pairs->refs;
    }
    ArrRep(const ArrRep &) = delete;
    ArrRep &operator=(const ArrRep &) = delete;
    ~ArrRep()
    {
        if (source && --source->refs == 0)
            delete source;
        if (pairs && --pairs->refs == 0)
            delete pairs;
        if (pieces) {
            for (const Piece &piece : *pieces) {
                if (--piece.array->refs == 0)
                    delete piece.array;
            }
            delete pieces;
        }
    }

    std::size_t size() const noexcept
    {
        if (!pieces)
            return items.size();
        const Piece &last = pieces->back();
        return last.start + (last.to - last.from);
    }

    // Whether no element, of this array or of its pieces, holds an unpaired surrogate, as far as
    // their making tells; false when that is not known.
    bool knownLoneFree() const noexcept
    {
        if (!pieces)
            return loneFree;
        return std::all_of(pieces->begin(), pieces->end(),
                           [](const Piece &piece) { return piece.array->loneFree; });
    }

    // The flat array that holds element i (below size()), and the element's index there.
    std::pair<ArrRep *, std::size_t> locate(std::size_t i) const noexcept
    {
        if (!pieces)
            return {const_cast<ArrRep *>(this), i};
        auto after = std::upper_bound(pieces->begin(), pieces->end(), i,
                                      [](std::size_t at, const Piece &p) { return at < p.start; });
        const Piece &piece = *(after - 1);
        return {piece.array, piece.from + (i - piece.start)};
    }

    // Calls f(element, flat array that holds it) for each element in order while f gives true;
    // gives whether it went to the end.
    template <class F> bool all(F f) const
    {
        if (!pieces)
            return allOf(*this, 0, items.size(), f);
        for (const Piece &piece : *pieces) {
            if (!allOf(*piece.array, piece.from, piece.to, f))
                return false;
        }
        return true;
    }

private:
    template <class F> static bool allOf(const ArrRep &flat, std::size_t from, std::size_t to, F &f)
    {
        for (std::size_t i = from; i < to; ++i) {
            if (!f(flat.items[i], flat))
                return false;
        }
        return true;
    }
};

// Calls f(flat array, from, to) for each range of a flat array that stands in the elements
// [from, to) of `array`, in order: the one range itself when `array` is flat.
template <class F> void eachFlatRange(const ArrRep &array, std::size_t from, std::size_t to, F &&f)
{
    if (from >= to)
        return;
    if (!array.pieces) {
        f(array, from, to);
        return;
    }
    for (const Piece &piece : *array.pieces) {
        const std::size_t end = piece.start + (piece.to - piece.from);
        if (end > from && piece.start < to)
            f(*piece.array, piece.from + (std::max(from, piece.start) - piece.start),
              piece.from + (std::min(to, end) - piece.start));
    }
}

struct Member {
    KeyRef key;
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

// The largest object: its size is kept in 32 bits.
inline constexpr std::size_t kMaxMembers = std::numeric_limits<decltype(ObjRep::size)>::max();

inline ObjRep *newObj(std::uint32_t cap)
{
    auto *rep = static_cast<ObjRep *>(::operator new(sizeof(ObjRep) + cap * sizeof(Member)));
    rep->refs = 1;
    rep->size = 0;
    rep->cap = cap;
    return rep;
}

inline void destroyObj(ObjRep *rep) noexcept
{
    Member *m = rep->items();
    for (std::uint32_t i = 0; i < rep->size; ++i)
        m[i].~Member();
    ::operator delete(rep);
}

inline bool sameKey(StrRep *a, std::string_view b) noexcept
{
    return a->size == b.size() &&
           (b.empty() || (a->data()[0] == b[0] && std::memcmp(a->data(), b.data(), b.size()) == 0));
}

} // namespace json::detail
