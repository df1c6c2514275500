// The scanner: the walk over the tokens as the pieces of the file arrive, the elements and
// their namespaces, the point elements it reports, and the place where it hands the file to
// the full parser. The token rules are in xmltokens, the bindings in namespaces, the bytes
// held in window.
#include "gpx/scanner.h"

#include "gpx/doctype.h"
#include "gpx/namespaces.h"
#include "gpx/window.h"
#include "gpx/xmltokens.h"
#include "io/stream.h"

#include <algorithm>
#include <deque>
#include <string>
#include <unordered_map>
#include <vector>

namespace gpx {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

class Scanner
{
public:
    Scanner(io::Stream &stream, const std::function<void(const PointElement &)> &found)
        : window_(stream), in_(window_.at), stream_(stream), found_(found)
    {
        known_.reserve(kKnown);
    }

    bool run()
    {
        // The byte-order mark, the XML declaration and the markup tested at "<" are all
        // judged with this much ahead of them, unless the file ends first.
        if (!ahead())
            return false;
        const bool bom = in_.startsWith(kByteOrderMark);
        if (bom)
            in_.p += kByteOrderMark.size();
        if (in_.startsWith("<?xml") && in_.end - in_.p > 5 && xml::isSpace(in_.p[5]) &&
            !attempt([&] { return in_.declaration(bom); }))
            return false;
        bool afterMarkup = false;
        while (in_.p < in_.end || !stream_.atEnd()) {
            if (!ahead())
                return false;
            if (in_.p == in_.end)
                break;
            // Every token before this one was read and is well-formed: the state here is
            // where a full parser could take over, unless a run of text or white space
            // goes on here from the piece before.
            if (resume_ && !split_ && rootSeen_)
                resumeAt_ = in_.p;
            split_ = false;
            afterMarkup = *in_.p == '<';
            if (!afterMarkup) {
                if (open_.empty()) {
                    // Outside the root element only white space may stand.
                    if (!in_.skipSpace())
                        return false;
                    split_ = in_.p == in_.end && !stream_.atEnd();
                } else if (!attempt([&] { return in_.text(!stream_.atEnd(), split_); })) {
                    return false;
                }
                continue;
            }
            if (!attempt([&] { return markup(); }))
                return false;
        }
        // After complete markup nothing is pending; text at the end is taken over from its
        // start, where a line end may still be joined.
        if (resume_ && afterMarkup && rootSeen_)
            resumeAt_ = in_.p;
        return rootSeen_ && open_.empty() && stream_.ok();
    }

