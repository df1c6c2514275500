// The result of an operation: a new file beside the roadbook, named by a prefix and the
// roadbook's name, written whole or not at all. The roadbook itself is never written.
#pragma once

#include "json/json.h"

#include <QString>

#include <optional>

namespace roadbook {

// Where the result of a roadbook goes: its directory joined to prefix + its file name, by the
// path rules of Windows (both / and \ separate, a drive stays with the directory, \ joins) or
// of POSIX systems.
enum class Platform { Posix, Windows };
QString resultPath(const QString &input, const QString &prefix, Platform platform);

// Why a result was not written. InputItself: the result's name is the roadbook's own, or
// another name for it (a link). Directory: a folder stands at the result's name.
// EarlierReadOnly: an earlier file of the result's name may not be written, whatever the
// folder would take. Unencodable:
// the document holds text that UTF-8 cannot carry (a lone surrogate). System: the system
// refused to create, write or commit the file; `systemError` is its errno where it gave one
// (else 0), and `systemMessage` its own words.
struct SaveFailure {
    enum class Reason { InputItself, Directory, EarlierReadOnly, Unencodable, System };
    Reason reason;
    int systemError = 0;
    QString systemMessage;
};

// The document with its track and notes replaced, written to `path` through a save file: an
// earlier file of that name survives whole when anything fails, and no partial or temporary
// file is left. None when it was written.
std::optional<SaveFailure> save(const json::Value &document, json::Value track, json::Value notes,
                                const QString &input, const QString &path);

} // namespace roadbook
