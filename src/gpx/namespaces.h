// The namespace bindings in scope while the scanner walks the elements: a stack in document
// order, and for many of them an index from each prefix to its innermost binding. Also the
// rules that need them: the namespace declarations of a start tag, its attributes told apart
// by name and by expanded name, and the namespace of a prefixed name.
#pragma once

#include "gpx/xmltokens.h"

#include <cstddef>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace gpx {

class Namespaces
{
public:
    struct Binding {
        std::string_view prefix;
        std::string_view uri;
        std::size_t shadowed; // the binding of the same prefix further out, or kNone
    };
    static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

    // The bindings in scope, innermost last; an element's are those from the mark it had.
    std::size_t mark() const noexcept { return bindings_.size(); }
    const std::vector<Binding> &bindings() const noexcept { return bindings_; }

    // Brings the namespace declarations among `attributes` into scope, for the element whose
    // bindings start at the current mark; false when one is not in the subset (a namespace
    // name that normalisation changes or that goes beyond ASCII), not allowed, or binds a
    // prefix the element binds already.
    bool declare(const std::vector<xml::Attribute> &attributes)
    {
        return attributes.empty() || declareAll(attributes);
    }
    // Drops the bindings from `mark` on.
    void unbind(std::size_t mark)
    {
        if (bindings_.size() > mark)
            unbindAll(mark);
    }

    // The innermost binding of `prefix` (empty: the default namespace), or none.
    const Binding *lookup(std::string_view prefix) const noexcept;
    // The same for the prefix of an element name that `cache` remembers a lookup for: the
    // lookup is made again only when the bindings in scope changed since.
    struct Cached {
        std::size_t version = kNone;
        const Binding *binding = nullptr;
    };
    const Binding *lookup(std::string_view prefix, Cached &cache) const noexcept
    {
        if (cache.version != version_) {
            cache.binding = lookup(prefix);
            cache.version = version_;
        }
        return cache.binding;
    }

    // No two attributes share a name, nor a namespace and local name; prefixed ones need a
    // bound prefix.
    bool distinct(const std::vector<xml::Attribute> &attributes);

    // Copies into `kept` the names that the bindings made since the last copy view in the
    // held bytes, which are about to move; `inHeld` tells whether a text views them.
    template <typename InHeld> void keepNames(std::deque<std::string> &kept, InHeld inHeld);

private:
    bool declareAll(const std::vector<xml::Attribute> &attributes);
    void unbindAll(std::size_t mark);
    bool bind(std::string_view prefix, std::string_view uri, std::size_t mark);
    bool attributeNamespace(std::string_view qname, std::size_t colon,
                            std::string_view &uri) const noexcept;

    // A prefixed attribute's expanded name.
    struct Expanded {
        std::string_view uri;
        std::string_view local;
    };

    std::vector<Binding> bindings_;
    std::size_t version_ = 0; // counts the changes to the bindings in scope
    std::unordered_map<std::string_view, std::size_t> innermost_; // prefix -> binding
    std::size_t keptBindings_ = 0;        // bindings whose names are copied out of the held bytes
    std::vector<std::string_view> names_; // scratch for the duplicate checks
    std::vector<Expanded> expanded_;
};

template <typename InHeld> void Namespaces::keepNames(std::deque<std::string> &kept, InHeld inHeld)
{
    auto keep = [&](std::string_view &v) {
        if (inHeld(v))
            v = kept.emplace_back(v);
    };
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

} // namespace gpx
