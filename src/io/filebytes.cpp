#include "filebytes.h"

#include <QFile>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#ifdef Q_OS_LINUX
#include <sys/mman.h>
#endif

namespace io {

namespace {

// From this size on, memory is mapped on its own and offered huge pages.
constexpr std::size_t kMappedFrom = std::size_t{4} << 20;

} // namespace

FileBytes::FileBytes(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    for (;;) {
        // The size may change while reading; read until the end whatever it said.
        const auto expected = static_cast<std::size_t>(std::max<qint64>(file.size(), 0));
        if (capacity_ - size_ < 65536 && !reserve(std::max(size_ + expected, 2 * size_) + 65536))
            return;
        const qint64 n = file.read(data_ + size_, static_cast<qint64>(capacity_ - size_));
        if (n < 0)
            return;
        size_ += static_cast<std::size_t>(n);
        if (n == 0 || file.atEnd())
            break;
    }
    read_ = true;
}

FileBytes::~FileBytes()
{
    release();
}

std::optional<QByteArray> FileBytes::bytes() const
{
    if (!read_)
        return std::nullopt;
    return QByteArray::fromRawData(data_, static_cast<qsizetype>(size_));
}

// Room for `capacity` bytes, the bytes read so far kept.
bool FileBytes::reserve(std::size_t capacity)
{
    char *fresh = nullptr;
    bool mapped = false;
#ifdef Q_OS_LINUX
    if (capacity >= kMappedFrom) {
        void *p =
            mmap(nullptr, capacity, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p != MAP_FAILED) {
            madvise(p, capacity, MADV_HUGEPAGE); // only advice: without it, plain pages
            fresh = static_cast<char *>(p);
            mapped = true;
        }
    }
#endif
    if (!fresh)
        fresh = static_cast<char *>(std::malloc(capacity));
    if (!fresh)
        return false;
    if (size_ > 0)
        std::memcpy(fresh, data_, size_);
    const std::size_t size = size_;
    release();
    data_ = fresh;
    size_ = size;
    capacity_ = capacity;
    mapped_ = mapped;
    return true;
}

void FileBytes::release() noexcept
{
#ifdef Q_OS_LINUX
    if (mapped_) {
        munmap(data_, capacity_);
        data_ = nullptr;
    }
#endif
    std::free(data_);
    data_ = nullptr;
    size_ = capacity_ = 0;
    mapped_ = false;
}

} // namespace io
