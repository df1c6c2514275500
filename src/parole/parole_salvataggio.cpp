// Why the result was not written.
#include "parole/parole.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <system_error>

namespace parole {

// Builds one sentence from two parts: `file` names what was not written, `perche` says why. Only
// RoadbookChanged skips this frame.
QString salvataggioFallito(const QString &percorso, const roadbook::SaveFailure &motivo)
{
    using Reason = roadbook::SaveFailure::Reason;
    const QString assoluto = QDir::current().filePath(percorso);
    // Where a link stands at the result's name, the save tried the file it leads to, and a
    // refusal of the system's or of an earlier file is that file's, and of its folder.
    const QString provato =
        motivo.target.isEmpty() ? assoluto : QDir::current().filePath(motivo.target);
    // These three reasons concern the file actually tried, so only they may name the link's
    // target; the others describe what stands at the result's name.
    const bool delSistema = motivo.reason == Reason::System || motivo.reason == Reason::OwnerOnly ||
                            motivo.reason == Reason::EarlierReadOnly;
    // Both paths are cleaned before comparing, so a spelling such as "./out.json" against
    // "out.json" does not pass for a link.
    const bool collegamento = delSistema && QDir::cleanPath(provato) != QDir::cleanPath(assoluto);
    // From /a, with "out.json" leading to /b/out.json, EACCES gives "la cartella «/b» non è
    // scrivibile"; without a link the folder stays unnamed, being that of the file already quoted.
    const QString cartella =
        collegamento ? QStringLiteral("la cartella «%1»").arg(QFileInfo(provato).absolutePath())
                     : QStringLiteral("la cartella");
    QString perche;
    switch (motivo.reason) {
    case Reason::Roadbook:
        perche = QStringLiteral("al suo posto c'è il roadbook stesso, o un collegamento a esso");
        break;
    case Reason::Gpx:
        perche = QStringLiteral("al suo posto c'è la traccia GPX, o un collegamento a essa");
        break;
    case Reason::Directory:
        perche = QStringLiteral("al suo posto c'è una cartella");
        break;
    case Reason::EarlierReadOnly:
        perche = QStringLiteral("c'è già un file con questo nome, che non si può sovrascrivere");
        break;
    case Reason::OwnerOnly:
        perche = cartella + QStringLiteral(" permette solo al proprietario del file già presente "
                                           "di sostituirlo");
        break;
    // Returned as it is, without the closing words that the roadbook was not modified.
    case Reason::RoadbookChanged:
        return fileCambiato();
    case Reason::Unencodable:
        perche = QStringLiteral("il roadbook contiene una sequenza \\u che non è un carattere "
                                "(un surrogato isolato), che non si può scrivere in UTF-8");
        break;
    case Reason::System:
        switch (motivo.systemError) {
        case EACCES:
        case EPERM:
        case EROFS:
            perche = cartella + QStringLiteral(" non è scrivibile");
            break;
        case ENOSPC:
        case EDQUOT:
            perche = QStringLiteral("il disco è pieno");
            break;
        case EFBIG:
            perche = QStringLiteral("il file supera la dimensione massima consentita");
            break;
        case ENOENT:
            perche = cartella + QStringLiteral(" non esiste");
            break;
        // A nonzero code with no wording above gets the system's own text; with zero there is no
        // code to look up, so `systemMessage` is used.
        default:
            perche =
                motivo.systemError != 0
                    ? QString::fromStdString(std::generic_category().message(motivo.systemError))
                    : motivo.systemMessage;
        }
        break;
    }
    // Both paths go into a single `arg` call, so a "%2" inside the first is not taken for a
    // placeholder.
    const QString file =
        collegamento
            ? QStringLiteral("Il file «%1» è un collegamento a «%2», che").arg(assoluto, provato)
            : QStringLiteral("Il file «%1»").arg(assoluto);
    // `arg` binds to the literal alone, before the joining, so a "%1" in a file name stays
    // untouched.
    return file + QStringLiteral(" non è stato scritto: %1. Il roadbook non è stato modificato.")
                      .arg(perche);
}

} // namespace parole
