// The result of an operation: a new file beside the roadbook, named by a prefix and the
// roadbook's name, written whole or not at all. The roadbook itself is never written.
#pragma once

#include "io/filebytes.h"
#include "json/json.h"

#include <QString>

#include <functional>
#include <optional>

namespace roadbook {

// Where the result of a roadbook goes: its directory joined to prefix + its file name, by the
// path rules of Windows (both / and \ separate, a drive stays with the directory, \ joins) or
// of POSIX systems.
enum class Platform { Posix, Windows };
QString resultPath(const QString &input, const QString &prefix, Platform platform);

// The files a result is made from. The result never replaces either of them, under any name:
// the GPX file is empty where an operation has none. `roadbookRead`, when there is one, is the
// read of the roadbook that the document was made from: the result takes its name only while
// the file is still exactly what that read saw.
struct Inputs {
    QString roadbook;
    QString gpx;
    const io::FileBytes *roadbookRead = nullptr;
};

// Why a result was not written.
// - Roadbook, Gpx: that input stands at the result's name, itself or under another name (a
//   link, a hard link).
// - Directory: a folder stands at the result's name.
// - EarlierReadOnly: an earlier file of the result's name may not be written, whatever the
//   folder would take.
// - OwnerOnly: the folder lets only an earlier file's owner replace it (its sticky bit), and
//   that owner is someone else.
// - Unencodable: the document holds text that UTF-8 cannot carry (a lone surrogate).
// - RoadbookChanged: the roadbook is no longer what the read of `Inputs::roadbookRead` saw:
//   its bytes, its size or its times changed after the read, or it could not be read again.
// - System: the system refused to create, write or commit the file; `systemError` is its errno
//   where it gave one (else 0), and `systemMessage` its own words. EFBIG: the result is larger
//   than the system lets this process write (the program ignores SIGXFSZ, so that the write
//   fails rather than the process ends).
// `target` is the path the save really tried: the result's path, or where the links at that
// path lead (the save writes through them, as it replaces a file, not a link).
struct SaveFailure {
    enum class Reason {
        Roadbook,
        Gpx,
        Directory,
        EarlierReadOnly,
        OwnerOnly,
        Unencodable,
        RoadbookChanged,
        System
    };
    Reason reason;
    int systemError = 0;
    QString systemMessage;
    QString target;
};

// The document with its track and notes replaced, written to `path` through a save file: an
// earlier file of that name survives whole when anything fails, and no partial or temporary
// file is left. Whether an input stands at the result's name is asked before anything is
// written and again right before the result takes its name, and then whether the roadbook is
// still what its read saw. None when it was written.
// `beforeCommit` is a test's hand: called once the result is written, before it takes its
// name, so that a test can put an input there in the meantime.
std::optional<SaveFailure> save(const json::Value &document, json::Value track, json::Value notes,
                                const Inputs &inputs, const QString &path,
                                const std::function<void()> &beforeCommit = {});

// What save() would refuse before it writes anything, found without writing: an input or a
// folder at the result's name, through the links that stand there, or a roadbook that is no
// longer what `Inputs::roadbookRead` saw. None when it would write.
std::optional<SaveFailure> refusedResult(const Inputs &inputs, const QString &path);

} // namespace roadbook
