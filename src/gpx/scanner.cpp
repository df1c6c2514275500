#include "gpx/scanner.h"

#include "gpx/blocks.h"
#include "gpx/doctype.h"
#include "io/stream.h"
#include "text/utf8.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <deque>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace gpx {

namespace {

// The namespace the prefix `xml` is bound to, in every document.
constexpr std::string_view kXmlNamespace = "http://www.w3.org/XML/1998/namespace";

bool isSpace(char c) noexcept
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// ASCII name characters: 1 for those that may start a name, 2 for those that may only follow.
constexpr std::array<unsigned char, 256> kNameChar = [] {
    std::array<unsigned char, 256> t{};
    for (int c = 'A'; c <= 'Z'; ++c)
        t[static_cast<std::size_t>(c)] = t[static_cast<std::size_t>(c - 'A' + 'a')] = 1;
    t['_'] = 1;
    for (int c = '0'; c <= '9'; ++c)
        t[static_cast<std::size_t>(c)] = 2;
    t['.'] = t['-'] = 2;
    return t;
}();

bool nameStart(char c) noexcept
{
    return kNameChar[static_cast<unsigned char>(c)] == 1;
}

bool nameChar(char c) noexcept
{
    return kNameChar[static_cast<unsigned char>(c)] != 0;
}

// Equality of two short texts such as names and prefixes, without a library call.
bool same(std::string_view a, std::string_view b) noexcept
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i] != b[i])
            return false;
    }
    return true;
}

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

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Up to this many attributes or namespace bindings are compared one by one; past it, they
// are sorted or hashed, so that an element of a great many attributes costs no quadratic time.
constexpr std::size_t kFew = 8;

class Scanner
{
public:
    Scanner(io::Stream &stream, const std::function<void(const PointElement &)> &found)
        : stream_(stream), found_(found)
    {
        view();
        p_ = begin_;
    }

    bool run()
    {
        // The byte-order mark, the XML declaration and the markup tested at "<" are all
        // judged with this much ahead of them, unless the file ends first.
        if (!ahead())
            return false;
        const bool bom = startsWith(kByteOrderMark);
        if (bom)
            p_ += kByteOrderMark.size();
        if (startsWith("<?xml") && end_ - p_ > 5 && isSpace(p_[5]) &&
            !attempt([&] { return declaration(bom); }))
            return false;
        bool afterMarkup = false;
        while (p_ < end_ || !stream_.atEnd()) {
            if (!ahead())
                return false;
            if (p_ == end_)
                break;
            // Every token before this one was read and is well-formed: the state here is
            // where a full parser could take over, unless a run of text or white space
            // goes on here from the piece before.
            if (resume_ && !split_ && (!open_.empty() || rootClosed_))
                resumeAt_ = offset(p_);
            split_ = false;
            afterMarkup = *p_ == '<';
            if (!afterMarkup) {
                if (open_.empty()) {
                    // Outside the root element only white space may stand.
                    if (!skipSpace())
                        return false;
                    split_ = p_ == end_ && !stream_.atEnd();
                } else if (!attempt([&] { return text(); })) {
                    return false;
                }
                continue;
            }
            if (!attempt([&] { return markup(); }))
                return false;
        }
        // After complete markup nothing is pending; text at the end is taken over from its
        // start, where a line end may still be joined.
        if (resume_ && afterMarkup && (!open_.empty() || rootClosed_))
            resumeAt_ = offset(p_);
        return rootSeen_ && open_.empty() && stream_.ok();
    }

private:
    static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
    // Bytes held ahead of a token before it is read, where the file goes on so far.
    static constexpr std::ptrdiff_t kAhead = 64;

    // The held bytes, after the stream read on.
    void view() noexcept
    {
        const std::string_view held = stream_.held();
        begin_ = held.data();
        end_ = held.data() + held.size();
    }

    std::size_t offset(const char *at) const noexcept
    {
        return stream_.start() + static_cast<std::size_t>(at - begin_);
    }