    // Where the walk last stood between tokens inside or after the root, with the markup that
    // puts a full parser in the same state there; none when it never stood there.
    std::optional<Resume> resume() const
    {
        if (!resumeAt_)
            return std::nullopt;
        Resume r;
        r.from = window_.offset(resumeAt_);
        // The place is never between the CR and the LF of a line end.
        r.line = window_.line(r.from);
        r.column = window_.column(r.from);
        if (in_.latin1)
            r.context = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>";
        if (open_.empty())
            r.context += "<r/>";
        const std::vector<Namespaces::Binding> &bindings = namespaces_.bindings();
        for (std::size_t i = 0; i < open_.size(); ++i) {
            r.context += '<';
            r.context += open_[i].qname;
            const std::size_t last = i + 1 < open_.size() ? open_[i + 1].bindings : bindings.size();
            for (std::size_t b = open_[i].bindings; b < last; ++b) {
                const Namespaces::Binding &binding = bindings[b];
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
        r.latin1 = in_.latin1;
        return r;
    }

    void keepResume() { resume_ = true; }

private:
    // Bytes held ahead of a token before it is read, where the file goes on so far.
    static constexpr std::ptrdiff_t kAhead = 64;
    static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
    // The most element names kept, and attribute names kept for each.
    static constexpr std::size_t kKnown = 64;
    static constexpr std::size_t kFewAttributes = 8;

    // What an element's name says by itself: its prefix, whether an element may have it,
    // and the kind of point element its local name makes it, if any.
    struct ElementName {
        std::string_view prefix;
        bool allowed = false;
        std::optional<PointElement::Kind> kind;
    };

    // Exporters write one pattern of elements for every point, so a start tag's name and
    // its attribute names are most often those that followed the name before it the last
    // time. The element names met so far are kept once each, with what followed them; the
    // name at the cursor is compared with the one expected in one compare, and only read by
    // the name rule when it is another. The byte after it is judged either way.
    struct Known {
        std::string qname;
        std::size_t colon = std::string_view::npos;
        ElementName name;                    // what the name says by itself
        Namespaces::Cached scope;            // the binding of its prefix
        std::size_t next = kNone;            // the known name of the start tag after it, last time
        std::vector<std::string> attributes; // of its last start tag, when remembered
    };

    struct Open {
        std::string_view qname;
        std::size_t bindings;
    };

    // Reads on, keeping the bytes from `keep` (held), at least `atLeast` more. The names
    // that open elements and bindings view in the held bytes are copied first, since the
    // bytes move; each is copied once. The place where a full parser can take over must
    // stay held, or it is forgotten.
    bool refill(const char *keep, std::size_t atLeast = 0)
    {
        keepNames();
        const bool resumeKept = resumeAt_ && resumeAt_ >= keep;
        const std::size_t resumeFrom = resumeKept ? window_.offset(resumeAt_) : 0;
        const bool read = window_.more(keep, atLeast);
        resumeAt_ = resumeKept && resumeFrom >= stream_.start() && resumeFrom <= stream_.end()
                        ? window_.byteAt(resumeFrom)
                        : nullptr;
        return read;
    }

    // At least kAhead bytes held from the cursor, or all that the file still has.
    bool ahead()
    {
        while (in_.end - in_.p < kAhead && !stream_.atEnd()) {
            if (!refill(in_.p))
                return false;
        }
        return stream_.ok();
    }

    // Reads one token with `read`: when it fails close to the end of what is held and the
    // file goes on, the token may only be cut short, so it is read again from its start
    // with twice as much held, until it is read or fails with room to spare.
    template <typename Read> bool attempt(Read read)
    {
        // Nothing reads on while a token is read, so its start stays where it is until the
        // window reads on.
        const char *start = in_.p;
        for (;;) {
            needMore_ = false;
            if (read())
                return true;
            const std::ptrdiff_t lookahead =
                16 + (open_.empty() ? 0 : static_cast<std::ptrdiff_t>(open_.back().qname.size()));
            if (stream_.atEnd() || (!needMore_ && in_.end - in_.p > lookahead))
                return false;
            in_.p = start;
            const char *keep = keepFromStart_ ? window_.begin() : in_.p;
            if (!refill(keep, 2 * static_cast<std::size_t>(in_.end - keep)))
                return false;
            start = in_.p;
        }
    }

    // Copies into kept_ the names that the open elements and the bindings pushed since the
    // last copy view in the held bytes.
    void keepNames()
    {
        const auto inHeld = [this](std::string_view v) { return window_.holds(v); };
        for (std::size_t i = keptOpen_; i < open_.size(); ++i) {
            if (inHeld(open_[i].qname))
                open_[i].qname = kept_.emplace_back(open_[i].qname);
        }
        keptOpen_ = open_.size();
        namespaces_.keepNames(kept_, inHeld);
    }

    // At "<": the comment, CDATA section, instruction, document type declaration or tag it
    // opens. A declaration out of place and a second root element are not followed.
    bool markup()
    {
        const char next = in_.end - in_.p > 1 ? in_.p[1] : '\0';
        if (next == '!') {
            if (in_.startsWith("<!--"))
                return in_.comment();
            if (in_.startsWith("<![CDATA["))
                return !open_.empty() && in_.cdata();
            if (!rootSeen_ && !doctypeSeen_ && in_.startsWith("<!DOCTYPE"))
                return doctype();
            return false;
        }
        if (next == '?')
            return in_.instruction();
        if (next == '/')
            return endTag();
        if (rootSeen_ && open_.empty())
            return false;
        if (!startTag())
            return false;
        rootSeen_ = true;
        return true;
    }

    // A document type declaration is judged by expat, with the text before it: the file from
    // its start must be held.
    bool doctype()
    {
        if (stream_.start() != 0)
            return false;
        const std::string_view held(window_.begin(),
                                    static_cast<std::size_t>(in_.end - window_.begin()));
        const DoctypeEnd end = plainDoctypeEnd(held, stream_.atEnd());
        if (end.unfinished) {
            needMore_ = keepFromStart_ = true;
            return false;
        }
        if (!end.end || *end.end <= static_cast<std::size_t>(in_.p - window_.begin()) ||
            *end.end > held.size())
            return false;
        in_.p = window_.begin() + *end.end;
        doctypeSeen_ = true;
        keepFromStart_ = false;
        return true;
    }

    // The attributes up to the end of the start tag of the known name `k` (or none);
    // `selfClosing` tells how it ended, `told` that they were the names its last start tag
    // had, which were told apart then.
    bool attributes(std::size_t k, bool &selfClosing, bool &told)
    {
        attributes_.clear();
        selfClosing = told = false;
        const std::vector<std::string> *names = k == kNone ? nullptr : &known_[k].attributes;
        bool expected = names != nullptr; // each so far the one at its place in names
        for (;;) {
            const bool space = in_.skipSpace();
            if (in_.p == in_.end)
                return false;
            if (*in_.p == '>' || *in_.p == '/') {
                if (*in_.p == '/' && (in_.end - in_.p < 2 || in_.p[1] != '>'))
                    return false;
                selfClosing = *in_.p == '/';
                in_.p += selfClosing ? 2 : 1;
                told = expected && names->size() == attributes_.size();
                return true;
            }
            if (!space)
                return false;
            xml::Attribute a{};
            const std::size_t i = attributes_.size();
            if (expected && i < names->size() && in_.nameIs((*names)[i])) {
                a.qname = (*names)[i];
                a.colon = std::string_view::npos;
                if (!in_.attributeValue(a))
                    return false;
            } else {
                expected = false;
                if (!in_.attribute(a))
                    return false;
            }
            attributes_.push_back(a);
        }
    }

    static ElementName elementName(std::string_view qname, std::size_t colon) noexcept
    {
        ElementName n;
        n.prefix = colon == std::string_view::npos ? std::string_view() : qname.substr(0, colon);
        n.allowed = !xml::same(n.prefix, "xml") && !xml::same(n.prefix, "xmlns");
        n.kind = pointKind(colon == std::string_view::npos ? qname : qname.substr(colon + 1));
        return n;
    }

    // The element's expanded name, and a report when it is a point element below the root;
    // `cache` keeps the lookup of its prefix for the next element of that name.
    bool element(const ElementName &name, Namespaces::Cached &cache)
    {
        if (!name.allowed)
            return false;
        const Namespaces::Binding *b = namespaces_.lookup(name.prefix, cache);
        if (!name.prefix.empty() && !b)
            return false;
        const std::string_view uri = b ? b->uri : std::string_view();
        if (open_.empty() || !name.kind)
            return true;
        const PointElement::Kind kind = *name.kind;
        PointElement e{kind, uri, std::nullopt, std::nullopt};
        if (kind == PointElement::Kind::TrackPoint) {
            // A coordinate is read with the white space around it, so the tabs and line ends
            // that normalisation would turn into spaces change nothing; references do.
            for (const xml::Attribute &a : attributes_) {
                const bool lat = xml::same(a.qname, "lat");
                if (!lat && !xml::same(a.qname, "lon"))
                    continue;
                if (a.referenced)
                    return false;
                (lat ? e.lat : e.lon) = a.value;
            }
        }
        found_(e);
        return true;
    }

    // The known name of index `k`, taken at the cursor.
    std::string_view knownName(std::size_t k, std::size_t &colon) const noexcept
    {
        colon = known_[k].colon;
        return known_[k].qname;
    }

    // The index of a name that name() took, kept from now on; none once kKnown are kept.
    std::size_t intern(std::string_view qname, std::size_t colon)
    {
        if (const auto it = knownIndex_.find(qname); it != knownIndex_.end())
            return it->second;
        if (known_.size() == kKnown)
            return kNone;
        Known &k = known_.emplace_back();
        k.qname = std::string(qname);
        k.colon = colon;
        k.name = elementName(k.qname, colon);
        knownIndex_.emplace(k.qname, known_.size() - 1);
        return known_.size() - 1;
    }

    // Keeps the attribute names of a start tag of the known name `k`, told apart, for the
    // next one: a few, none prefixed, whose distinct names say all that needs telling apart.
    void rememberAttributes(std::size_t k)
    {
        std::vector<std::string> names;
        if (attributes_.size() <= kFewAttributes &&
            std::none_of(attributes_.begin(), attributes_.end(), [](const xml::Attribute &a) {
                return a.colon != std::string_view::npos;
            })) {
            for (const xml::Attribute &a : attributes_)
                names.emplace_back(a.qname);
        }
        known_[k].attributes = std::move(names);
    }

    bool startTag()
    {
        ++in_.p;
        std::string_view qname;
        std::size_t colon = 0;
        const std::size_t next = lastKnown_ == kNone ? kNone : known_[lastKnown_].next;
        std::size_t k = next;
        if (next != kNone && in_.nameIs(known_[next].qname)) {
            qname = knownName(next, colon);
        } else {
            if (!in_.name(qname, colon))
                return false;
            k = intern(qname, colon);
            if (k != kNone)
                qname = knownName(k, colon);
        }
        bool selfClosing = false, told = false;
        if (!attributes(k, selfClosing, told))
            return false;
        const std::size_t mark = namespaces_.mark();
        Namespaces::Cached once; // for a name not kept
        if (!namespaces_.declare(attributes_) || (!told && !namespaces_.distinct(attributes_)) ||
            !(k == kNone ? element(elementName(qname, colon), once)
                         : element(known_[k].name, known_[k].scope))) {
            namespaces_.unbind(mark);
            return false;
        }
        if (k != kNone) {
            if (lastKnown_ != kNone)
                known_[lastKnown_].next = k;
            if (!told)
                rememberAttributes(k);
        }
        lastKnown_ = k;
        if (selfClosing)
            namespaces_.unbind(mark);
        else
            open_.push_back({qname, mark});
        return true;
    }

    bool endTag() noexcept
    {
        in_.p += 2;
        if (open_.empty())
            return false;
        // The name must be the open element's, and end there.
        const std::string_view qname = open_.back().qname;
        if (static_cast<std::size_t>(in_.end - in_.p) <= qname.size() ||
            !xml::same(std::string_view(in_.p, qname.size()), qname))
            return false;
        in_.p += qname.size();
        if (!xml::endsName(*in_.p))
            return false;
        in_.skipSpace();
        if (in_.p == in_.end || *in_.p != '>')
            return false;
        ++in_.p;
        namespaces_.unbind(open_.back().bindings);
        open_.pop_back();
        keptOpen_ = std::min(keptOpen_, open_.size());
        return true;
    }

    Window window_;
    xml::Cursor &in_; // the window's cursor
    io::Stream &stream_;
    bool resume_ = false;            // whether to keep where a full parser could take over
    const char *resumeAt_ = nullptr; // that place, in the held bytes
    bool split_ = false;    // a run of text or white space was cut by the end of the held bytes
    bool needMore_ = false; // a token cannot be judged without more of the file
    bool keepFromStart_ = false;   // the token needs the file from its start held
    std::deque<std::string> kept_; // names copied out of the held bytes, which move
    std::size_t keptOpen_ = 0;     // open elements whose names are copied
    bool rootSeen_ = false;        // the root start tag was read: the walk is inside or after it
    bool doctypeSeen_ = false;
    const std::function<void(const PointElement &)> &found_;
    Namespaces namespaces_;
    std::vector<Open> open_;
    std::vector<xml::Attribute> attributes_;
    std::vector<Known> known_; // reserved whole, so that views of the names stay put
    std::unordered_map<std::string_view, std::size_t> knownIndex_;
    std::size_t lastKnown_ = kNone; // the known name of the last start tag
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
