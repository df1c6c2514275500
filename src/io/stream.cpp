/*
 * Slides a window over a file or a block of memory: more() moves the kept bytes to the front of
 * the buffer, reserve() makes room and readInto() fills it from either source. The first reader to
 * need room takes the process's buffer and its destructor hands it back; a reader that needs room
 * meanwhile allocates its own. A failed read or allocation clears ok_ for good, and more() and
 * restartAt() then refuse.
 */
#include "io/stream.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace io {

namespace {

// The buffer the process keeps between readers, with its size; free while `taken` is false.
struct Kept {
    char *data = nullptr;
    std::size_t capacity = 0;
    bool taken = false;
};

Kept &kept()
{
    static Kept k;
    return k;
}

} // namespace

Stream::Stream(const QString &path, std::size_t piece)
    : file_(path), piece_(std::max<std::size_t>(piece, 1)), path_(path)
{
    if (!file_.open(QIODevice::ReadOnly))
        return;
    // The snapshot has to precede the first read, or a write between the two would go unseen.
    watch_.emplace(file_.handle());
    ok_ = true;
    more(0);
}

Stream::Stream(std::string_view bytes, std::size_t piece)
    : memory_(bytes), fromMemory_(true), piece_(std::max<std::size_t>(piece, 1))
{
    ok_ = true;
    more(0);
}

Stream::~Stream()
{
    Kept &k = kept();
    if (shared_) {
        // Growth for a long token is given back; one piece's room is kept for the next.
        if (capacity_ > 2 * kPiece) {
            std::free(data_);
            data_ = nullptr;
            capacity_ = 0;
        }
        k.data = data_;
        k.capacity = capacity_;
        k.taken = false;
    } else {
        std::free(data_);
    }
}

bool Stream::reserve(std::size_t capacity)
{
    Kept &k = kept();
    if (!data_ && !k.taken) {
        // Take over the process's buffer: what it held before is never shown, since size_
        // counts only bytes read into it here.
        data_ = k.data;
        capacity_ = k.capacity;
        k.data = nullptr;
        k.capacity = 0;
        k.taken = true;
        shared_ = true;
    }
    if (capacity <= capacity_)
        return true;
    char *fresh = static_cast<char *>(std::malloc(capacity));
    if (!fresh)
        return false;
    if (size_ > 0)
        std::memcpy(fresh, data_, size_);
    std::free(data_);
    data_ = fresh;
    capacity_ = capacity;
    return true;
}

std::size_t Stream::readInto(char *to, std::size_t n)
{
    if (fromMemory_) {
        // The inner min keeps the subtraction from wrapping when restartAt() put readTo_ past the
        // end; the result is then 0.
        const std::size_t k = std::min(n, memory_.size() - std::min(readTo_, memory_.size()));
        if (k > 0)
            std::memcpy(to, memory_.data() + readTo_, k);
        return k;
    }
    std::size_t got = 0;
    while (got < n) {
        const qint64 r = file_.read(to + got, static_cast<qint64>(n - got));
        if (r < 0) {
            ok_ = false;
            return got;
        }
        if (r == 0)
            break;
        got += static_cast<std::size_t>(r);
    }
    return got;
}

bool Stream::more(std::size_t keep, std::size_t atLeast)
{
    if (!ok_)
        return false;
    keep = std::clamp(keep, start_, end());
    const std::size_t kept = end() - keep;
    if (kept > 0 && keep > start_)
        std::memmove(data_, data_ + (keep - start_), kept);
    size_ = kept;
    start_ = keep;
    if (atEnd_)
        return true;
    const std::size_t want = std::max(atLeast, piece_);
    // Growth doubles, but leaves at most two reads' room past the held bytes: 4 MiB full and 1 MiB
    // wanted gives max(5, min(8, 6)) = 6 MiB.
    if (capacity_ < size_ + want &&
        !reserve(std::max(size_ + want, std::min(2 * capacity_, size_ + 2 * want)))) {
        ok_ = false;
        return false;
    }
    const std::size_t got = readInto(data_ + size_, want);
    size_ += got;
    readTo_ += got;
    if (const BetweenPieces &hook = betweenPieces(); hook && !fromMemory_)
        hook(path_, readTo_);
    // readInto() loops until it has `want` bytes, so fewer means the end or a failure. A file of
    // exactly one piece shows its end only on the next call, which reads 0 bytes.
    if (got < want)
        atEnd_ = true;
    return ok_;
}

bool Stream::restartAt(std::size_t at)
{
    if (!ok_)
        return false;
    if (!fromMemory_ && !file_.seek(static_cast<qint64>(at))) {
        ok_ = false;
        return false;
    }
    size_ = 0;
    start_ = at;
    readTo_ = at;
    atEnd_ = false;
    return more(at);
}

bool Stream::changed() const
{
    // readTo_ is an offset in the file, so the comparison also works after restartAt(); a memory
    // source has no watch and gives false.
    return watch_ && watch_->changed(readTo_, atEnd_);
}

} // namespace io