    // Reads on, keeping the bytes from `keep` (held), at least `atLeast` more. The names
    // that open elements and bindings view in the held bytes are copied first, since the
    // bytes move; each is copied once. The place where a full parser can take over must
    // stay held, or it is forgotten.
    bool refill(const char *keep, std::size_t atLeast = 0)
    {
        keepNames();
        const std::size_t keepAt = offset(keep);
        const std::size_t from = offset(p_);
        if (resumeAt_ && *resumeAt_ < keepAt)
            resumeAt_.reset();
        passed(std::string_view(begin_, static_cast<std::size_t>(keep - begin_)));
        const bool read = stream_.more(keepAt, atLeast);
        view();
        p_ = begin_ + (from - stream_.start());
        return read;
    }

    // At least kAhead bytes held from p_, or all that the file still has.
    bool ahead()
    {
        while (end_ - p_ < kAhead && !stream_.atEnd()) {
            if (!refill(p_))
                return false;
        }
        return stream_.ok();
    }

    // Reads one token with `read`: when it fails close to the end of what is held and the
    // file goes on, the token may only be cut short, so it is read again from its start
    // with twice as much held, until it is read or fails with room to spare.
    template <typename Read> bool attempt(Read read)
    {
        const std::size_t start = offset(p_);
        for (;;) {
            needMore_ = false;
            if (read())
                return true;
            const std::ptrdiff_t lookahead =
                16 + (open_.empty() ? 0 : static_cast<std::ptrdiff_t>(open_.back().qname.size()));
            if (stream_.atEnd() || (!needMore_ && end_ - p_ > lookahead))
                return false;
            p_ = begin_ + (start - stream_.start());
            const char *keep = keepFromStart_ ? begin_ : p_;
            if (!refill(keep, 2 * static_cast<std::size_t>(end_ - keep)))
                return false;
        }
    }

    // The bytes dropped from the front, counted for the line and the column of the place
    // where a full parser takes over.
    void passed(std::string_view dropped) noexcept
    {
        lineColumn_.advance(dropped);
        const std::size_t lineEnd = dropped.find_last_of("\r\n");
        bytesInLine_ = lineEnd == std::string_view::npos ? bytesInLine_ + dropped.size()
                                                         : dropped.size() - lineEnd - 1;
    }

    // Copies into kept_ the names that the open elements and the bindings pushed since the
    // last copy view in the held bytes.
    void keepNames()
    {
        auto inHeld = [this](std::string_view v) {
            return !v.empty() && v.data() >= begin_ && v.data() < end_;
        };
        auto keep = [&](std::string_view &v) {
            if (inHeld(v))
                v = kept_.emplace_back(v);
        };
        for (std::size_t i = keptOpen_; i < open_.size(); ++i)
            keep(open_[i].qname);
        keptOpen_ = open_.size();
        for (std::size_t i = keptBindings_; i < bindings_.size(); ++i) {
            Binding &b = bindings_[i];
            const std::string_view before = b.prefix;
            keep(b.prefix);
            keep(b.uri);
            // The index's key for the prefix views the first binding's text.
            const auto it = innermost_.find(before);
            if (it != innermost_.end() && inHeld(it->first)) {
                auto node = innermost_.extract(it);
                node.key() = b.prefix;
                innermost_.insert(std::move(node));
            }
        }
        keptBindings_ = bindings_.size();
    }

    // At "<": the comment, CDATA section, instruction, document type declaration or tag it
    // opens. A declaration out of place and a second root element are not followed.
    bool markup()
    {
        const char next = end_ - p_ > 1 ? p_[1] : '\0';
        if (next == '!') {
            if (startsWith("<!--"))
                return comment();
            if (startsWith("<![CDATA["))
                return !open_.empty() && cdata();
            if (!rootSeen_ && !doctypeSeen_ && startsWith("<!DOCTYPE"))
                return doctype();
            return false;
        }
        if (next == '?')
            return instruction();
        if (next == '/')
            return endTag();
        if (rootSeen_ && open_.empty())
            return false;
        if (!startTag())
            return false;
        rootSeen_ = true;
        return true;
    }

