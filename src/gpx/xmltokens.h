// The token rules of the scanner's subset of XML, on bytes held in memory: names, attribute
// values, references, comments, instructions, CDATA sections, character data and the XML
// declaration. Each rule reads one token at a cursor and moves it past; false when the bytes
// there are no such token of the subset, or the token goes on past the bytes held (the
// scanner then reads on, or gives the file to the full parser).
//
// The rules know nothing of the file around the bytes, nor of elements and namespaces.
#pragma once

#include "gpx/blocks.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace gpx::xml {

constexpr bool isSpace(char c) noexcept
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// ASCII name characters: 1 for those that may start a name, 2 for those that may only follow.
inline constexpr std::array<unsigned char, 256> kNameChar = [] {
    std::array<unsigned char, 256> t{};
    for (int c = 'A'; c <= 'Z'; ++c)
        t[static_cast<std::size_t>(c)] = t[static_cast<std::size_t>(c - 'A' + 'a')] = 1;
    t['_'] = 1;
    for (int c = '0'; c <= '9'; ++c)
        t[static_cast<std::size_t>(c)] = 2;
    t['.'] = t['-'] = 2;
    return t;
}();

constexpr bool nameStart(char c) noexcept
{
    return kNameChar[static_cast<unsigned char>(c)] == 1;
}

constexpr bool nameChar(char c) noexcept
{
    return kNameChar[static_cast<unsigned char>(c)] != 0;
}

// Whether a name may end before byte `c`: not when the name goes on, in ASCII or beyond it
// (names beyond ASCII are the full parser's), nor at a second colon.
constexpr bool endsName(char c) noexcept
{
    return !nameChar(c) && c != ':' && static_cast<unsigned char>(c) < 0x80;
}

// Whether the n bytes at a and at b are the same, a word at a time: names and prefixes are
// short, and a library call would cost more than the compare. Words that overlap cover the
// last bytes, so nothing is read beyond either run.
inline bool sameBytes(const char *a, const char *b, std::size_t n) noexcept
{
    auto word = [](const char *q, auto w) {
        std::memcpy(&w, q, sizeof w);
        return w;
    };
    if (n >= 8) {
        for (std::size_t i = 0; i + 8 <= n; i += 8) {
            if (word(a + i, std::uint64_t{}) != word(b + i, std::uint64_t{}))
                return false;
        }
        return word(a + n - 8, std::uint64_t{}) == word(b + n - 8, std::uint64_t{});
    }
    if (n >= 4)
        return word(a, std::uint32_t{}) == word(b, std::uint32_t{}) &&
               word(a + n - 4, std::uint32_t{}) == word(b + n - 4, std::uint32_t{});
    if (n >= 2)
        return word(a, std::uint16_t{}) == word(b, std::uint16_t{}) &&
               word(a + n - 2, std::uint16_t{}) == word(b + n - 2, std::uint16_t{});
    return n == 0 || *a == *b;
}

// Equality of two short texts such as names and prefixes.
inline bool same(std::string_view a, std::string_view b) noexcept
{
    return a.size() == b.size() && sameBytes(a.data(), b.data(), a.size());
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) noexcept;

struct Attribute {
    std::string_view qname;
    std::string_view value;
    std::size_t colon; // npos when unprefixed
    bool spaced;       // tabs or line ends, which normalisation turns into spaces
    bool referenced;   // references, which normalisation replaces
};

// Whether an attribute declares a namespace: `xmlns` or `xmlns:prefix`.
inline bool isXmlns(std::string_view qname, std::size_t colon) noexcept
{
    return qname[0] == 'x' &&
           (colon == 5 || (colon == std::string_view::npos && qname.size() == 5)) &&
           qname.substr(0, 5) == "xmlns";
}

// A place in held bytes, up to `end`, and how the bytes are encoded.
struct Cursor {
    const char *p = nullptr;
    const char *end = nullptr;
    bool latin1 = false; // ISO-8859-1: every byte is one character; else UTF-8

    bool startsWith(std::string_view s) const noexcept
    {
        return static_cast<std::size_t>(end - p) >= s.size() &&
               std::memcmp(p, s.data(), s.size()) == 0;
    }

    // Moves past white space; whether there was any.
    bool skipSpace() noexcept
    {
        const char *from = p;
        while (p < end && isSpace(*p))
            ++p;
        return p != from;
    }

    // One character of content at p that is not markup: a legal XML character in the text's
    // encoding.
    bool character() noexcept;
    // Content up to `terminator`, which is consumed.
    bool until(std::string_view terminator) noexcept;
    // An ASCII name, with at most one colon between two non-empty parts; `colon` is its
    // place, npos when there is none.
    bool name(std::string_view &out, std::size_t &colon) noexcept;
    // A quoted attribute value: `out` is its raw text.
    bool quoted(std::string_view &out, bool &spaced, bool &referenced) noexcept;
    // Whether the name at the cursor is `known`, a name that name() took before: its bytes,
    // in one compare, then a byte that ends a name. Moves past it when so.
    bool nameIs(std::string_view known) noexcept
    {
        const std::size_t n = known.size();
        if (static_cast<std::size_t>(end - p) <= n || !sameBytes(p, known.data(), n) ||
            !endsName(p[n]))
            return false;
        p += n;
        return true;
    }
    // name = "value", with white space allowed around the equals sign.
    bool attribute(Attribute &a) noexcept;
    // The same after a name already taken: the equals sign and the value.
    bool attributeValue(Attribute &a) noexcept;
    // The predefined entities and character references; any other entity is the full
    // parser's to judge.
    bool reference() noexcept;
    // At "<!--", "<?" and "<![CDATA[": the comment, instruction or section, to its end.
    bool comment() noexcept;
    bool instruction() noexcept;
    bool cdata() noexcept;
    // Character data up to the next markup. Where the file goes on past the bytes held
    // (`goesOn`), the run stops short of the last bytes held, which may begin a "]]>" that
    // goes on after them, and `split` tells that it did.
    bool text(bool goesOn, bool &split) noexcept;
    // <?xml version="1.0" encoding="UTF-8" standalone="yes"?>, at the very start, which sets
    // `latin1`. The text is UTF-8 unless it declares ISO-8859-1 without a byte-order mark;
    // with the mark, the mark wins and the full parser reads the text as UTF-8.
    bool declaration(bool bom) noexcept;

private:
    std::size_t utf8Length(unsigned c) const noexcept;
    bool pseudoAttribute(std::string_view expected, std::string_view &value) noexcept;
};

} // namespace gpx::xml
