/*
 * Asks QFileInfo, which follows links, first for existence, then folder, then regular file; the
 * rest is Other.
 */
#include "io/filekind.h"

#include <QFileInfo>

namespace io {

FileKind fileKind(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return FileKind::Missing;
    if (info.isDir())
        return FileKind::Directory;
    return info.isFile() ? FileKind::Regular : FileKind::Other;
}

} // namespace io
