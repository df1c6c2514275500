// A live text (json::LiveText) for tests and the fuzz target: its bytes are a control
// character until they are made present, and again once they are let go of, so that a reader
// that looks at a byte it did not make present reads otherwise than on the whole text.
#pragma once

#include "json/reader.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace support {

// `changed` makes every later ensure fail, as a file that changed does.
class Poisoned final : public json::LiveText
{
public:
    explicit Poisoned(std::string text)
        : real_(std::move(text)), shown_(real_.size(), kPoison), touched_(real_.size() / kPage + 1)
    {}
    static constexpr char kPoison = '\x01';

    std::string_view view() const { return shown_; }
    bool ensure(std::size_t from, std::size_t to) noexcept override
    {
        ++ensures;
        to = std::min(to, real_.size());
        for (std::size_t at = from; at < to;) {
            const std::size_t page = at / kPage, end = std::min(to, (page + 1) * kPage);
            std::memcpy(shown_.data() + at, real_.data() + at, end - at);
            touched_[page] = 1;
            at = end;
        }
        return !changed;
    }
    // Poisons the pages made present in [from, to), the parts of them in it.
    void release(std::size_t from, std::size_t to) noexcept override
    {
        ++releases;
        to = std::min(to, real_.size());
        for (std::size_t page = from / kPage; page * kPage < to; ++page) {
            if (!touched_[page])
                continue;
            const std::size_t a = std::max(from, page * kPage);
            const std::size_t b = std::min(to, (page + 1) * kPage);
            std::memset(shown_.data() + a, kPoison, b - a);
            touched_[page] = a > page * kPage || b < std::min(real_.size(), (page + 1) * kPage);
        }
    }

    int ensures = 0, releases = 0;
    bool changed = false;

private:
    static constexpr std::size_t kPage = 4096;
    std::string real_;
    std::string shown_;
    std::vector<char> touched_; // per page: whether bytes of it may be present
};

} // namespace support
