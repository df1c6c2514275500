// The bytes of a GPX file, read whole into memory.
#pragma once

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <optional>

namespace gpx {

// GPX files run to hundreds of megabytes and are read twice in a row (once to test them,
// once to take their points). Large files are read into memory that the system may back
// with huge pages, so that filling it costs a few hundred page faults rather than tens of
// thousands, and the bytes are never copied after the read.
class FileBytes
{
public:
    explicit FileBytes(const QString &path);
    ~FileBytes();
    FileBytes(const FileBytes &) = delete;
    FileBytes &operator=(const FileBytes &) = delete;

    // The whole file, viewed in place; none when it could not be read.
    std::optional<QByteArray> bytes() const;

private:
    bool reserve(std::size_t capacity);
    void release() noexcept;

    char *data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
    bool mapped_ = false;
    bool read_ = false;
};

} // namespace gpx