    struct Binding {
        std::string_view prefix;
        std::string_view uri;
        std::size_t shadowed; // the binding of the same prefix further out, or kNone
    };
    struct Open {
        std::string_view qname;
        std::size_t bindings;
    };
    struct Attribute {
        std::string_view qname;
        std::string_view value;
        std::size_t colon; // npos when unprefixed
        bool spaced;       // tabs or line ends, which normalisation turns into spaces
        bool referenced;   // references, which normalisation replaces
    };
    // A prefixed attribute's expanded name.
    struct Expanded {
        std::string_view uri;
        std::string_view local;
    };

    static bool isXmlns(std::string_view qname, std::size_t colon) noexcept
    {
        return qname[0] == 'x' &&
               (colon == 5 || (colon == std::string_view::npos && qname.size() == 5)) &&
               qname.substr(0, 5) == "xmlns";
    }

    io::Stream &stream_;
    const char *begin_ = nullptr; // the held bytes
    const char *p_ = nullptr;
    const char *end_ = nullptr;
    bool resume_ = false;                 // whether to keep where a full parser could take over
    std::optional<std::size_t> resumeAt_; // that place, as an offset in the file
    bool split_ = false;    // a run of text or white space was cut by the end of the held bytes
    bool needMore_ = false; // a token cannot be judged without more of the file
    bool keepFromStart_ = false;   // the token needs the file from its start held
    text::LineColumn lineColumn_;  // of the bytes dropped so far
    std::size_t bytesInLine_ = 0;  // of them, after the last line end
    std::deque<std::string> kept_; // names copied out of the held bytes, which move
    std::size_t keptOpen_ = 0;     // open elements and bindings whose names are copied
    std::size_t keptBindings_ = 0;
    bool rootSeen_ = false;
    bool rootClosed_ = false;
    bool doctypeSeen_ = false;
    const std::function<void(const PointElement &)> &found_;
    bool latin1_ = false;           // ISO-8859-1: every byte is one character
    std::vector<Binding> bindings_; // in scope, innermost last
    std::unordered_map<std::string_view, std::size_t> innermost_; // prefix -> binding
    std::vector<Open> open_;
    std::vector<Attribute> attributes_;
    std::vector<std::string_view> names_; // scratch for the duplicate checks
    std::vector<Expanded> expanded_;

    bool startsWith(std::string_view s) const noexcept
    {
        return static_cast<std::size_t>(end_ - p_) >= s.size() &&
               std::memcmp(p_, s.data(), s.size()) == 0;
    }

    bool skipSpace() noexcept
    {
        const char *from = p_;
        while (p_ < end_ && isSpace(*p_))
            ++p_;
        return p_ != from;
    }

    // One character of content at p_ that is not markup: a legal XML character in the
    // text's encoding.
    bool character() noexcept
    {
        const auto c = static_cast<unsigned char>(*p_);
        if (c < 0x80) {
            if (c < 0x20 && c != '\t' && c != '\n' && c != '\r')
                return false;
            ++p_;
            return true;
        }
        if (latin1_) { // U+0080 to U+00FF, all of them XML characters
            ++p_;
            return true;
        }
        const std::size_t len = utf8Length(c);
        p_ += len;
        return len != 0;
    }

    // The length of the UTF-8 sequence of an XML character that starts with byte `c` (from
    // 0x80 up) at p_, or 0 when the bytes there are not one: U+FFFE and U+FFFF are no XML
    // characters.
    std::size_t utf8Length(unsigned c) const noexcept
    {
        const std::string_view rest(p_, static_cast<std::size_t>(end_ - p_));
        const std::size_t len = text::utf8SequenceLength(rest, 0);
        if (c == 0xEF && len == 3 && static_cast<unsigned char>(p_[1]) == 0xBF &&
            static_cast<unsigned char>(p_[2]) >= 0xBE)
            return 0;
        return len;
    }

