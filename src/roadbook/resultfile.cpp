#include "roadbook/resultfile.h"

#include "io/filekind.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <system_error>
#include <utility>

#ifdef Q_OS_LINUX
#include <fcntl.h>
#endif
#ifdef Q_OS_UNIX
#include <sys/stat.h>
#include <unistd.h>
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

// Where the save writes: the result's path, or, when a link stands there, where the chain of
// links leads, as the save file follows it; a chain of 128 links or more (a loop among them)
// is not followed, and the link itself is replaced.
QString followedLinks(const QString &path)
{
    QFileInfo info(path);
    if (!info.isSymLink())
        return path;
    int depth = 128;
    while (--depth && info.isSymLink())
        info.setFile(info.symLinkTarget());
    return depth > 0 ? info.filePath() : path;
}

// Which file a path names, through its links: its device and inode; none when it names none.
// An input keeps it when it is moved or linked elsewhere.
struct FileId {
    std::uint64_t device = 0, inode = 0;
    bool operator==(const FileId &) const = default;
};

std::optional<FileId> fileId(const QString &path)
{
    if (path.isEmpty())
        return std::nullopt;
#ifdef Q_OS_UNIX
    struct stat st {
    };
    if (stat(QFile::encodeName(path).constData(), &st) != 0)
        return std::nullopt;
    return FileId{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
#else
    return std::nullopt;
#endif
}

// The inputs as files, taken before anything is written.
struct InputFiles {
    const Inputs &paths;
    std::optional<FileId> roadbook = fileId(paths.roadbook);
    std::optional<FileId> gpx = fileId(paths.gpx);
};

// Whether `target` names `input`: the same path by any links and hard links, or the file the
// input was when the save began, wherever it has gone since.
bool sameFile(const QString &target, const QString &input, const std::optional<FileId> &was)
{
    if (input.isEmpty())
        return false;
    std::error_code error;
    if (std::filesystem::equivalent(QFile::encodeName(target).toStdString(),
                                    QFile::encodeName(input).toStdString(), error))
        return true;
    return was && fileId(target) == was;
}

// No input is ever written, not even through a link or another name for it, and a directory
// is never replaced.
std::optional<SaveFailure::Reason> refusedTarget(const QString &target, const InputFiles &inputs)
{
    if (sameFile(target, inputs.paths.roadbook, inputs.roadbook))
        return SaveFailure::Reason::Roadbook;
    if (sameFile(target, inputs.paths.gpx, inputs.gpx))
        return SaveFailure::Reason::Gpx;
    if (io::fileKind(target) == io::FileKind::Directory)
        return SaveFailure::Reason::Directory;
    return std::nullopt;
}

// Whether the folder of `target` refuses to let this process replace the file there: a
// folder with its sticky bit lets only the file's owner, or the folder's, do it.
bool ownerOnly(const QString &target)
{
#ifdef Q_OS_UNIX
    struct stat file {
    }, folder{};
    const QByteArray name = QFile::encodeName(target);
    const QByteArray parent = QFile::encodeName(QFileInfo(target).absolutePath());
    if (lstat(name.constData(), &file) != 0 || stat(parent.constData(), &folder) != 0)
        return false;
    const uid_t me = geteuid();
    return (folder.st_mode & S_ISVTX) != 0 && me != 0 && file.st_uid != me && folder.st_uid != me;
#else
    (void)target;
    return false;
#endif
}

// QSaveFile writes beside the target and renames over it on commit, once the file is on the
// disk: an earlier file of this name survives whole when anything fails, and no partial file
// is left. The file is opened with the first piece of text, so a document that cannot be
// encoded fails before anything is written. The system's reason is taken from errno right
// after the call that failed, before anything else can change it.
std::optional<SaveFailure> writeDocument(const json::Value &document, const QString &target,
                                         const InputFiles &inputs,
                                         const std::function<void()> &beforeCommit)
{
    QSaveFile file(target);
#ifdef Q_OS_WIN
    const std::string_view lineBreak = "\r\n";
#else
    const std::string_view lineBreak = "\n";
#endif
    std::optional<SaveFailure> failure;
    auto systemFailure = [&file, &failure, &target] {
        // A folder the system finds at the name is the folder that refusedTarget looks for.
        const int error = errno;
        failure = SaveFailure{error == EISDIR ? SaveFailure::Reason::Directory
                                              : SaveFailure::Reason::System,
                              error, file.errorString(), target};
    };
    const bool written = json::write(document, lineBreak, [&](std::string_view piece) {
        errno = 0;
        if (!file.isOpen() && !file.open(QIODevice::WriteOnly)) {
            systemFailure();
            // The save file refuses an earlier file that it may not replace, even where the
            // folder would take a new one; the system's errno then speaks of the folder.
            const QFileInfo earlier(target);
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
        // The writer stops where a kept element of a roadbook that changed could not be had.
        if (!failure && inputs.paths.roadbookRead && inputs.paths.roadbookRead->changed())
            failure = SaveFailure{SaveFailure::Reason::RoadbookChanged, 0, {}, target};
        if (!failure)
            failure = SaveFailure{SaveFailure::Reason::Unencodable, 0, {}, target};
        return failure;
    }
    if (beforeCommit)
        beforeCommit();
    // An input moved or linked to the result's name while it was written is not replaced.
    if (const std::optional<SaveFailure::Reason> refused = refusedTarget(target, inputs)) {
        file.cancelWriting();
        return SaveFailure{*refused, 0, {}, target};
    }
    // The result is made from the bytes that the read checked; a roadbook changed since then
    // is refused, the click's other steps having worked on the old one. Its writeback runs
    // meanwhile.
    if (inputs.paths.roadbookRead && !inputs.paths.roadbookRead->unchanged()) {
        file.cancelWriting();
        return SaveFailure{SaveFailure::Reason::RoadbookChanged, 0, {}, target};
    }
    errno = 0;
    if (!file.commit()) {
        systemFailure();
        if (ownerOnly(target))
            failure->reason = SaveFailure::Reason::OwnerOnly;
    }
    return failure;
}

} // namespace

std::optional<SaveFailure> refusedResult(const Inputs &inputs, const QString &path)
{
    const QString target = followedLinks(path);
    if (const std::optional<SaveFailure::Reason> refused =
            refusedTarget(target, InputFiles{inputs}))
        return SaveFailure{*refused, 0, {}, target};
    if (inputs.roadbookRead && !inputs.roadbookRead->unchanged())
        return SaveFailure{SaveFailure::Reason::RoadbookChanged, 0, {}, target};
    return std::nullopt;
}

std::optional<SaveFailure> save(const json::Value &document, json::Value track, json::Value notes,
                                const Inputs &inputs, const QString &path,
                                const std::function<void()> &beforeCommit)
{
    const QString target = followedLinks(path);
    const InputFiles files{inputs};
    if (const std::optional<SaveFailure::Reason> refused = refusedTarget(target, files))
        return SaveFailure{*refused, 0, {}, target};
    json::Value result = document; // shares its parts; the copy is detached on change
    result.set("track", std::move(track));
    result.set("notes", std::move(notes));
    return writeDocument(result, target, files, beforeCommit);
}

} // namespace roadbook
