/*
 * The scanner walks a GPX text once from front to back and reports the trkpt start tags it meets
 * inside the root to a callback, without building a tree. One cursor, p_, is shared by the
 * methods: run() looks at the next bytes, hands over to the method for that kind of markup, and
 * stops at the first false. A stack of open elements checks the nesting, and a stack of namespace
 * bindings is cut back as elements close. Constructs it does not judge, such as a DOCTYPE or a
 * name outside ASCII, give false too. Points are reported as they pass, so those already given
 * count only once the scan returns true.
 */
#include "trkptscan.h"

#include <array>
#include <cstring>
#include <vector>

namespace trkptscan {

namespace {

// These four bytes are all the white space XML knows; std::isspace would also take the form feed
// and the vertical tab, and depends on the locale.
bool isSpace(char c) noexcept
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// The colon is left out on purpose: name() treats it as the separator between prefix and local
// part.
bool nameStart(char c) noexcept
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}

// Digits, the dot and the hyphen may continue a name but not begin one: "a-1" is a name, "1a" is
// not.
bool nameChar(char c) noexcept
{
    return nameStart(c) || (c >= '0' && c <= '9') || c == '.' || c == '-';
}

// Folds ASCII letters only, whatever the locale, so "utf-8" equals "UTF-8"; bytes from 0x80 on
// must match exactly.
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

// Judges the result of a numeric reference as character() judges raw bytes: &#9; passes, while
// &#0;, the surrogates, U+FFFE and U+FFFF are refused.
bool legalCodePoint(unsigned long cp) noexcept
{
    return cp == 0x9 || cp == 0xA || cp == 0xD || (cp >= 0x20 && cp <= 0xD7FF) ||
           (cp >= 0xE000 && cp <= 0xFFFD) || (cp >= 0x10000 && cp <= 0x10FFFF);
}

// ASCII bytes that stand for themselves in text: the printable ones and white space, less
// the markup characters.
constexpr std::array<bool, 256> kTextPlain = [] {
    // Every entry starts false, so control bytes and those from 0x80 on leave the fast branch of
    // text() and are judged by character().
    std::array<bool, 256> t{};
    // The ']' is held back only so that text() can look for "]]>" there; a lone one is still
    // accepted.
    for (int c = 0x20; c < 0x80; ++c)
        t[static_cast<std::size_t>(c)] = c != '<' && c != '&' && c != ']';
    t['\t'] = t['\n'] = t['\r'] = true;
    return t;
}();

// ASCII bytes that stand for themselves in attribute values: the printable ones less the
// markup characters and the quotes. White space other than the space is changed by
// attribute-value normalisation, which the full parser does.
constexpr std::array<bool, 256> kAttributePlain = [] {
    std::array<bool, 256> t{};
    // Both quotes stay false because quoted() has to stop at each of them to tell the closing
    // quote from the other kind.
    for (int c = 0x20; c < 0x80; ++c)
        t[static_cast<std::size_t>(c)] = c != '<' && c != '&' && c != '"' && c != '\'';
    return t;
}();

// The prefix xml is bound to this without any declaration, so attributeNamespace() answers with it
// and does not search the bindings.
constexpr std::string_view kXmlNamespace = "http://www.w3.org/XML/1998/namespace";

// A reading method starts with p_ at its construct and, on success, leaves it just behind. After a
// failure p_ may stand anywhere, which does no harm because run() gives up at once. Names and
// values are views into the text, so the text must outlive the scanner.
class Scanner
{
public:
    // The callback is kept by reference, not copied: it has to live until run() returns.
    Scanner(std::string_view text, std::string_view ns,
            const std::function<void(const Trkpt &)> &found)
        : p_(text.data()), end_(text.data() + text.size()), ns_(ns), found_(found)
    {}

