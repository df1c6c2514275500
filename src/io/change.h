// Whether a file changed while it was read: the one rule of both readers, the block reads of
// roadbooks and the stream of GPX files.
#pragma once

#include <QString>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>

namespace io {

// What the system says of an open file: which file it is (device and inode), its size, and the
// times of its last write and of its last change of any kind, in nanoseconds. A write to the
// file, a truncation or an append moves the size or the times; a file renamed over the path
// is another file, but the open file is still the one it was.
struct FileIdentity {
    std::int64_t device = 0, inode = 0, size = 0, modified = 0, changed = 0;
    bool operator==(const FileIdentity &) const = default;
};
// None when the system gives no answer.
std::optional<FileIdentity> identityOf(int descriptor);

// A read of an open file from its start to its end, or to wherever the reader stopped. The
// file counts as changed when what the system says of it afterwards differs from what it said
// when the read began, or when the read met the end of the file earlier or later than the size
// said, or when nothing could be learnt of it. Where a file system keeps coarse times, a write
// of the same size that falls in the same tick of its clock as the read's start leaves the
// times as they were; a write in a later tick, or one that moves the size, is still caught.
class ChangeWatch
{
public:
    explicit ChangeWatch(int descriptor);

    // The size the system gave when the read began.
    std::size_t size() const noexcept;
    // After a read that has taken `read` bytes from the start of the file; `atEnd`: the
    // read met the end of the file there.
    bool changed(std::size_t read, bool atEnd) const;

private:
    int descriptor_;
    std::optional<FileIdentity> before_;
};

// A test's hand in a read, so that a test can change a file between a read's start and its
// end without depending on timing: called after each piece that a reader of a file has read,
// with the file's path and the offset where the piece ends, and by the last check of a file
// read before (FileBytes::unchanged) once more before its first piece, with 0. None by
// default; a program never sets it.
using BetweenPieces = std::function<void(const QString &path, std::size_t readSoFar)>;
void setBetweenPieces(BetweenPieces hook);
// The hand, for the readers; empty when none is set.
const BetweenPieces &betweenPieces();

} // namespace io
