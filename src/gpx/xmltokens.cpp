#include "gpx/xmltokens.h"

#include "text/decimal.h"
#include "text/utf8.h"

#include <bit>
#include <cstdint>
#include <cstring>

namespace gpx::xml {

namespace {

bool legalCodePoint(unsigned long cp) noexcept
{
    return cp == 0x9 || cp == 0xA || cp == 0xD || (cp >= 0x20 && cp <= 0xD7FF) ||
           (cp >= 0xE000 && cp <= 0xFFFD) || (cp >= 0x10000 && cp <= 0x10FFFF);
}

// Where runs stop to be judged: in text at markup, references and the "]]>" that text may
// not hold; in attribute values also at the quotes, and at the white space that
// normalisation changes; in comments, instructions and CDATA sections where their end may
// stand. Control characters and bytes from 0x80 up stop every run.
constexpr blocks::Stops kTextStops("<&]", false);
constexpr blocks::Stops kValueStops("<&\"'", true);
constexpr blocks::Stops kCommentStops("-", false);

} // namespace

bool equalsIgnoringCase(std::string_view a, std::string_view b) noexcept
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z')
            x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = static_cast<char>(y - 'A' + 'a');
        if (x != y)
            return false;
    }
    return true;
}

bool Cursor::character() noexcept
{
    const auto c = static_cast<unsigned char>(*p);
    if (c < 0x80) {
        if (c < 0x20 && c != '\t' && c != '\n' && c != '\r')
            return false;
        ++p;
        return true;
    }
    if (latin1) { // U+0080 to U+00FF, all of them XML characters
        ++p;
        return true;
    }
    const std::size_t len = utf8Length(c);
    p += len;
    return len != 0;
}

// The length of the UTF-8 sequence of an XML character that starts with byte `c` (from 0x80
// up) at p, or 0 when the bytes there are not one: U+FFFE and U+FFFF are no XML characters.
std::size_t Cursor::utf8Length(unsigned c) const noexcept
{
    const std::string_view rest(p, static_cast<std::size_t>(end - p));
    const std::size_t len = text::utf8SequenceLength(rest, 0);
    if (c == 0xEF && len == 3 && static_cast<unsigned char>(p[1]) == 0xBF &&
        static_cast<unsigned char>(p[2]) >= 0xBE)
        return 0;
    return len;
}

bool Cursor::until(std::string_view terminator) noexcept
{
    const blocks::Stops stops(terminator.substr(0, 1), false);
    for (;;) {
        p = blocks::find(p, end, stops);
        if (p == end)
            break;
        if (*p == terminator[0] && startsWith(terminator)) {
            p += terminator.size();
            return true;
        }
        if (!character())
            return false;
    }
    return false;
}

bool Cursor::name(std::string_view &out, std::size_t &colon) noexcept
{
    const char *from = p;
    colon = std::string_view::npos;
    for (int part = 0; part < 2; ++part) {
        if (p == end || !nameStart(*p))
            return false;
        while (p < end && nameChar(*p))
            ++p;
        if (p == end || *p != ':')
            break;
        if (part == 1)
            return false;
        colon = static_cast<std::size_t>(p - from);
        ++p;
    }
    // A name that goes on in non-ASCII characters is for the full parser.
    if (p < end && !endsName(*p))
        return false;
    out = std::string_view(from, static_cast<std::size_t>(p - from));
    return true;
}

// Tabs and line ends in a value become spaces when it is normalised, and references are
// replaced; when neither occurs, the raw text is the value itself.
bool Cursor::quoted(std::string_view &out, bool &spaced, bool &referenced) noexcept
{
    if (p == end || (*p != '"' && *p != '\''))
        return false;
    const char quote = *p++;
    const char *from = p;
    spaced = referenced = false;
    for (;;) {
        p = blocks::find(p, end, kValueStops);
        if (p == end || *p == quote)
            break;
        const char c = *p;
        if (c == '"' || c == '\'') { // the other quote
            ++p;
        } else if (c == '\t' || c == '\n' || c == '\r') {
            ++p;
            spaced = true;
        } else if (c == '&') {
            if (!reference())
                return false;
            referenced = true;
        } else if (static_cast<unsigned char>(c) < 0x80 || !character()) {
            return false; // markup and control characters: the full parser's
        }
    }
    if (p == end)
        return false;
    out = std::string_view(from, static_cast<std::size_t>(p - from));
    ++p;
    return true;
}

