// The bytes of a file, read as they are needed: the one reader of roadbooks.
#pragma once

#include "io/change.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace io {

// Roadbooks run to hundreds of megabytes, and most of their bytes are the points of a track
// that a click reads once to check it and once more to write them out. So the file is never
// held whole: its bytes have their places in one stretch of address space as large as the
// file, which costs no memory until a block is read into it, and a block that has been used
// is let go (release) and read again when it is asked for (ensure). A reader keeps pointers
// into the stretch; they stay valid across a release, and what they point at is the file's
// again once ensured.
//
// The file is read a block at a time (kBlock bytes, through the same place in the stretch)
// and never mapped, so a file truncated or rewritten meanwhile gives what the read saw, never
// a fault. The first read of each block notes a hash of its bytes; a block read again must
// have the same, and a file whose block differs counts as changed from then on (changed()).
// What the system says of the file (the rule of io/change.h) is compared at the end of the
// first reading (finished) and at the end (unchanged), so that a rewrite of the same size in
// one tick of a coarse clock shows in the bytes, and any other change in the times or size.
class FileBytes
{
public:
    static constexpr std::size_t kBlock = std::size_t{1} << 20;
    // Opens the file; `block`: the bytes read at a time (tests take small ones).
    explicit FileBytes(const QString &path, std::size_t block = kBlock);
    ~FileBytes();
    FileBytes(const FileBytes &) = delete;
    FileBytes &operator=(const FileBytes &) = delete;

    // Whether the file is open and its size is known.
    bool opened() const noexcept { return data_ != nullptr; }
    // The file's place in memory, `size()` bytes from data(): only the bytes ensured since
    // their last release are the file's.
    const char *data() const noexcept { return data_; }
    std::size_t size() const noexcept { return size_; }

    // Makes the bytes [from, to) the file's, reading the blocks that hold them; false when a
    // block could not be read, was cut short or differs from its first read (then changed()
    // is true, and the bytes are whatever the reads gave).
    bool ensure(std::size_t from, std::size_t to) const;
    // Lets go of the blocks that lie wholly within [from, to).
    void release(std::size_t from, std::size_t to) const;

    // The end of the first reading: whether the file changed, by what the system says of it,
    // since it was opened. Then, and once any block read again has differed, changed() is true.
    bool finished() const;
    bool changed() const noexcept { return changed_; }

    // The whole file, ensured; none when it could not be read or changed while it was read.
    std::optional<QByteArray> bytes() const;

    // Whether the file is still what its reads saw: no block read again differed, the blocks
    // still present are the file's (read once more, beside them), and its size and times are
    // as they were when it was opened. The readers' seam is called first, with 0 bytes read,
    // and after each block read once more.
    bool unchanged() const;

private:
    bool readBlock(std::size_t block) const;

    QString path_;
    mutable QFile file_; // open for as long as the bytes may be asked for
    std::optional<ChangeWatch> watch_;
    char *data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t reserved_ = 0;
    std::size_t block_;
    // Per block: whether it is read (its bytes the file's), and the hash of its first read.
    mutable std::vector<std::uint8_t> present_;
    mutable std::vector<std::uint64_t> hash_;
    mutable std::vector<std::uint8_t> hashed_;
    mutable bool changed_ = false;
    // The memory of blocks let go of, moved aside to be moved in again (where blocks are
    // whole pages).
    mutable std::vector<char *> spares_;
    bool movable_ = false;
};

} // namespace io
