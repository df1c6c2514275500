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
// reader keeps the elements of its arrays, an element kept as text costs 8 bytes rather than a
// value's 16: a slot with the low 32 bits of where its text starts, counted from the first
// such element's, and the length and depth that its value packs (Value::meta_, never 0: kept
// text is never empty). The upper bits of the offsets are found from the indices at which
// they step up, a short list. Any other element, or one whose text stands before the last
// one's, goes to a list of its own, in order, and its slot (meta 0) holds its index there.
// Either way element i is given as the value it is; a kept one is made anew, at no cost.
class Items
{
public:
    enum class Form : std::uint8_t { Ordinary, Compact };

    Items() = default;
    explicit Items(Form form) noexcept : compact_(form == Form::Compact) {}
    explicit Items(std::vector<Value> values) noexcept : values_(std::move(values)) {}

    bool compact() const noexcept { return compact_; }
    std::size_t size() const noexcept { return compact_ ? slots_.size() : values_.size(); }

    Value operator[](std::size_t i) const noexcept
    {
        if (!compact_)
            return values_[i];
        const Slot slot = slots_[i];
        if (slot.meta == 0)
            return others_[slot.low];
        Value v;
        v.tag_ = Value::Tag::Raw;
        v.meta_ = slot.meta;
        v.p_ = reinterpret_cast<void *>(base_ + (highAt(i) << 32 | slot.low));
        return v;
    }

    void push_back(Value v)
    {
        if (!compact_) {
            values_.push_back(std::move(v));
            return;
        }
        if (v.tag_ == Value::Tag::Raw) {
            const auto at = reinterpret_cast<std::uintptr_t>(v.p_);
            if (!hasBase_) {
                base_ = at;
                last_ = 0;
                hasBase_ = true;
            }
            if (at >= base_ && at - base_ >= last_) {
                last_ = at - base_;
                while (steps_.size() < (last_ >> 32))
                    steps_.push_back(slots_.size());
                slots_.push_back({static_cast<std::uint32_t>(last_), v.meta_});
                return;
            }
        }
        if (others_.size() > std::numeric_limits<std::uint32_t>::max())
            throw std::length_error("JSON array too long");
        slots_.push_back({static_cast<std::uint32_t>(others_.size()), 0});
        others_.push_back(std::move(v));
    }

    void reserve(std::size_t n)
    {
        if (compact_)
            slots_.reserve(n);
        else
            values_.reserve(n);
    }

    // Keeps only the first n elements (n at most size()).
    void truncate(std::size_t n)
    {
        if (!compact_) {
            values_.resize(n);
            return;
        }
        std::size_t others = 0;
        for (std::size_t i = n; i < slots_.size(); ++i)
            others += slots_[i].meta == 0 ? 1 : 0;
        others_.resize(others_.size() - others);
        slots_.resize(n);
        while (!steps_.empty() && steps_.back() >= n)
            steps_.pop_back();
        if (n == 0)
            hasBase_ = false;
    }

    // Keeps the value read from the text of element i in its place, where that costs no more
    // memory: in an ordinary list. A compact one reads it again each time it is asked for.
    void keepRead(std::size_t i, const Value &read)
    {
        if (!compact_)
            values_[i] = read;
    }

private:
    struct Slot {
        std::uint32_t low;
        std::uint32_t meta;
    };

    std::uintptr_t highAt(std::size_t i) const noexcept
    {
        if (steps_.empty())
            return 0;
        return static_cast<std::uintptr_t>(std::upper_bound(steps_.begin(), steps_.end(), i) -
                                           steps_.begin());
    }

    bool compact_ = false;
    std::vector<Value> values_; // ordinary
    std::vector<Slot> slots_;   // compact, with what follows
    std::vector<Value> others_;
    std::vector<std::size_t> steps_; // where the offsets' upper bits step up by one, in order
    std::uintptr_t base_ = 0;
    std::uintptr_t last_ = 0; // the offset of the last element kept in a slot
    bool hasBase_ = false;
};
static_assert(sizeof(void *) == 8, "a compact slot keeps the low half of a 64-bit offset");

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
