/*
 * Works out how many characters entity references add to a text, without expanding them.
 * Declarations have to come first; each reference then adds its entity's full length to a running
 * total, and the reference that takes the total past the bound is reported once.
 */
#include "gpx/entities.h"

#include "text/utf8.h"

namespace gpx {

void EntityCount::declare(std::string_view name, std::string_view value)
{
    entities_.try_emplace(std::string(name),
                          Entity{std::string(value), std::nullopt,
                                 value.find_first_of("<&]") != std::string_view::npos});
}

// Nested references are followed recursively and the result is stored in the entity. With a
// declared as xy and b as two references to a, b has length 4, and a is measured once.
std::size_t EntityCount::length(Entity &e, int level)
{
    if (e.length)
        return *e.length;
    // A cycle has no stored length to stop at, so depth ends it; the value returned is already
    // over the bound and makes the entities above it exceed it too.
    if (level > 64)
        return kMaxEntityExpansion + 1;
    std::size_t n = 0;
    const std::string_view v = e.value;
    for (std::size_t i = 0; i < v.size() && n <= kMaxEntityExpansion;) {
        const std::size_t amp = v.find('&', i);
        const std::size_t semi = amp == std::string_view::npos ? amp : v.find(';', amp);
        // Without a further complete reference, the rest counts as plain characters.
        if (semi == std::string_view::npos) {
            n += text::characters(v.substr(i));
            break;
        }
        n += text::characters(v.substr(i, amp - i));
        const auto referenced = entities_.find(std::string(v.substr(amp + 1, semi - amp - 1)));
        if (referenced != entities_.end())
            n += length(referenced->second, level + 1);
        else // a predefined entity, kept as written in the value
            n += text::characters(v.substr(amp, semi + 1 - amp));
        i = semi + 1;
    }
    e.length = n;
    return n;
}

bool EntityCount::reference(const std::string &name, bool inContent)
{
    const auto it = entities_.find(name);
    if (it == entities_.end())
        return false;
    unexpanded_ = unexpanded_ || (inContent && it->second.markup);
    added_ += length(it->second);
    if (added_ <= kMaxEntityExpansion || past_)
        return false;
    past_ = true;
    return true;
}

bool EntityCount::referencesInTag(std::string_view tag)
{
    for (std::size_t amp = tag.find('&'); amp != std::string_view::npos && !past_;
         amp = tag.find('&', amp + 1)) {
        const std::size_t semi = tag.find(';', amp);
        if (semi == std::string_view::npos)
            break;
        if (reference(std::string(tag.substr(amp + 1, semi - amp - 1))))
            return true;
    }
    return false;
}

} // namespace gpx
