#include "io/filebytes.h"

#include "io/change.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

#ifdef Q_OS_LINUX
#include <sys/mman.h>
#endif

namespace io {

namespace {

// From this size on, memory is mapped on its own and offered huge pages, and it is the
// memory kept for the next read.
constexpr std::size_t kMappedFrom = std::size_t{4} << 20;

// The memory kept for the life of the process, and whether a read holds it.
struct KeptMemory {
    char *data = nullptr;
    std::size_t capacity = 0;
    bool lent = false;
};

KeptMemory &keptMemory()
{
    static KeptMemory kept; // never freed: the process's own, until it ends
    return kept;
}

char *mapped(std::size_t capacity)
{
#ifdef Q_OS_LINUX
    void *p = mmap(nullptr, capacity, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED)
        return nullptr;
    madvise(p, capacity, MADV_HUGEPAGE); // only advice: without it, plain pages
    return static_cast<char *>(p);
#else
    (void)capacity;
    return nullptr;
#endif
}

void unmapped(char *data, std::size_t capacity) noexcept
{
#ifdef Q_OS_LINUX
    munmap(data, capacity);
#else
    (void)data;
    (void)capacity;
#endif
}

} // namespace

FileBytes::FileBytes(const QString &path, std::size_t piece) : path_(path), file_(path)
{
    if (!file_.open(QIODevice::ReadOnly))
        return;
    const ChangeWatch &watch = watch_.emplace(file_.handle());
    piece = std::max<std::size_t>(piece, 1);
    // Room for the size the file had when the read began, and a little more, so that the
    // read that finds the end, or finds that the file grew, needs no more memory.
    if (!reserve(watch.size() + 65536))
        return;
    for (;;) {
        if (capacity_ == size_ && !reserve(2 * capacity_))
            return;
        const qint64 n =
            file_.read(data_ + size_, static_cast<qint64>(std::min(piece, capacity_ - size_)));
        if (n < 0)
            return;
        if (n == 0)
            break;
        size_ += static_cast<std::size_t>(n);
        if (const BetweenPieces &hook = betweenPieces())
            hook(path, size_);
    }
    read_ = true;
    changed_ = watch.changed(size_, true);
}

bool FileBytes::unchanged(std::size_t piece) const
{
    if (!read_ || changed_)
        return false;
    const BetweenPieces &hook = betweenPieces();
    if (hook)
        hook(path_, 0);
    piece = std::max<std::size_t>(piece, 1);
    const auto buffer = std::make_unique_for_overwrite<char[]>(piece);
    if (!file_.seek(0))
        return false;
    std::size_t done = 0;
    for (;;) {
        // One byte past the size the first read found tells whether the file grew.
        const std::size_t want = std::min(piece, size_ + 1 - done);
        const qint64 n = file_.read(buffer.get(), static_cast<qint64>(want));
        if (n < 0)
            return false;
        if (n == 0)
            break;
        const auto got = static_cast<std::size_t>(n);
        if (done + got > size_ || std::memcmp(buffer.get(), data_ + done, got) != 0)
            return false;
        done += got;
        if (hook)
            hook(path_, done);
    }
    return !watch_->changed(done, true);
}

FileBytes::~FileBytes()
{
    release();
}

std::optional<QByteArray> FileBytes::bytes() const
{
    if (!read_ || changed_)
        return std::nullopt;
    return QByteArray::fromRawData(data_, static_cast<qsizetype>(size_));
}

// Room for `capacity` bytes, the bytes read so far kept. A large read borrows the kept memory
// when no one holds it, and makes it larger when it must: the kept memory is then the new.
bool FileBytes::reserve(std::size_t capacity)
{
    KeptMemory &kept = keptMemory();
    const bool borrow = capacity >= kMappedFrom && (leased_ || !kept.lent);
    if (borrow && !leased_ && kept.capacity >= capacity) {
        // Nothing has been read into memory of this read's own yet but small first pieces.
        if (size_ > 0)
            std::memcpy(kept.data, data_, size_);
        const std::size_t size = size_;
        release();
        data_ = kept.data;
        size_ = size;
        capacity_ = kept.capacity;
        leased_ = kept.lent = true;
        return true;
    }
    char *fresh = capacity >= kMappedFrom ? mapped(capacity) : nullptr;
    const bool isMapped = fresh != nullptr;
    if (!fresh)
        fresh = static_cast<char *>(std::malloc(capacity));
    if (!fresh)
        return false;
    if (size_ > 0)
        std::memcpy(fresh, data_, size_);
    const std::size_t size = size_;
    if (borrow && isMapped) { // the larger memory is the one kept from now on
        if (kept.data)
            unmapped(kept.data, kept.capacity); // this read's, or lent to no one
        if (leased_) {
            data_ = nullptr;
            leased_ = false;
        }
        release();
        kept.data = fresh;
        kept.capacity = capacity;
        data_ = fresh;
        size_ = size;
        capacity_ = capacity;
        leased_ = kept.lent = true;
        return true;
    }
    release();
    data_ = fresh;
    size_ = size;
    capacity_ = capacity;
    mapped_ = isMapped;
    return true;
}

void FileBytes::release() noexcept
{
    if (leased_) {
        keptMemory().lent = false; // kept for the next read, never freed
    } else if (mapped_) {
        unmapped(data_, capacity_);
    } else {
        std::free(data_);
    }
    data_ = nullptr;
    size_ = capacity_ = 0;
    mapped_ = leased_ = false;
}

} // namespace io
