#include "io/filebytes.h"

#include <xxhash.h>

#include <algorithm>
#include <cstdlib>

#ifdef Q_OS_UNIX
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace io {

namespace {

// A stretch of address space for `size` bytes that costs no memory until it is written.
char *reserved(std::size_t size)
{
#ifdef Q_OS_UNIX
    void *p = mmap(nullptr, size, PROT_READ | PROT_WRITE,
                   MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    return p == MAP_FAILED ? nullptr : static_cast<char *>(p);
#else
    return static_cast<char *>(std::malloc(size));
#endif
}

void unreserved(char *data, std::size_t size) noexcept
{
#ifdef Q_OS_UNIX
    munmap(data, size);
#else
    (void)size;
    std::free(data);
#endif
}

// Filling memory the process has not touched costs more in page faults than the read itself.
// So the memory of a block let go of is kept, as a spare, and moved to where the next block is
// read: the system moves its pages from one address to the other without touching them, and
// the place of the block let go of stays reserved, empty. Up to kSpares are kept.
constexpr std::size_t kSpares = 8;

// Moves the pages of the block at `at` to a new spare; none where the system cannot.
char *movedAway(char *at, std::size_t size) noexcept
{
#if defined(Q_OS_LINUX) && defined(MREMAP_DONTUNMAP)
    void *slot = mmap(nullptr, size, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (slot == MAP_FAILED)
        return nullptr;
    if (mremap(at, size, size, MREMAP_MAYMOVE | MREMAP_FIXED | MREMAP_DONTUNMAP, slot) ==
        MAP_FAILED) {
        munmap(slot, size);
        return nullptr;
    }
    return static_cast<char *>(slot);
#else
    (void)at;
    (void)size;
    return nullptr;
#endif
}

// Moves the pages of `spare` to `at`, in place of what is there; false where the system cannot.
bool movedTo(char *spare, char *at, std::size_t size) noexcept
{
#if defined(Q_OS_LINUX) && defined(MREMAP_DONTUNMAP)
    return mremap(spare, size, size, MREMAP_MAYMOVE | MREMAP_FIXED, at) != MAP_FAILED;
#else
    (void)spare;
    (void)at;
    (void)size;
    return false;
#endif
}

// Gives the memory of [data, data + size) back; reading it then gives zeros.
void letGo(char *data, std::size_t size) noexcept
{
#ifdef Q_OS_UNIX
    madvise(data, size, MADV_DONTNEED);
#else
    (void)data;
    (void)size;
#endif
}

} // namespace

FileBytes::FileBytes(const QString &path, std::size_t block)
    : path_(path), file_(path), block_(std::max<std::size_t>(block, 64))
{
    if (!file_.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return;
    const ChangeWatch &watch = watch_.emplace(file_.handle());
    size_ = watch.size();
    // Room for one block past the size, so that a read of the last block can see that the
    // file grew; whole pages, and never none.
    reserved_ = size_ + block_;
    data_ = reserved(reserved_);
    if (!data_)
        return;
    const std::size_t blocks = size_ / block_ + 1;
#ifdef Q_OS_UNIX
    movable_ = block_ % static_cast<std::size_t>(sysconf(_SC_PAGESIZE)) == 0;
#endif
    present_.assign(blocks, 0);
    hash_.assign(blocks, 0);
    hashed_.assign(blocks, 0);
}

FileBytes::~FileBytes()
{
    if (data_)
        unreserved(data_, reserved_);
    for (char *spare : spares_)
        unreserved(spare, block_);
}

bool FileBytes::readBlock(std::size_t block) const
{
    const std::size_t at = block * block_;
    const std::size_t want = std::min(block_, size_ - at);
    std::size_t got = 0;
    if (!file_.seek(static_cast<qint64>(at)))
        return changed_ = true, false;
    // One byte more than the block holds tells, at the last block, whether the file grew.
    const std::size_t ask = at + want == size_ ? want + 1 : want;
    if (!spares_.empty() && movable_) {
        if (!movedTo(spares_.back(), data_ + at, block_))
            unreserved(spares_.back(), block_);
        spares_.pop_back();
    }
    while (got < ask) {
        const qint64 n = file_.read(data_ + at + got, static_cast<qint64>(ask - got));
        if (n <= 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    present_[block] = 1;
    if (const BetweenPieces &hook = betweenPieces())
        hook(path_, at + std::min(got, want));
    if (got != want) {
        changed_ = true;
        return false;
    }
    // A block first read by the check has its hash noted; read again, it must be the same.
    const std::uint64_t h = XXH3_64bits(data_ + at, want);
    if (hashed_[block] && hash_[block] != h) {
        changed_ = true;
        return false;
    }
    hash_[block] = h;
    hashed_[block] = 1;
    return true;
}

bool FileBytes::ensure(std::size_t from, std::size_t to) const
{
    if (!data_)
        return false;
    to = std::min(to, size_);
    bool ok = !changed_;
    for (std::size_t b = from / block_; b * block_ < to; ++b) {
        if (!present_[b])
            ok = readBlock(b) && ok;
    }
    return ok && !changed_;
}

void FileBytes::release(std::size_t from, std::size_t to) const
{
    if (!data_)
        return;
    to = std::min(to, size_);
    for (std::size_t b = (from + block_ - 1) / block_; (b + 1) * block_ <= to; ++b) {
        if (!present_[b])
            continue;
        present_[b] = 0;
        char *const at = data_ + b * block_;
        if (movable_ && spares_.size() < kSpares) {
            if (char *spare = movedAway(at, block_)) {
                spares_.push_back(spare);
                continue;
            }
        }
        letGo(at, block_);
    }
}

bool FileBytes::finished() const
{
    changed_ = changed_ || !watch_ || watch_->changed(size_, true);
    return !changed_;
}

std::optional<QByteArray> FileBytes::bytes() const
{
    if (!ensure(0, size_) || !finished())
        return std::nullopt;
    return QByteArray::fromRawData(data_, static_cast<qsizetype>(size_));
}

bool FileBytes::unchanged() const
{
    if (const BetweenPieces &hook = betweenPieces())
        hook(path_, 0);
    if (!data_ || changed_)
        return false;
    // The blocks still present since their first read are read once more, beside them.
    std::vector<char> again;
    for (std::size_t b = 0; b * block_ < size_; ++b) {
        if (!present_[b])
            continue;
        const std::size_t at = b * block_;
        const std::size_t want = std::min(block_, size_ - at);
        again.resize(want);
        if (!file_.seek(static_cast<qint64>(at)) ||
            file_.read(again.data(), static_cast<qint64>(want)) != static_cast<qint64>(want) ||
            XXH3_64bits(again.data(), want) != hash_[b])
            return changed_ = true, false;
        if (const BetweenPieces &hook = betweenPieces())
            hook(path_, at + want);
    }
    return !(changed_ = watch_->changed(size_, true));
}

} // namespace io
