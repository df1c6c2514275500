#include "gpxcount.h"

#include <utility>
#include <vector>

namespace gpxcount {

namespace {

// Declarations in scope beyond this many would make each lookup slow: give up instead.
constexpr std::size_t kMaxBindings = 64;

constexpr std::string_view kXmlNamespace = "http://www.w3.org/XML/1998/namespace";

bool space(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

struct Walker {
    explicit Walker(std::string_view text) : t(text) {}

    std::string_view t;
    std::size_t i = 0;
    std::vector<std::pair<std::string_view, std::string_view>> bindings; // prefix, namespace
    std::vector<std::size_t> marks; // bindings in scope before each open element
    Counts counts;

    // Skips past `end`, searched from `from`; false when it is not there.
    bool skipTo(std::string_view end, std::size_t from)
    {
        const std::size_t at = t.find(end, from);
        if (at == std::string_view::npos)
            return false;
        i = at + end.size();
        return true;
    }

    std::optional<std::string_view> lookup(std::string_view prefix) const
    {
        for (auto it = bindings.rbegin(); it != bindings.rend(); ++it) {
            if (it->first == prefix)
                return it->second;
        }
        if (prefix.empty())
            return std::string_view();
        if (prefix == "xml")
            return kXmlNamespace;
        return std::nullopt;
    }

    void close()
    {
        bindings.resize(marks.back());
        marks.pop_back();
    }

    // At an attribute's name in a start tag: reads the attribute and its quoted value and
    // moves `k` past them; a namespace declaration goes into scope. False when the tag ends
    // early or is not one this walker can follow.
    bool readAttribute(std::size_t &k)
    {
        const std::size_t start = k;
        while (k < t.size() && t[k] != '=' && !space(t[k]))
            ++k;
        const std::string_view attribute = t.substr(start, k - start);
        while (k < t.size() && (space(t[k]) || t[k] == '='))
            ++k;
        if (k >= t.size() || (t[k] != '"' && t[k] != '\''))
            return false;
        const std::size_t end = t.find(t[k], k + 1);
        if (end == std::string_view::npos)
            return false;
        const std::string_view value = t.substr(k + 1, end - k - 1);
        k = end + 1;
        const bool declaration = attribute == "xmlns" || attribute.starts_with("xmlns:");
        if (!declaration)
            return true;
        // References and line ends or tabs (which the parser turns into spaces) would
        // make the value differ from the namespace it declares.
        if (value.find_first_of("&\t\r\n") != std::string_view::npos ||
            bindings.size() >= kMaxBindings)
            return false;
        bindings.emplace_back(attribute.size() > 5 ? attribute.substr(6) : std::string_view(),
                              value);
        return true;
    }

    // A start tag read to its ">": the element is counted, below the root, under the
    // namespace its prefix names. False when the prefix is not declared.
    bool opened(std::string_view name, bool empty)
    {
        const std::size_t colon = name.find(':');
        const std::string_view prefix =
            colon == std::string_view::npos ? std::string_view() : name.substr(0, colon);
        const std::optional<std::string_view> ns = lookup(prefix);
        if (!ns)
            return false;
        if (marks.size() > 1)
            counts.add(colon == std::string_view::npos ? name : name.substr(colon + 1), *ns);
        if (empty)
            close();
        return true;
    }

    // At "<" of a start tag: reads it to its ">", the element's declarations into scope.
    bool startTag()
    {
        std::size_t k = i + 1;
        while (k < t.size() && !space(t[k]) && t[k] != '/' && t[k] != '>')
            ++k;
        const std::string_view name = t.substr(i + 1, k - i - 1);
        marks.push_back(bindings.size());
        bool empty = false;
        for (;;) {
            while (k < t.size() && space(t[k]))
                ++k;
            if (k >= t.size())
                return false;
            if (t[k] == '>')
                break;
            if (t[k] == '/') {
                empty = true;
                ++k;
                continue;
            }
            if (!readAttribute(k))
                return false;
        }
        i = k + 1;
        return opened(name, empty);
    }

    bool walk()
    {
        while ((i = t.find('<', i)) != std::string_view::npos) {
            const std::string_view rest = t.substr(i);
            bool ok = true;
            if (rest.starts_with("<!--"))
                ok = skipTo("-->", i + 4);
            else if (rest.starts_with("<![CDATA["))
                ok = skipTo("]]>", i + 9);
            else if (rest.starts_with("<?"))
                ok = skipTo("?>", i + 2);
            else if (rest.starts_with("<!"))
                return false; // a DOCTYPE: its entities are for the full parser
            else if (rest.starts_with("</")) {
                if (marks.empty())
                    return false;
                close();
                ok = skipTo(">", i + 2);
            } else {
                ok = startTag();
            }
            if (!ok)
                return false;
        }
        return marks.empty();
    }
};

} // namespace

void Counts::add(std::string_view local, std::string_view ns)
{
    if (local == "rtept") {
        ++rtept;
    } else if (local == "wpt") {
        ++wpt;
    } else if (local == "trkpt") {
        if (ns == kGpx11)
            ++trkptGpx11;
        else if (ns.empty())
            ++trkptNoNamespace;
        else if (ns == kGpx10)
            ++trkptGpx10;
        else if (trkptOther++ == 0)
            otherNamespace = std::string(ns);
    }
}

std::optional<Counts> count(std::string_view text)
{
    // A NUL byte means UTF-16 or UTF-32 (it has no place in XML otherwise): not for a walk of
    // bytes.
    if (text.find('\0') != std::string_view::npos)
        return std::nullopt;
    Walker w(text);
    if (!w.walk())
        return std::nullopt;
    return std::move(w.counts);
}

} // namespace gpxcount
