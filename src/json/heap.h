// The heap parts of values, shared by the value, the reader and the writer; not for callers.
//
// Strings, the digits of big integers, arrays and objects live in reference-counted blocks
// that values point to. Reference counts are plain integers: the layer is single-threaded.
// Strings are immutable; arrays and objects are copied before a change when shared. An object
// is one block (header, then members), which keeps a small track point to one allocation.
#pragma once

#include "value.h"

#include <cstring>
#include <string>
#include <string_view>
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

inline StrRep *newStr(std::string_view s, bool loneSurrogate)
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
    for (std::uint32_t i = 0; i < rep->size; ++i) {
        unref(m[i].key);
        m[i].~Member();
    }
    ::operator delete(rep);
}

inline bool sameKey(StrRep *a, std::string_view b) noexcept
{
    return a->size == b.size() &&
           (b.empty() || (a->data()[0] == b[0] && std::memcmp(a->data(), b.data(), b.size()) == 0));
}

} // namespace json::detail