    bool run()
    {
        // "<?xml" opens a declaration only when white space follows. "<?xml-stylesheet" falls
        // through to the loop and is read as an instruction. The length test must come before
        // p_[5] is read.
        if (startsWith("<?xml") && end_ - p_ > 5 && isSpace(p_[5]) && !declaration())
            return false;
        // An empty open_ means either before the root or after it; this flag tells the two apart.
        bool rootSeen = false;
        while (p_ < end_) {
            if (*p_ != '<') {
                if (open_.empty()) {
                    // Outside the root element only white space may stand.
                    if (!isSpace(*p_))
                        return false;
                    ++p_;
                } else if (!text()) {
                    return false;
                }
                continue;
            }
            // Stays false for whatever no branch below takes, such as a DOCTYPE or a second root
            // element.
            bool ok = false;
            // A '<' as the last byte gives '\0' here, so p_[1] is not read past the end; the tag
            // then fails for want of a name.
            const char next = end_ - p_ > 1 ? p_[1] : '\0';
            if (next == '!') {
                if (startsWith("<!--"))
                    ok = comment();
                else if (startsWith("<![CDATA["))
                    ok = !open_.empty() && cdata();
                // else a DOCTYPE, or a declaration out of place
            } else if (next == '?') {
                ok = instruction();
            } else if (next == '/') {
                ok = endTag();
            } else if (!(rootSeen && open_.empty())) {
                ok = startTag();
                rootSeen = true;
            }
            if (!ok)
                return false;
        }
        // An empty text fails because no root was seen, and a text cut short fails because an
        // element is still open.
        return rootSeen && open_.empty();
    }

private:
    // An empty prefix is the default namespace; an empty uri, from xmlns="", takes the default
    // away again.
    struct Binding {
        std::string_view prefix;
        std::string_view uri;
    };
    struct Open {
        std::string_view qname;
        // The size of bindings_ before this element added its own declarations; endTag() cuts the
        // stack back to it.
        std::size_t bindings;
    };
    struct Attribute {
        std::string_view qname;
        std::string_view value;
        std::size_t colon; // npos when unprefixed
    };

    // Needs a non-empty name, which name() ensures. "xmlns" and "xmlns:a" match; "xmlnsa" does
    // not, having neither a colon at 5 nor a length of 5.
    static bool isXmlns(std::string_view qname, std::size_t colon) noexcept
    {
        return qname[0] == 'x' &&
               (colon == 5 || (colon == std::string_view::npos && qname.size() == 5)) &&
               qname.substr(0, 5) == "xmlns";
    }

    // The next unread byte. It never passes end_, which keeps the subtraction in startsWith() from
    // going negative.
    const char *p_;
    const char *end_;
    std::string_view ns_;
    const std::function<void(const Trkpt &)> &found_;
    std::vector<Binding> bindings_; // in scope, innermost last
    std::vector<Open> open_;
    // Refilled by each start tag; being a member, it keeps its storage from one tag to the next.
    std::vector<Attribute> attributes_;

    bool startsWith(std::string_view s) const noexcept
    {
        return static_cast<std::size_t>(end_ - p_) >= s.size() &&
               std::memcmp(p_, s.data(), s.size()) == 0;
    }

    // The answer tells whether any white space stood here, not success or failure: startTag() and
    // declaration() need it before an attribute.
    bool skipSpace() noexcept
    {
        const char *from = p_;
        while (p_ < end_ && isSpace(*p_))
            ++p_;
        return p_ != from;
    }

    // One character of content at p_ that is not markup: a legal XML character in UTF-8.
    bool character() noexcept
    {
        const auto c = static_cast<unsigned char>(*p_);
        // The caller has made sure that p_ is before end_.
        if (c < 0x80) {
            if (c < 0x20 && c != '\t' && c != '\n' && c != '\r')
                return false;
            ++p_;
            return true;
        }
        // Reads 0 beyond the end, and 0 is no continuation byte, so a sequence cut by the end of
        // the text is refused.
        auto at = [&](std::ptrdiff_t k) -> unsigned {
            return p_ + k < end_ ? static_cast<unsigned char>(p_[k]) : 0u;
        };
        // The narrower bounds apply to the second byte: from 0xA0 after 0xE0 and from 0x90 after
        // 0xF0 rule out overlong forms, up to 0x9F after 0xED rules out surrogates, and up to 0x8F
        // after 0xF4 ends at U+10FFFF.
        auto cont = [&](std::ptrdiff_t k, unsigned lo = 0x80, unsigned hi = 0xBF) {
            return at(k) >= lo && at(k) <= hi;
        };
        // Remains 0 for bytes that begin no sequence: a stray continuation byte, 0xC0, 0xC1 and
        // 0xF5 upwards.
        std::size_t len = 0;
        if (c >= 0xC2 && c <= 0xDF)
            len = cont(1) ? 2 : 0;
        else if (c == 0xE0)
            len = cont(1, 0xA0) && cont(2) ? 3 : 0;
        else if ((c >= 0xE1 && c <= 0xEC) || c == 0xEE)
            len = cont(1) && cont(2) ? 3 : 0;
        else if (c == 0xEF) // U+FFFE and U+FFFF are not XML characters
            len = cont(1) && cont(2) && !(at(1) == 0xBF && at(2) >= 0xBE) ? 3 : 0;
        else if (c == 0xED)
            len = cont(1, 0x80, 0x9F) && cont(2) ? 3 : 0;
        else if (c == 0xF0)
            len = cont(1, 0x90) && cont(2) && cont(3) ? 4 : 0;
        else if (c >= 0xF1 && c <= 0xF3)
            len = cont(1) && cont(2) && cont(3) ? 4 : 0;
        else if (c == 0xF4)
            len = cont(1, 0x80, 0x8F) && cont(2) && cont(3) ? 4 : 0;
        p_ += len;
        return len != 0;
    }