    // Content up to `terminator`, which is consumed.
    bool until(std::string_view terminator) noexcept
    {
        const blocks::Stops stops(terminator.substr(0, 1), false);
        for (;;) {
            p_ = blocks::find(p_, end_, stops);
            if (p_ == end_)
                break;
            if (*p_ == terminator[0] && startsWith(terminator)) {
                p_ += terminator.size();
                return true;
            }
            if (!character())
                return false;
        }
        return false;
    }

    // An ASCII name, with at most one colon between two non-empty parts; `colon` is its
    // place, npos when there is none.
    bool name(std::string_view &out, std::size_t &colon) noexcept
    {
        const char *from = p_;
        colon = std::string_view::npos;
        for (int part = 0; part < 2; ++part) {
            if (p_ == end_ || !nameStart(*p_))
                return false;
            while (p_ < end_ && nameChar(*p_))
                ++p_;
            if (p_ == end_ || *p_ != ':')
                break;
            if (part == 1)
                return false;
            colon = static_cast<std::size_t>(p_ - from);
            ++p_;
        }
        // A name that goes on in non-ASCII characters is for the full parser.
        if (p_ < end_ && (static_cast<unsigned char>(*p_) >= 0x80 || *p_ == ':'))
            return false;
        out = std::string_view(from, static_cast<std::size_t>(p_ - from));
        return true;
    }

    // A quoted attribute value. Tabs and line ends in it become spaces when the value is
    // normalised, and references are replaced; when neither occurs, the raw text is the
    // value itself.
    bool quoted(std::string_view &out, bool &spaced, bool &referenced) noexcept
    {
        if (p_ == end_ || (*p_ != '"' && *p_ != '\''))
            return false;
        const char quote = *p_++;
        const char *from = p_;
        spaced = referenced = false;
        for (;;) {
            p_ = blocks::find(p_, end_, kValueStops);
            if (p_ == end_ || *p_ == quote)
                break;
            const char c = *p_;
            if (c == '"' || c == '\'') { // the other quote
                ++p_;
            } else if (c == '\t' || c == '\n' || c == '\r') {
                ++p_;
                spaced = true;
            } else if (c == '&') {
                if (!reference())
                    return false;
                referenced = true;
            } else if (static_cast<unsigned char>(c) < 0x80 || !character()) {
                return false; // markup and control characters: the full parser's
            }
        }
        if (p_ == end_)
            return false;
        out = std::string_view(from, static_cast<std::size_t>(p_ - from));
        ++p_;
        return true;
    }

    // name = "value", with white space allowed around the equals sign.
    bool attribute(Attribute &a) noexcept
    {
        if (!name(a.qname, a.colon))
            return false;
        skipSpace();
        if (p_ == end_ || *p_ != '=')
            return false;
        ++p_;
        skipSpace();
        return quoted(a.value, a.spaced, a.referenced);
    }

    bool pseudoAttribute(std::string_view expected, std::string_view &value) noexcept
    {
        Attribute a{};
        if (!attribute(a) || a.qname != expected)
            return false;
        value = a.value;
        return true;
    }

