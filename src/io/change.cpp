/*
 * Takes a snapshot of an open descriptor and, after the read, compares it with a second one.
 * ChangeWatch keeps only the descriptor number, so the file must stay open until changed() has
 * been called. Separately, hook() holds one process-wide callback, which the setter replaces and
 * readers get by reference.
 */
#include "io/change.h"

#include <sys/stat.h>

#include <utility>

namespace io {

std::optional<FileIdentity> identityOf(int descriptor)
{
    struct stat st {
    };
    if (descriptor < 0 || fstat(descriptor, &st) != 0)
        return std::nullopt;
    auto nanoseconds = [](const timespec &t) {
        return static_cast<std::int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
    };
    return FileIdentity{static_cast<std::int64_t>(st.st_dev), static_cast<std::int64_t>(st.st_ino),
                        static_cast<std::int64_t>(st.st_size), nanoseconds(st.st_mtim),
                        nanoseconds(st.st_ctim)};
}

ChangeWatch::ChangeWatch(int descriptor) : descriptor_(descriptor), before_(identityOf(descriptor))
{}

std::size_t ChangeWatch::size() const noexcept
{
    return before_ && before_->size > 0 ? static_cast<std::size_t>(before_->size) : 0;
}

bool ChangeWatch::changed(std::size_t read, bool atEnd) const
{
    if (!before_)
        return true;
    const auto size = static_cast<std::size_t>(before_->size);
    // With a size of 100, 101 bytes read, or 40 with the end met, settles it; 40 without the end
    // needs the second snapshot.
    if (read > size || (atEnd && read != size))
        return true;
    const std::optional<FileIdentity> after = identityOf(descriptor_);
    return !after || !(*after == *before_);
}

namespace {

BetweenPieces &hook()
{
    static BetweenPieces h;
    return h;
}

} // namespace

void setBetweenPieces(BetweenPieces h)
{
    hook() = std::move(h);
}

const BetweenPieces &betweenPieces()
{
    return hook();
}

} // namespace io