    // Content up to `terminator`, which is consumed.
    bool until(std::string_view terminator) noexcept
    {
        while (p_ < end_) {
            // Tested before a character is taken, so empty content is accepted, and in "]]]>" the
            // first bracket is content and the rest the terminator.
            if (startsWith(terminator)) {
                p_ += terminator.size();
                return true;
            }
            if (!character())
                return false;
        }
        return false;
    }

    // An ASCII name, with at most one colon between two non-empty parts.
    bool name(std::string_view &out) noexcept
    {
        const char *from = p_;
        // "a:b" takes both rounds. "a:" and ":b" fail at nameStart(), and "a:b:c" fails at its
        // second colon.
        for (int part = 0; part < 2; ++part) {
            if (p_ == end_ || !nameStart(*p_))
                return false;
            while (p_ < end_ && nameChar(*p_))
                ++p_;
            if (p_ == end_ || *p_ != ':')
                break;
            if (part == 1)
                return false;
            ++p_;
        }
        // A name that goes on in non-ASCII characters is for the full parser.
        if (p_ < end_ && (static_cast<unsigned char>(*p_) >= 0x80 || *p_ == ':'))
            return false;
        out = std::string_view(from, static_cast<std::size_t>(p_ - from));
        return true;
    }

    // Gives the bytes between the quotes as they stand; only values that need no decoding or
    // normalising get through.
    bool quoted(std::string_view &out) noexcept
    {
        if (p_ == end_ || (*p_ != '"' && *p_ != '\''))
            return false;
        const char quote = *p_++;
        const char *from = p_;
        for (;;) {
            while (p_ < end_ && kAttributePlain[static_cast<unsigned char>(*p_)])
                ++p_;
            if (p_ == end_ || *p_ == quote)
                break;
            if (*p_ == '"' || *p_ == '\'') // the other quote
                ++p_;
            else if (static_cast<unsigned char>(*p_) < 0x80 || !character())
                return false; // markup, references and other white space: the full parser's
        }
        if (p_ == end_)
            return false;
        out = std::string_view(from, static_cast<std::size_t>(p_ - from));
        ++p_;
        return true;
    }

    // name = "value", with white space allowed around the equals sign.
    bool attribute(std::string_view &qname, std::string_view &value) noexcept
    {
        if (!name(qname))
            return false;
        skipSpace();
        if (p_ == end_ || *p_ != '=')
            return false;
        ++p_;
        skipSpace();
        return quoted(value);
    }

    // The whole name is compared here because declaration() has only looked at its beginning:
    // "encodings" passes startsWith() and fails in this line.
    bool pseudoAttribute(std::string_view expected, std::string_view &value) noexcept
    {
        std::string_view n;
        return attribute(n, value) && n == expected;
    }