    // <?xml version="1.0" encoding="UTF-8" standalone="yes"?>, at the very start. The text
    // is UTF-8 unless it declares ISO-8859-1 without a byte-order mark; with the mark, the
    // mark wins and the full parser reads the text as UTF-8.
    bool declaration(bool bom) noexcept
    {
        p_ += 5;
        skipSpace();
        std::string_view value;
        if (!pseudoAttribute("version", value) || value != "1.0")
            return false;
        bool space = skipSpace();
        if (space && startsWith("encoding")) {
            if (!pseudoAttribute("encoding", value))
                return false;
            latin1_ = !bom && equalsIgnoringCase(value, "ISO-8859-1");
            if (!latin1_ && !equalsIgnoringCase(value, "UTF-8"))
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

    // A document type declaration is judged by expat, with the text before it: the file from
    // its start must be held.
    bool doctype()
    {
        if (stream_.start() != 0)
            return false;
        const std::string_view held(begin_, static_cast<std::size_t>(end_ - begin_));
        const DoctypeEnd end = plainDoctypeEnd(held, stream_.atEnd());
        if (end.unfinished) {
            needMore_ = keepFromStart_ = true;
            return false;
        }
        if (!end.end || *end.end <= static_cast<std::size_t>(p_ - begin_) || *end.end > held.size())
            return false;
        p_ = begin_ + *end.end;
        doctypeSeen_ = true;
        keepFromStart_ = false;
        return true;
    }

    bool comment() noexcept
    {
        p_ += 4;
        for (;;) {
            p_ = blocks::find(p_, end_, kCommentStops);
            if (p_ == end_)
                break;
            if (*p_ == '-' && startsWith("--"))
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
        std::size_t colon = 0;
        if (!name(target, colon) || equalsIgnoringCase(target, "xml") ||
            colon != std::string_view::npos)
            return false;
        if (startsWith("?>")) {
            p_ += 2;
            return true;
        }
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
        // Where the file goes on, the run stops short of the last bytes held, which may
        // begin a "]]>" that goes on after them; it then goes on after the next read.
        const char *stop = stream_.atEnd() ? end_ : end_ - 2;
        for (;;) {
            p_ = blocks::find(p_, stop, kTextStops);
            if (p_ >= stop && stop != end_) {
                split_ = true;
                break;
            }
            if (p_ == end_ || *p_ == '<')
                break;
            if (*p_ == '&') {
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
            if (d < 0 || digits > 8)
                return false;
            cp = cp * (hex ? 16 : 10) + static_cast<unsigned long>(d);
        }
        if (p_ == end_ || digits == 0 || !legalCodePoint(cp))
            return false;
        ++p_;
        return true;
    }

    // Namespace bindings: a stack in document order, and for many of them an index from each
    // prefix to its innermost binding.
    // Binds `prefix` for the element whose bindings start at `mark`; false when that element
    // binds it already (the same namespace attribute twice).
    bool bind(std::string_view prefix, std::string_view uri, std::size_t mark)
    {
        const auto [it, fresh] = innermost_.try_emplace(prefix, bindings_.size());
        if (!fresh && it->second >= mark)
            return false;
        const std::size_t shadowed = fresh ? kNone : it->second;
        it->second = bindings_.size();
        bindings_.push_back({prefix, uri, shadowed});
        return true;
    }

    void unbind(std::size_t mark)
    {
        while (bindings_.size() > mark) {
            const Binding &b = bindings_.back();
            if (b.shadowed == kNone)
                innermost_.erase(b.prefix);
            else
                innermost_[b.prefix] = b.shadowed;
            bindings_.pop_back();
        }
        keptBindings_ = std::min(keptBindings_, bindings_.size());
    }

    const Binding *lookup(std::string_view prefix) const noexcept
    {
        if (bindings_.size() > kFew) {
            const auto it = innermost_.find(prefix);
            return it == innermost_.end() ? nullptr : &bindings_[it->second];
        }
        for (auto it = bindings_.rbegin(); it != bindings_.rend(); ++it) {
            if (same(it->prefix, prefix))
                return &*it;
        }
        return nullptr;
    }

    // The namespace of a prefixed attribute name; false when the prefix is not bound.
    bool attributeNamespace(std::string_view qname, std::size_t colon,
                            std::string_view &uri) const noexcept
    {
        const std::string_view prefix = qname.substr(0, colon);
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

    // Whether no two entries are equal: one by one for a few, through a hash for many.
    template <typename T, typename Equal, typename Hash = std::hash<T>>
    static bool distinct(const std::vector<T> &items, Equal equal, Hash hash = Hash())
    {
        if (items.size() <= kFew) {
            for (std::size_t i = 1; i < items.size(); ++i) {
                for (std::size_t j = 0; j < i; ++j) {
                    if (equal(items[i], items[j]))
                        return false;
                }
            }
            return true;
        }
        std::unordered_set<T, Hash, Equal> seen(items.size() * 2, hash, equal);
        for (const T &item : items) {
            if (!seen.insert(item).second)
                return false;
        }
        return true;
    }

    // The attributes up to the end of the start tag; `selfClosing` tells how it ended.
    bool attributes(bool &selfClosing)
    {
        attributes_.clear();
        selfClosing = false;
        for (;;) {
            const bool space = skipSpace();
            if (p_ == end_)
                return false;
            if (*p_ == '>') {
                ++p_;
                return true;
            }
            if (*p_ == '/') {
                if (end_ - p_ < 2 || p_[1] != '>')
                    return false;
                p_ += 2;
                selfClosing = true;
                return true;
            }
            Attribute a;
            if (!space || !attribute(a))
                return false;
            attributes_.push_back(a);
        }
    }

    // Namespace declarations of this element come into scope for it and its content.
    bool declareNamespaces()
    {
        const std::size_t mark = bindings_.size();
        if (attributes_.size() > kFew)
            innermost_.reserve(innermost_.size() + attributes_.size());
        for (const Attribute &a : attributes_) {
            if (!isXmlns(a.qname, a.colon))
                continue;
            if (a.spaced || a.referenced) // a namespace name that normalisation changes
                return false;
            // Names beyond ASCII are left to the full parser, which gives them in UTF-8.
            if (std::any_of(a.value.begin(), a.value.end(),
                            [](char c) { return static_cast<unsigned char>(c) >= 0x80; }))
                return false;
            if (a.colon == std::string_view::npos) {
                if (!bind({}, a.value, mark))
                    return false;
            } else {
                const std::string_view prefix = a.qname.substr(6);
                if (prefix == "xml" || prefix == "xmlns" || a.value.empty() ||
                    !bind(prefix, a.value, mark))
                    return false;
            }
        }
        return true;
    }

    // No two attributes share a name, nor a namespace and local name; prefixed ones need a
    // bound prefix.
    bool attributesDistinct()
    {
        const std::size_t n = attributes_.size();
        if (n == 0)
            return true;
        if (n <= kFew) {
            for (std::size_t i = 1; i < n; ++i) {
                for (std::size_t j = 0; j < i; ++j) {
                    if (same(attributes_[i].qname, attributes_[j].qname))
                        return false;
                }
            }
        } else { // a namespace attribute given twice was found when it was bound
            names_.clear();
            for (const Attribute &a : attributes_) {
                if (!isXmlns(a.qname, a.colon))
                    names_.push_back(a.qname);
            }
            if (!distinct(names_, same))
                return false;
        }
        expanded_.clear();
        for (const Attribute &a : attributes_) {
            if (a.colon == std::string_view::npos || isXmlns(a.qname, a.colon))
                continue;
            std::string_view uri;
            if (!attributeNamespace(a.qname, a.colon, uri))
                return false;
            expanded_.push_back({uri, a.qname.substr(a.colon + 1)});
        }
        return expanded_.size() < 2 || distinct(
                                           expanded_,
                                           [](const Expanded &x, const Expanded &y) {
                                               return same(x.local, y.local) && x.uri == y.uri;
                                           },
                                           [](const Expanded &x) {
                                               const std::hash<std::string_view> h;
                                               return h(x.local) * 31 + h(x.uri);
                                           });
    }

    // The element's expanded name, and a report when it is a point element below the root.
    bool element(std::string_view qname, std::size_t colon)
    {
        const std::string_view prefix =
            colon == std::string_view::npos ? std::string_view() : qname.substr(0, colon);
        const std::string_view local =
            colon == std::string_view::npos ? qname : qname.substr(colon + 1);
        if (same(prefix, "xml") || same(prefix, "xmlns"))
            return false;
        const Binding *b = lookup(prefix);
        if (!prefix.empty() && !b)
            return false;
        const std::string_view uri = b ? b->uri : std::string_view();
        if (open_.empty())
            return true;
        const std::optional<PointElement::Kind> kind = pointKind(local);
        if (!kind)
            return true;
        PointElement e{*kind, uri, std::nullopt, std::nullopt};
        if (*kind == PointElement::Kind::TrackPoint) {
            // A coordinate is read with the white space around it, so the tabs and line ends
            // that normalisation would turn into spaces change nothing; references do.
            for (const Attribute &a : attributes_) {
                const bool lat = same(a.qname, "lat");
                if (!lat && !same(a.qname, "lon"))
                    continue;
                if (a.referenced)
                    return false;
                (lat ? e.lat : e.lon) = a.value;
            }
        }
        found_(e);
        return true;
    }

    bool startTag()
    {
        ++p_;
        std::string_view qname;
        std::size_t colon = 0;
        bool selfClosing = false;
        if (!name(qname, colon) || !attributes(selfClosing))
            return false;
        const std::size_t mark = bindings_.size();
        if (!declareNamespaces() || !attributesDistinct() || !element(qname, colon)) {
            unbind(mark);
            return false;
        }
        if (selfClosing)
            unbind(mark);
        else
            open_.push_back({qname, mark});
        rootClosed_ = open_.empty();
        return true;
    }

    bool endTag() noexcept
    {
        p_ += 2;
        if (open_.empty())
            return false;
        // The name must be the open element's, and end there.
        const std::string_view qname = open_.back().qname;
        if (static_cast<std::size_t>(end_ - p_) <= qname.size() ||
            !same(std::string_view(p_, qname.size()), qname))
            return false;
        p_ += qname.size();
        if (nameChar(*p_) || *p_ == ':' || static_cast<unsigned char>(*p_) >= 0x80)
            return false;
        skipSpace();
        if (p_ == end_ || *p_ != '>')
            return false;
        ++p_;
        unbind(open_.back().bindings);
        open_.pop_back();
        keptOpen_ = std::min(keptOpen_, open_.size());
        rootClosed_ = open_.empty();
        return true;
    }

public:
    // Where the walk last stood between tokens inside or after the root, with the markup that
    // puts a full parser in the same state there; none when it never stood there.
    std::optional<Resume> resume() const
    {
        if (!resumeAt_ || *resumeAt_ < stream_.start())
            return std::nullopt;
        Resume r;
        r.from = *resumeAt_;
        // The line and the column there, as expat counts them: the column in characters, or
        // in bytes in ISO-8859-1. The place is never between the CR and the LF of a line end.
        const std::string_view before(begin_, r.from - stream_.start());
        text::LineColumn at = lineColumn_;
        at.advance(before);
        r.line = at.line();
        r.column = at.column() - 1;
        if (latin1_) {
            const std::size_t lineEnd = before.find_last_of("\r\n");
            r.column = static_cast<std::int64_t>(lineEnd == std::string_view::npos
                                                     ? bytesInLine_ + before.size()
                                                     : before.size() - lineEnd - 1);
        }
        if (latin1_)
            r.context = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>";
        if (open_.empty())
            r.context += "<r/>";
        for (std::size_t i = 0; i < open_.size(); ++i) {
            r.context += '<';
            r.context += open_[i].qname;
            const std::size_t last =
                i + 1 < open_.size() ? open_[i + 1].bindings : bindings_.size();
            for (std::size_t b = open_[i].bindings; b < last; ++b) {
                const Binding &binding = bindings_[b];
                r.context += binding.prefix.empty() ? " xmlns=" : " xmlns:";
                if (!binding.prefix.empty()) {
                    r.context += binding.prefix;
                    r.context += '=';
                }
                const char quote = binding.uri.find('"') == std::string_view::npos ? '"' : '\'';
                r.context += quote;
                r.context += binding.uri;
                r.context += quote;
            }
            r.context += '>';
        }
        r.latin1 = latin1_;
        return r;
    }

    void keepResume() { resume_ = true; }
};

} // namespace

bool scan(io::Stream &stream, const std::function<void(const PointElement &)> &found,
          std::optional<Resume> *resume)
{
    Scanner scanner(stream, found);
    if (resume)
        scanner.keepResume();
    const bool taken = scanner.run();
    if (!taken && resume)
        *resume = scanner.resume();
    return taken;
}

bool scan(std::string_view text, const std::function<void(const PointElement &)> &found)
{
    io::Stream stream(text);
    return scan(stream, found);
}

} // namespace gpx
