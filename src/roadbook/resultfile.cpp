#include "roadbook/resultfile.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <filesystem>
#include <system_error>
#include <utility>

#ifdef Q_OS_LINUX
#include <fcntl.h>
#endif

namespace roadbook {

namespace {

// A path separator: the slash, and on Windows the backslash too.
bool separator(QChar c, bool windows)
{
    return c == u'/' || (windows && c == u'\\');
}

// On Windows a drive, "C:" or "\\server\share", stays with the directory part: its length at
// the start of `p`, and whether it is a letter.
std::pair<qsizetype, bool> windowsDrive(const QString &p)
{
    if (p.size() >= 2 && p[1] == u':')
        return {2, true};
    if (p.size() > 2 && separator(p[0], true) && separator(p[1], true) && !separator(p[2], true)) {
        auto next = [&p](qsizetype from) {
            while (from < p.size() && !separator(p[from], true))
                ++from;
            return from;
        };
        return {std::min(next(next(2) + 1), p.size()), false};
    }
    return {0, false};
}

} // namespace

QString resultPath(const QString &input, const QString &prefix, Platform platform)
{
    const QString &p = input;
    const bool windows = platform == Platform::Windows;
    const auto [drive, letter] = windows ? windowsDrive(p) : std::pair<qsizetype, bool>{0, false};
    qsizetype end = p.size();
    while (end > drive && !separator(p[end - 1], windows))
        --end;
    const QString name = p.mid(end);
    // The directory part loses its trailing separators, unless it is nothing but them.
    qsizetype dir = end;
    while (dir > drive && separator(p[dir - 1], windows))
        --dir;
    if (dir == drive)
        dir = end;
    const QString folder = p.left(dir);
    if (folder.isEmpty() || separator(folder.back(), windows) || (letter && dir == drive))
        return folder + prefix + name;
    return folder + (windows ? u'\\' : u'/') + prefix + name;
}

namespace {

// The input is never written, not even through a link or another name for it, and a
// directory is never replaced.
std::optional<SaveFailure::Reason> refusedTarget(const QString &path, const QString &input)
{
    std::error_code error;
    if (std::filesystem::equivalent(QFile::encodeName(path).toStdString(),
                                    QFile::encodeName(input).toStdString(), error))
        return SaveFailure::Reason::InputItself;
    if (QFileInfo(path).isDir())
        return SaveFailure::Reason::Directory;
    return std::nullopt;
}

// QSaveFile writes beside the target and renames over it on commit, once the file is on the
// disk: an earlier file of this name survives whole when anything fails, and no partial file
// is left. The file is opened with the first piece of text, so a document that cannot be
// encoded fails before anything is written. The system's reason is taken from errno right
// after the call that failed, before anything else can change it.
std::optional<SaveFailure> writeDocument(const json::Value &document, const QString &path)
{
    QSaveFile file(path);
#ifdef Q_OS_WIN
    const std::string_view lineBreak = "\r\n";
#else
    const std::string_view lineBreak = "\n";
#endif
    std::optional<SaveFailure> failure;
    auto systemFailure = [&file, &failure] {
        // A folder the system finds at the name is the folder that refusedTarget looks for.
        const int error = errno;
        failure = SaveFailure{error == EISDIR ? SaveFailure::Reason::Directory
                                              : SaveFailure::Reason::System,
                              error, file.errorString()};
    };
    const bool written = json::write(document, lineBreak, [&](std::string_view piece) {
        errno = 0;
        if (!file.isOpen() && !file.open(QIODevice::WriteOnly)) {
            systemFailure();
            // The save file refuses an earlier file that it may not replace, even where the
            // folder would take a new one; the system's errno then speaks of the folder.
            const QFileInfo earlier(path);
            if (earlier.exists() && !earlier.isWritable())
                failure->reason = SaveFailure::Reason::EarlierReadOnly;
            return false;
        }
        const auto n = static_cast<qint64>(piece.size());
        if (file.write(piece.data(), n) != n) {
            systemFailure();
            return false;
        }
#ifdef Q_OS_LINUX
        // The commit waits until the file is on the disk: the system starts writing each
        // piece now, while the next one is made, so that little is left to wait for then
        // (only a hint). A piece the system does not take, on a full disk, fails here.
        if (!file.flush()) {
            systemFailure();
            return false;
        }
        sync_file_range(file.handle(), file.pos() - n, n, SYNC_FILE_RANGE_WRITE);
#endif
        return true;
    });
    if (!written) {
        if (file.isOpen())
            file.cancelWriting();
        if (!failure)
            failure = SaveFailure{SaveFailure::Reason::Unencodable, 0, {}};
        return failure;
    }
    errno = 0;
    if (!file.commit())
        systemFailure();
    return failure;
}

} // namespace

std::optional<SaveFailure> save(const json::Value &document, json::Value track, json::Value notes,
                                const QString &input, const QString &path)
{
    if (const std::optional<SaveFailure::Reason> refused = refusedTarget(path, input))
        return SaveFailure{*refused, 0, {}};
    json::Value result = document; // shares its parts; the copy is detached on change
    result.set("track", std::move(track));
    result.set("notes", std::move(notes));
    return writeDocument(result, path);
}

} // namespace roadbook
