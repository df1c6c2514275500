// The scanner's input window: the bytes of the file that the stream holds, the cursor's place
// in them, and the line and column of the bytes dropped from the front, which say where a
// full parser takes over.
#pragma once

#include "gpx/xmltokens.h"
#include "io/stream.h"
#include "text/utf8.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace gpx {

class Window
{
public:
    explicit Window(io::Stream &stream) : stream_(stream)
    {
        view();
        at.p = begin_;
    }

    // The cursor, over the bytes held.
    xml::Cursor at;

    io::Stream &stream() const noexcept { return stream_; }
    const char *begin() const noexcept { return begin_; }

    // The file's offset of a held byte, and the held byte at an offset.
    std::size_t offset(const char *byte) const noexcept
    {
        return stream_.start() + static_cast<std::size_t>(byte - begin_);
    }
    const char *byteAt(std::size_t offset) const noexcept
    {
        return begin_ + (offset - stream_.start());
    }
    // Whether `v` views the held bytes, which move when the window reads on.
    bool holds(std::string_view v) const noexcept
    {
        return !v.empty() && v.data() >= begin_ && v.data() < at.end;
    }

    // Reads on, keeping the bytes from `keep` (held), at least `atLeast` more; the cursor
    // stays at its byte.
    bool more(const char *keep, std::size_t atLeast);

    // The line and the column of the held byte at offset `to`, as expat counts them: the
    // line from 1, the characters before it on its line (bytes, in ISO-8859-1).
    std::int64_t line(std::size_t to) const noexcept;
    std::int64_t column(std::size_t to) const noexcept;

private:
    void view() noexcept;
    // The bytes dropped from the front, counted for the line and the column.
    void passed(std::string_view dropped) noexcept;
    text::LineColumn lineColumnAt(std::size_t to) const noexcept;

    io::Stream &stream_;
    const char *begin_ = nullptr; // the held bytes
    text::LineColumn lineColumn_; // of the bytes dropped so far
    std::size_t bytesInLine_ = 0; // of them, after the last line end
};

} // namespace gpx
