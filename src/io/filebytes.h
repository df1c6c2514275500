// The bytes of a file, read whole into memory: the one reader of roadbooks and GPX files.
#pragma once

#include "io/change.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cstddef>
#include <optional>

namespace io {

// Roadbooks and GPX files run to hundreds of megabytes. Large files are read into memory that
// the system may back with huge pages, so that filling it costs a few hundred page faults
// rather than tens of thousands; the memory is not cleared before the read fills it, and the
// bytes are never copied after it: a GPX file is tested and read in place, and a roadbook's
// document keeps its elements as slices of these bytes. The file is only read, never mapped,
// so a file truncated or rewritten while it is read gives what the read saw, never a fault;
// and what the read saw is then never shown: a file that changed while it was read (the rule
// of io/change.h) gives no bytes, and says so, so that no step of a click ever works on a mix
// of the old file and the new.
//
// The file stays open as long as its bytes are held, so that a result made from them can be
// checked against the file before it takes its name: unchanged() reads the file a second time
// and compares it with the bytes the first read saw. A rewrite that leaves size and times as
// they were (a coarse clock) shows in the bytes.
//
// Filling memory the process has not touched before costs far more than the read itself (a
// huge page freed a few seconds earlier has often gone back to the system). So the memory of
// a large read is kept for the life of the process and lent to the next large read once no
// one holds the bytes of the last: one document at a time holds the lease, and a read while
// it is held gets memory of its own. Only the bytes this read put there are ever shown; what
// lies past them, from an earlier file, is never looked at.
class FileBytes
{
public:
    // The file read `piece` bytes at a time, to its end.
    static constexpr std::size_t kPiece = std::size_t{8} << 20;
    explicit FileBytes(const QString &path, std::size_t piece = kPiece);
    ~FileBytes();
    FileBytes(const FileBytes &) = delete;
    FileBytes &operator=(const FileBytes &) = delete;

    // The whole file, viewed in place; none when it could not be read or changed while it
    // was read.
    std::optional<QByteArray> bytes() const;
    // Whether the file changed while it was read.
    bool changed() const noexcept { return changed_; }
    // Whether the file is still exactly what bytes() shows: read again from its start to its
    // end through one buffer of `piece` bytes, every byte the same and its size and times as
    // they were when the first read began. False when there were no bytes or the file could
    // not be read again. The readers' seam is called once before the first piece, with 0
    // bytes read, and after each piece.
    static constexpr std::size_t kCheckPiece = std::size_t{1} << 20;
    bool unchanged(std::size_t piece = kCheckPiece) const;

private:
    bool reserve(std::size_t capacity);
    void release() noexcept;

    char *data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
    bool mapped_ = false;
    bool leased_ = false; // data_ is the process's kept memory, lent to this read
    bool read_ = false;
    bool changed_ = false;
    QString path_;
    mutable QFile file_; // open from the first read to the last check

    std::optional<ChangeWatch> watch_;
};

} // namespace io
