// What a path names, through its links: the one test of whether a roadbook or a GPX file can
// be read, of why not, and of whether a folder stands where the result should go.
#pragma once

#include <QString>

namespace io {

enum class FileKind {
    Missing,   // nothing, or a link that leads nowhere
    Directory, // a folder
    Other,     // something else that is no regular file: a device, a pipe, a socket
    Regular,   // a regular file
};

FileKind fileKind(const QString &path);

// Whether `path` names a regular file, the only kind that is read.
inline bool isRegularFile(const QString &path)
{
    return fileKind(path) == FileKind::Regular;
}

} // namespace io
