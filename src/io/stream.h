// A file's bytes read front to back in pieces, through one buffer that the process reuses.
#pragma once

#include "io/change.h"

#include <QFile>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace io {

// A reader holds a window of the file: the bytes from start() on, up to where it has read.
// It reads on when asked, dropping the bytes before a given place, so that a file of any size
// goes through a buffer of about one piece; a reader that must keep more (a long token) makes
// the buffer grow, and gives the growth back when it is done. The buffer is taken over by
// one reader at a time and kept for the next; a reader only ever shows bytes it read itself.
//
// The file is read, never mapped: a file truncated or rewritten while it is read gives what
// the reads saw, never a fault, and changed() tells that it happened (the rule of
// io/change.h).
class Stream
{
public:
    static constexpr std::size_t kPiece = std::size_t{1} << 20;

    // The file at `path`, read `piece` bytes at a time.
    explicit Stream(const QString &path, std::size_t piece = kPiece);
    // Bytes in memory, served in pieces as a file would be: the readers above see the same.
    explicit Stream(std::string_view bytes, std::size_t piece = kPiece);
    ~Stream();
    Stream(const Stream &) = delete;
    Stream &operator=(const Stream &) = delete;

    // Whether the file opened and every read so far succeeded.
    bool ok() const noexcept { return ok_; }
    // The bytes held, the first of them at offset start() of the file.
    std::string_view held() const noexcept { return {data_, size_}; }
    std::size_t start() const noexcept { return start_; }
    std::size_t end() const noexcept { return start_ + size_; }
    // Whether held() reaches the end of the file.
    bool atEnd() const noexcept { return atEnd_; }

    // Drops the bytes before offset `keep` (from start() to end()) and reads on, at least
    // `atLeast` bytes more (one piece when 0) unless the file ends first. False, and
    // nothing more held, when a read failed.
    bool more(std::size_t keep, std::size_t atLeast = 0);
    // Holds the file again from offset `at` on (nothing, at its end). False when a read
    // failed.
    bool restartAt(std::size_t at);

    // Whether the file changed since it was opened, as far as it has been read.
    bool changed() const;

private:
    bool reserve(std::size_t capacity);
    std::size_t readInto(char *to, std::size_t n);

    QFile file_;
    std::string_view memory_;
    bool fromMemory_ = false;
    std::size_t piece_;
    char *data_ = nullptr;     // the buffer; held() starts at its first byte
    std::size_t size_ = 0;     // bytes held
    std::size_t capacity_ = 0; // of the buffer
    std::size_t start_ = 0;
    std::size_t readTo_ = 0; // the offset of the next byte to read
    bool atEnd_ = false;
    bool ok_ = false;
    bool shared_ = false; // the buffer is the one the process keeps
    QString path_;
    std::optional<ChangeWatch> watch_; // of a file, from its opening on
};

} // namespace io