bool Cursor::attribute(Attribute &a) noexcept
{
    return name(a.qname, a.colon) && attributeValue(a);
}

bool Cursor::attributeValue(Attribute &a) noexcept
{
    skipSpace();
    if (p == end || *p != '=')
        return false;
    ++p;
    skipSpace();
    return quoted(a.value, a.spaced, a.referenced);
}

bool Cursor::pseudoAttribute(std::string_view expected, std::string_view &value) noexcept
{
    Attribute a{};
    if (!attribute(a) || a.qname != expected)
        return false;
    value = a.value;
    return true;
}

bool Cursor::declaration(bool bom) noexcept
{
    p += 5;
    skipSpace();
    std::string_view value;
    if (!pseudoAttribute("version", value) || value != "1.0")
        return false;
    bool space = skipSpace();
    if (space && startsWith("encoding")) {
        if (!pseudoAttribute("encoding", value))
            return false;
        latin1 = !bom && equalsIgnoringCase(value, "ISO-8859-1");
        if (!latin1 && !equalsIgnoringCase(value, "UTF-8"))
            return false;
        space = skipSpace();
    }
    if (space && startsWith("standalone")) {
        if (!pseudoAttribute("standalone", value) || (value != "yes" && value != "no"))
            return false;
        skipSpace();
    }
    if (!startsWith("?>"))
        return false;
    p += 2;
    return true;
}

bool Cursor::comment() noexcept
{
    p += 4;
    for (;;) {
        p = blocks::find(p, end, kCommentStops);
        if (p == end)
            break;
        if (*p == '-' && startsWith("--"))
            return startsWith("-->") && (p += 3, true);
        if (!character())
            return false;
    }
    return false;
}

bool Cursor::instruction() noexcept
{
    p += 2;
    std::string_view target;
    std::size_t colon = 0;
    if (!name(target, colon) || equalsIgnoringCase(target, "xml") ||
        colon != std::string_view::npos)
        return false;
    if (startsWith("?>")) {
        p += 2;
        return true;
    }
    return skipSpace() && until("?>");
}

bool Cursor::cdata() noexcept
{
    p += 9;
    return until("]]>");
}

bool Cursor::text(bool goesOn, bool &split) noexcept
{
    const char *stop = goesOn ? end - 2 : end;
    // Most text between tags is the white space of their indentation, a few bytes that
    // stop no run: they are passed before the search, which is not needed when the next tag
    // follows them.
    // A line end, then the spaces of the indentation eight at a time, then any other.
    if (p < stop && *p == '\r')
        ++p;
    if (p < stop && *p == '\n')
        ++p;
    for (std::uint64_t eight; stop - p >= 8; p += 8) {
        std::memcpy(&eight, p, 8);
        if (const std::uint64_t other = eight ^ 0x2020202020202020u; other != 0) {
            if constexpr (std::endian::native == std::endian::little)
                p += std::countr_zero(other) / 8;
            break;
        }
    }
    while (p < stop && isSpace(*p))
        ++p;
    if (p < stop && *p == '<')
        return true;
    for (;;) {
        p = blocks::find(p, stop, kTextStops);
        if (p >= stop && stop != end) {
            split = true;
            break;
        }
        if (p == end || *p == '<')
            break;
        if (*p == '&') {
            if (!reference())
                return false;
        } else if (*p == ']' && startsWith("]]>")) {
            return false;
        } else if (!character()) {
            return false;
        }
    }
    return true;
}

bool Cursor::reference() noexcept
{
    for (std::string_view e : {"&lt;", "&gt;", "&amp;", "&quot;", "&apos;"}) {
        if (startsWith(e)) {
            p += e.size();
            return true;
        }
    }
    if (!startsWith("&#"))
        return false;
    p += 2;
    const bool hex = p < end && *p == 'x';
    if (hex)
        ++p;
    unsigned long cp = 0;
    int digits = 0;
    for (; p < end && *p != ';'; ++p, ++digits) {
        int d = -1;
        if (text::isDigit(*p))
            d = *p - '0';
        else if (hex && *p >= 'a' && *p <= 'f')
            d = *p - 'a' + 10;
        else if (hex && *p >= 'A' && *p <= 'F')
            d = *p - 'A' + 10;
        if (d < 0 || digits > 8)
            return false;
        cp = cp * (hex ? 16 : 10) + static_cast<unsigned long>(d);
    }
    if (p == end || digits == 0 || !legalCodePoint(cp))
        return false;
    ++p;
    return true;
}

} // namespace gpx::xml