    // <?xml version="1.0" encoding="UTF-8" standalone="yes"?>, at the very start.
    bool declaration() noexcept
    {
        // run() has already seen "<?xml" and the white space after it. The three parts are read in
        // the one order XML allows, the last two being optional.
        p_ += 5;
        skipSpace();
        std::string_view value;
        if (!pseudoAttribute("version", value) || value != "1.0")
            return false;
        // White space must part the pseudo-attributes; without it the next one is not tried and
        // the test for "?>" fails.
        bool space = skipSpace();
        if (space && startsWith("encoding")) {
            if (!pseudoAttribute("encoding", value) || !equalsIgnoringCase(value, "UTF-8"))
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
        p_ += 2;
        return true;
    }

    bool comment() noexcept
    {
        p_ += 4;
        while (p_ < end_) {
            // Inside a comment "--" may stand only as part of "-->", so an ending of "--->" is
            // refused.
            if (startsWith("--"))
                return startsWith("-->") && (p_ += 3, true);
            if (!character())
                return false;
        }
        return false;
    }

    bool instruction() noexcept
    {
        p_ += 2;
        std::string_view target;
        // The target xml, in any case, is reserved, so a declaration that is not at the very start
        // fails here.
        if (!name(target) || equalsIgnoringCase(target, "xml") ||
            target.find(':') != std::string_view::npos)
            return false;
        if (startsWith("?>")) {
            p_ += 2;
            return true;
        }
        // Data must be parted from the target by white space; "<?a?>" without data has been taken
        // above.
        return skipSpace() && until("?>");
    }

    bool cdata() noexcept
    {
        p_ += 9;
        return until("]]>");
    }

    // Character data inside the root, up to the next markup.
    bool text() noexcept
    {
        // Stops in front of '<' and leaves it to run(). Reaching the end also gives true, and
        // run() then refuses because the root is still open.
        while (p_ < end_ && *p_ != '<') {
            if (kTextPlain[static_cast<unsigned char>(*p_)]) {
                ++p_;
            } else if (*p_ == '&') {
                if (!reference())
                    return false;
            } else if (*p_ == ']' && startsWith("]]>")) {
                return false;
            } else if (!character()) {
                return false;
            }
        }
        return true;
    }

    // The predefined entities and character references; any other entity is the full
    // parser's to judge.
    bool reference() noexcept
    {
        for (std::string_view e : {"&lt;", "&gt;", "&amp;", "&quot;", "&apos;"}) {
            if (startsWith(e)) {
                p_ += e.size();
                return true;
            }
        }
        if (!startsWith("&#"))
            return false;
        p_ += 2;
        // Only a small x marks hexadecimal; after "&#X" the letter is no digit and the reference
        // fails.
        const bool hex = p_ < end_ && *p_ == 'x';
        if (hex)
            ++p_;
        unsigned long cp = 0;
        int digits = 0;
        for (; p_ < end_ && *p_ != ';'; ++p_, ++digits) {
            int d = -1;
            if (*p_ >= '0' && *p_ <= '9')
                d = *p_ - '0';
            else if (hex && *p_ >= 'a' && *p_ <= 'f')
                d = *p_ - 'a' + 10;
            else if (hex && *p_ >= 'A' && *p_ <= 'F')
                d = *p_ - 'A' + 10;
            // The limit counts leading zeros too: a tenth digit refuses the reference, whatever
            // its value.
            if (d < 0 || digits > 8)
                return false;
            // For "&#x41;" this goes 4, then 4 * 16 + 1 = 65.
            cp = cp * (hex ? 16 : 10) + static_cast<unsigned long>(d);
        }
        // Refuses a reference without its semicolon, "&#;" with no digit, and a number that is no
        // XML character.
        if (p_ == end_ || digits == 0 || !legalCodePoint(cp))
            return false;
        ++p_;
        return true;
    }

    // Searches from the innermost binding outwards, so a redeclared prefix hides the outer one.
    // The pointer holds only until bindings_ changes.
    const Binding *lookup(std::string_view prefix) const noexcept
    {
        for (auto it = bindings_.rbegin(); it != bindings_.rend(); ++it) {
            if (it->prefix == prefix)
                return &*it;
        }
        return nullptr;
    }

    // The namespace of a prefixed attribute name; false when the prefix is not bound.
    bool attributeNamespace(std::string_view qname, std::string_view &uri) const noexcept
    {
        const std::string_view prefix = qname.substr(0, qname.find(':'));
        if (prefix == "xml") {
            uri = kXmlNamespace;
            return true;
        }
        const Binding *b = lookup(prefix);
        if (!b)
            return false;
        uri = b->uri;
        return true;
    }

    // Reads the whole tag before resolving any prefix, since a declaration may stand after its
    // use: <p:a p:x="1" xmlns:p="u"> is well formed.
    bool startTag()
    {
        ++p_;
        std::string_view qname;
        if (!name(qname))
            return false;
        attributes_.clear();
        bool selfClosing = false;
        for (;;) {
            // White space is required before an attribute but not before ">" or "/>".
            const bool space = skipSpace();
            if (p_ == end_)
                return false;
            if (*p_ == '>') {
                ++p_;
                break;
            }
            if (*p_ == '/') {
                if (end_ - p_ < 2 || p_[1] != '>')
                    return false;
                p_ += 2;
                selfClosing = true;
                break;
            }
            Attribute a;
            if (!space || !attribute(a.qname, a.value))
                return false;
            a.colon = a.qname.find(':');
            // Catches the same written name twice; two prefixes for one namespace are compared
            // further down, once the bindings are known.
            for (const Attribute &b : attributes_) {
                if (b.qname.size() == a.qname.size() && b.qname == a.qname)
                    return false;
            }
            attributes_.push_back(a);
        }

        // Namespace declarations of this element come into scope for it and its content.
        const std::size_t mark = bindings_.size();
        for (const Attribute &a : attributes_) {
            if (!isXmlns(a.qname, a.colon))
                continue;
            if (a.colon == std::string_view::npos) {
                // An empty value is pushed as well: it has to hide the default namespace of the
                // outer elements.
                bindings_.push_back({{}, a.value});
            } else {
                const std::string_view prefix = a.qname.substr(6);
                // A prefix, unlike the default namespace, cannot be undeclared with an empty
                // value, and the two reserved prefixes may not be declared here.
                if (prefix == "xml" || prefix == "xmlns" || a.value.empty())
                    return false;
                bindings_.push_back({prefix, a.value});
            }
        }
        // Prefixed attributes need a bound prefix, and no two may share a namespace and name.
        std::string_view lat, lon;
        // Separate flags, since lat="" is present but empty, which differs from no lat at all.
        bool hasLat = false, hasLon = false;
        for (std::size_t i = 0; i < attributes_.size(); ++i) {
            const std::string_view q = attributes_[i].qname;
            const std::size_t colon = attributes_[i].colon;
            // The default namespace does not apply to attributes, so only an unprefixed lat or lon
            // counts.
            if (colon == std::string_view::npos) {
                if (q == "lat")
                    lat = attributes_[i].value, hasLat = true;
                else if (q == "lon")
                    lon = attributes_[i].value, hasLon = true;
                continue;
            }
            if (isXmlns(q, colon))
                continue;
            std::string_view uri;
            if (!attributeNamespace(q, uri))
                return false;
            // With a and b both bound to "u", a:x and b:x are one attribute given twice. Both
            // substrings begin at the colon, so ":x" is compared with ":x".
            for (std::size_t j = 0; j < i; ++j) {
                const std::string_view r = attributes_[j].qname;
                const std::size_t c = attributes_[j].colon;
                std::string_view other;
                if (c != std::string_view::npos && !isXmlns(r, c) &&
                    r.substr(c) == q.substr(colon) && attributeNamespace(r, other) && other == uri)
                    return false;
            }
        }

        const std::size_t colon = qname.find(':');
        const std::string_view prefix =
            colon == std::string_view::npos ? std::string_view() : qname.substr(0, colon);
        const std::string_view local =
            colon == std::string_view::npos ? qname : qname.substr(colon + 1);
        if (prefix == "xml" || prefix == "xmlns")
            return false;
        // For an unprefixed element the empty prefix finds the default declaration, if there is
        // one.
        const Binding *b = lookup(prefix);
        if (!prefix.empty() && !b)
            return false;
        const std::string_view uri = b ? b->uri : std::string_view();
        // The element is not yet on open_, so the test means "has a parent": a root named trkpt is
        // not reported. Neither is a trkpt in some other namespace.
        if (!open_.empty() && local == "trkpt" && (uri == ns_ || uri.empty())) {
            // The first member tells a point in the wanted namespace from one in no namespace, and
            // stays false for the latter even when ns_ is empty.
            Trkpt t{uri == ns_ && !uri.empty(), std::nullopt, std::nullopt};
            if (hasLat)
                t.lat = lat;
            if (hasLon)
                t.lon = lon;
            found_(t);
        }
        // A self-closing element has no end tag to drop its bindings, so they go here; otherwise
        // the mark is kept for endTag().
        if (selfClosing)
            bindings_.resize(mark);
        else
            open_.push_back({qname, mark});
        return true;
    }

    bool endTag() noexcept
    {
        p_ += 2;
        std::string_view qname;
        if (!name(qname))
            return false;
        skipSpace();
        // The names are compared as written, prefix included. White space may follow the name, as
        // in "</gpx >".
        if (p_ == end_ || *p_ != '>' || open_.empty() || open_.back().qname != qname)
            return false;
        ++p_;
        // Must come before pop_back(), which destroys the element that holds the mark.
        bindings_.resize(open_.back().bindings);
        open_.pop_back();
        return true;
    }
};

} // namespace

// False may come after points have been reported, so the caller has to discard them in that case.
bool scan(std::string_view text, std::string_view namespaceUri,
          const std::function<void(const Trkpt &)> &found)
{
    return Scanner(text, namespaceUri, found).run();
}

} // namespace trkptscan
