/*
 * Slides the held bytes along the stream, tallying what drops off the front, so that a position is
 * that tally carried on over the held bytes before it.
 */
#include "gpx/window.h"

namespace gpx {

void Window::view() noexcept
{
    const std::string_view held = stream_.held();
    begin_ = held.data();
    at.end = held.data() + held.size();
}

void Window::passed(std::string_view dropped) noexcept
{
    lineColumn_.advance(dropped);
    // Without a line end the count grows; with one it restarts after the last: "ab\ncd" leaves 5 -
    // 2 - 1 = 2.
    const std::size_t lineEnd = dropped.find_last_of("\r\n");
    bytesInLine_ = lineEnd == std::string_view::npos ? bytesInLine_ + dropped.size()
                                                     : dropped.size() - lineEnd - 1;
}

bool Window::more(const char *keep, std::size_t atLeast)
{
    // Offsets outlast the read, which may move the bytes and leave `keep` and the cursor dangling;
    // the dropped bytes are counted while still held.
    const std::size_t keepAt = offset(keep);
    const std::size_t from = offset(at.p);
    passed(std::string_view(begin_, static_cast<std::size_t>(keep - begin_)));
    const bool read = stream_.more(keepAt, atLeast);
    view();
    at.p = byteAt(from);
    return read;
}

text::LineColumn Window::lineColumnAt(std::size_t to) const noexcept
{
    text::LineColumn lc = lineColumn_;
    lc.advance(std::string_view(begin_, to - stream_.start()));
    return lc;
}

std::int64_t Window::line(std::size_t to) const noexcept
{
    return lineColumnAt(to).line();
}

std::int64_t Window::column(std::size_t to) const noexcept
{
    if (!at.latin1)
        return lineColumnAt(to).column() - 1;
    // Each byte is a character here; `bytesInLine_` counts only when no line end is held before
    // `to`.
    const std::string_view before(begin_, to - stream_.start());
    const std::size_t lineEnd = before.find_last_of("\r\n");
    return static_cast<std::int64_t>(lineEnd == std::string_view::npos
                                         ? bytesInLine_ + before.size()
                                         : before.size() - lineEnd - 1);
}

} // namespace gpx
