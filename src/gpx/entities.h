// The bound on what entity references may add to a GPX file, and the count that keeps it.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace gpx {

// Characters that entity references may add to a GPX file in all: far more than any GPX file
// needs, far too little for an expansion bomb to cost time or memory.
inline constexpr std::size_t kMaxEntityExpansion = std::size_t{1} << 20;

// The characters that references to a text's internal general entities add, worked out from
// the declarations without expanding anything: each entity's full length is counted once.
class EntityCount
{
public:
    // An entity as the DTD declares it; the first declaration of a name wins, as it does in
    // expansion.
    void declare(std::string_view name, std::string_view value);
    bool empty() const noexcept { return entities_.empty(); }

    // Adds what a reference to `name` expands to; an undeclared name adds nothing. Gives
    // true when this reference takes the total past the bound (once: later ones give false).
    // Only a text without markup or references expands in content to nothing but
    // characters: a reference in content to any other is noted as unexpanded.
    bool reference(const std::string &name, bool inContent = false);
    // Adds the references in the attribute values of a raw start tag, where every `&` opens
    // one, up to the next `;`. Gives true as reference() does.
    bool referencesInTag(std::string_view tag);

    bool past() const noexcept { return past_; }
    bool unexpanded() const noexcept { return unexpanded_; }

private:
    struct Entity {
        std::string value; // the replacement text
        std::optional<std::size_t> length;
        bool markup = false; // whether it holds markup or references
    };
    // The full length of an entity's expansion. A cycle, or a length over the bound, gives a
    // length over the bound.
    std::size_t length(Entity &e, int level = 0);

    std::unordered_map<std::string, Entity> entities_;
    std::size_t added_ = 0;
    bool past_ = false;
    bool unexpanded_ = false;
};

} // namespace gpx
