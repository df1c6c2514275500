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
#include <vector>

namespace gpx {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

class Scanner
{
public:
    Scanner(io::Stream &stream, const std::function<void(const PointElement &)> &found)
        : window_(stream), in_(window_.at), stream_(stream), found_(found)
    {}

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
            if (resume_ && !split_ && (!open_.empty() || rootClosed_))
                resumeAt_ = window_.offset(in_.p);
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
        if (resume_ && afterMarkup && (!open_.empty() || rootClosed_))
            resumeAt_ = window_.offset(in_.p);
        return rootSeen_ && open_.empty() && stream_.ok();
    }

    // Where the walk last stood between tokens inside or after the root, with the markup that
    // puts a full parser in the same state there; none when it never stood there.
    std::optional<Resume> resume() const
    {
        if (!resumeAt_ || *resumeAt_ < stream_.start())
            return std::nullopt;
        Resume r;
        r.from = *resumeAt_;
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
        if (resumeAt_ && *resumeAt_ < window_.offset(keep))
            resumeAt_.reset();
        return window_.more(keep, atLeast);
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
        const std::size_t start = window_.offset(in_.p);
        for (;;) {
            needMore_ = false;
            if (read())
                return true;
            const std::ptrdiff_t lookahead =
                16 + (open_.empty() ? 0 : static_cast<std::ptrdiff_t>(open_.back().qname.size()));
            if (stream_.atEnd() || (!needMore_ && in_.end - in_.p > lookahead))
                return false;
            in_.p = window_.byteAt(start);
            const char *keep = keepFromStart_ ? window_.begin() : in_.p;
            if (!refill(keep, 2 * static_cast<std::size_t>(in_.end - keep)))
                return false;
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

    // The attributes up to the end of the start tag; `selfClosing` tells how it ended.
    bool attributes(bool &selfClosing)
    {
        attributes_.clear();
        selfClosing = false;
        for (;;) {
            const bool space = in_.skipSpace();
            if (in_.p == in_.end)
                return false;
            if (*in_.p == '>') {
                ++in_.p;
                return true;
            }
            if (*in_.p == '/') {
                if (in_.end - in_.p < 2 || in_.p[1] != '>')
                    return false;
                in_.p += 2;
                selfClosing = true;
                return true;
            }
            xml::Attribute a;
            if (!space || !in_.attribute(a))
                return false;
            attributes_.push_back(a);
        }
    }

    // The element's expanded name, and a report when it is a point element below the root.
    bool element(std::string_view qname, std::size_t colon)
    {
        const std::string_view prefix =
            colon == std::string_view::npos ? std::string_view() : qname.substr(0, colon);
        const std::string_view local =
            colon == std::string_view::npos ? qname : qname.substr(colon + 1);
        if (xml::same(prefix, "xml") || xml::same(prefix, "xmlns"))
            return false;
        const Namespaces::Binding *b = namespaces_.lookup(prefix);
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

    bool startTag()
    {
        ++in_.p;
        std::string_view qname;
        std::size_t colon = 0;
        bool selfClosing = false;
        if (!in_.name(qname, colon) || !attributes(selfClosing))
            return false;
        const std::size_t mark = namespaces_.mark();
        if (!namespaces_.declare(attributes_) || !namespaces_.distinct(attributes_) ||
            !element(qname, colon)) {
            namespaces_.unbind(mark);
            return false;
        }
        if (selfClosing)
            namespaces_.unbind(mark);
        else
            open_.push_back({qname, mark});
        rootClosed_ = open_.empty();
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
        rootClosed_ = open_.empty();
        return true;
    }

    Window window_;
    xml::Cursor &in_; // the window's cursor
    io::Stream &stream_;
    bool resume_ = false;                 // whether to keep where a full parser could take over
    std::optional<std::size_t> resumeAt_; // that place, as an offset in the file
    bool split_ = false;    // a run of text or white space was cut by the end of the held bytes
    bool needMore_ = false; // a token cannot be judged without more of the file
    bool keepFromStart_ = false;   // the token needs the file from its start held
    std::deque<std::string> kept_; // names copied out of the held bytes, which move
    std::size_t keptOpen_ = 0;     // open elements whose names are copied
    bool rootSeen_ = false;
    bool rootClosed_ = false;
    bool doctypeSeen_ = false;
    const std::function<void(const PointElement &)> &found_;
    Namespaces namespaces_;
    std::vector<Open> open_;
    std::vector<xml::Attribute> attributes_;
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
