/*
 * Keeps the stack of prefix bindings for the open elements and checks a start tag's attributes
 * against it. Declarations are pushed through bind, which also points the prefix index at the new
 * entry; unbindAll pops them and puts the index back. Declaring comes before distinct, because an
 * attribute's prefix may be declared on its own element, even after it. A failed declaration
 * leaves the bindings pushed so far in place, so the caller must unbind to the mark it took
 * beforehand.
 */
#include "gpx/namespaces.h"

#include <algorithm>
#include <functional>
#include <unordered_set>

namespace gpx {

namespace {

// The namespace the prefix `xml` is bound to, in every document.
constexpr std::string_view kXmlNamespace = "http://www.w3.org/XML/1998/namespace";

// Up to this many attributes or namespace bindings are compared one by one; past it, they
// are sorted or hashed, so that an element of a great many attributes costs no quadratic time.
constexpr std::size_t kFew = 8;

// Whether no two entries are equal: one by one for a few, through a hash for many.
template <typename T, typename Equal, typename Hash = std::hash<T>>
bool allDistinct(const std::vector<T> &items, Equal equal, Hash hash = Hash())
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
    // Twice as many buckets as items keeps the set from rehashing while it fills; items that
    // compare equal must also hash equal.
    std::unordered_set<T, Hash, Equal> seen(items.size() * 2, hash, equal);
    for (const T &item : items) {
        if (!seen.insert(item).second)
            return false;
    }
    return true;
}

} // namespace

bool Namespaces::bind(std::string_view prefix, std::string_view uri, std::size_t mark)
{
    const auto [it, fresh] = innermost_.try_emplace(prefix, bindings_.size());
    // An index at or past mark belongs to the same element, so the prefix is declared twice. With
    // mark 3, an entry at 1 is shadowed, while one at 3 is refused.
    if (!fresh && it->second >= mark)
        return false;
    const std::size_t shadowed = fresh ? kNone : it->second;
    // The size before the push is the index the new binding will get.
    it->second = bindings_.size();
    bindings_.push_back({prefix, uri, shadowed});
    ++version_;
    return true;
}

void Namespaces::unbindAll(std::size_t mark)
{
    // Cached lookups hold pointers into bindings_, so each change to the stack must make them
    // stale.
    ++version_;
    // Popping from the innermost end lets each binding restore the one it shadowed.
    while (bindings_.size() > mark) {
        const Binding &b = bindings_.back();
        if (b.shadowed == kNone)
            innermost_.erase(b.prefix);
        else
            innermost_[b.prefix] = b.shadowed;
        bindings_.pop_back();
    }
    // Without this, a later binding pushed at a freed index would count as copied, and keepNames
    // would leave its views in bytes that move.
    keptBindings_ = std::min(keptBindings_, bindings_.size());
}

const Namespaces::Binding *Namespaces::lookup(std::string_view prefix) const noexcept
{
    if (bindings_.size() > kFew) {
        const auto it = innermost_.find(prefix);
        return it == innermost_.end() ? nullptr : &bindings_[it->second];
    }
    // Searching from the back finds the innermost binding first, as the index does.
    for (auto it = bindings_.rbegin(); it != bindings_.rend(); ++it) {
        if (xml::same(it->prefix, prefix))
            return &*it;
    }
    return nullptr;
}

bool Namespaces::attributeNamespace(std::string_view qname, std::size_t colon,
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

bool Namespaces::declareAll(const std::vector<xml::Attribute> &attributes)
{
    const std::size_t mark = bindings_.size();
    if (attributes.size() > kFew)
        innermost_.reserve(innermost_.size() + attributes.size());
    for (const xml::Attribute &a : attributes) {
        if (!xml::isXmlns(a.qname, a.colon))
            continue;
        if (a.spaced || a.referenced) // a namespace name that normalisation changes
            return false;
        // Names beyond ASCII are left to the full parser, which gives them in UTF-8.
        if (std::any_of(a.value.begin(), a.value.end(),
                        [](char c) { return static_cast<unsigned char>(c) >= 0x80; }))
            return false;
        if (a.colon == std::string_view::npos) {
            // An empty value is accepted here: it binds the default namespace to an empty name,
            // hiding an outer one.
            if (!bind({}, a.value, mark))
                return false;
        } else {
            // Skips the six characters of "xmlns:", so "xmlns:a" binds "a".
            const std::string_view prefix = a.qname.substr(6);
            if (prefix == "xml" || prefix == "xmlns" || a.value.empty() ||
                !bind(prefix, a.value, mark))
                return false;
        }
    }
    return true;
}

bool Namespaces::distinct(const std::vector<xml::Attribute> &attributes)
{
    const std::size_t n = attributes.size();
    if (n == 0)
        return true;
    if (n <= kFew) {
        for (std::size_t i = 1; i < n; ++i) {
            for (std::size_t j = 0; j < i; ++j) {
                if (xml::same(attributes[i].qname, attributes[j].qname))
                    return false;
            }
        }
    } else { // a namespace attribute given twice was found when it was bound
        names_.clear();
        for (const xml::Attribute &a : attributes) {
            if (!xml::isXmlns(a.qname, a.colon))
                names_.push_back(a.qname);
        }
        if (!allDistinct(names_, xml::same))
            return false;
    }
    expanded_.clear();
    for (const xml::Attribute &a : attributes) {
        // An attribute without a prefix is in no namespace, not the default one, so comparing its
        // qname was enough.
        if (a.colon == std::string_view::npos || xml::isXmlns(a.qname, a.colon))
            continue;
        std::string_view uri;
        if (!attributeNamespace(a.qname, a.colon, uri))
            return false;
        expanded_.push_back({uri, a.qname.substr(a.colon + 1)});
    }
    // Catches a:x and b:x when both prefixes are bound to the same namespace.
    return expanded_.size() < 2 || allDistinct(
                                       expanded_,
                                       [](const Expanded &x, const Expanded &y) {
                                           return xml::same(x.local, y.local) && x.uri == y.uri;
                                       },
                                       [](const Expanded &x) {
                                           const std::hash<std::string_view> h;
                                           return h(x.local) * 31 + h(x.uri);
                                       });
}

} // namespace gpx
