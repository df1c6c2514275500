// Why a roadbook did not read: the JSON reader's errors, a path that names no file, a file
// that could not be read or changed while it was read, an empty file.
#include "parole/parole.h"

#include "io/filekind.h"
#include "text/utf8.h"

#include <QDir>

#include <algorithm>

namespace parole {

namespace {

// What each reading error of a roadbook says; the depth limit is filled in.
struct DescrizioneErrore {
    json::ParseError::Code codice;
    const char *testo; // UTF-8
};

constexpr DescrizioneErrore kDescrizioni[] = {
    {json::ParseError::Code::EndOfInput,
     "il file è incompleto: finisce prima della fine del documento"},
    {json::ParseError::Code::InvalidLiteral,
     "parola non valida (sono ammesse true, false, null, NaN, Infinity)"},
    {json::ParseError::Code::InvalidValue,
     "atteso un valore (oggetto, lista, stringa, numero, true, false o null)"},
    {json::ParseError::Code::DigitExpected, "numero scritto male: manca una cifra"},
    {json::ParseError::Code::ControlCharacter,
     "carattere di controllo (a capo, tabulazione...) dentro una stringa"},
    {json::ParseError::Code::InvalidEscape,
     "sequenza con la barra rovesciata non valida dentro una stringa"},
    {json::ParseError::Code::InvalidUnicodeEscape, "sequenza \\u non valida dentro una stringa"},
    {json::ParseError::Code::UnterminatedString, "stringa senza le virgolette di chiusura"},
    {json::ParseError::Code::ExpectedCommaOrBracket,
     "attesa una virgola o la parentesi ] che chiude la lista"},
    {json::ParseError::Code::ExpectedCommaOrBrace,
     "attesa una virgola o la parentesi } che chiude l'oggetto"},
    {json::ParseError::Code::ExpectedColon, "attesi i due punti dopo il nome del membro"},
    {json::ParseError::Code::ExpectedName, "atteso il nome di un membro tra virgolette"},
    {json::ParseError::Code::TooDeep,
     "il documento è annidato troppo in profondità (oltre %1 livelli)"},
    {json::ParseError::Code::TooLarge, "una stringa o un elemento troppo grande"},
    {json::ParseError::Code::TrailingText, "dopo la fine del documento JSON c'è altro testo"},
};

QString descrizione(json::ParseError::Code codice)
{
    const auto trovata =
        std::find_if(std::begin(kDescrizioni), std::end(kDescrizioni),
                     [codice](const DescrizioneErrore &d) { return d.codice == codice; });
    if (trovata == std::end(kDescrizioni))
        return QStringLiteral("testo non valido");
    const QString testo = QString::fromUtf8(trovata->testo);
    return codice == json::ParseError::Code::TooDeep ? testo.arg(numero(json::kMaxDepth)) : testo;
}

} // namespace

QString erroreJson(std::string_view testo, const json::ParseError &errore)
{
    if (testo.starts_with("\xEF\xBB\xBF"))
        return QStringLiteral("Il file inizia con un byte-order mark (BOM), che un roadbook non "
                              "può avere: salvalo in UTF-8 senza BOM.");
    if (const std::optional<QString> vuoto = fileVuoto(testo))
        return *vuoto;
    const std::size_t offset = std::min(errore.offset, testo.size());
    // Outside strings the reader stops at a byte it cannot take without saying why; a byte
    // that begins no UTF-8 sequence is the reason there too.
    if (errore.code == json::ParseError::Code::InvalidUtf8 ||
        (offset < testo.size() && text::utf8SequenceLength(testo, offset) == 0))
        return byteNonUtf8(testo, offset);
    return posizione(testo, offset) + QStringLiteral(": ") + descrizione(errore.code) + u'.';
}

QString fileNonTrovato(const QString &percorso)
{
    // The path as it was tried: joined to the working directory where it is relative, and
    // not tidied, since "dir/.." fails where "dir" does not exist.
    const QString assoluto = QDir::current().filePath(percorso);
    switch (io::fileKind(percorso)) {
    case io::FileKind::Missing:
        return QStringLiteral("Il file «%1» non esiste.").arg(assoluto);
    case io::FileKind::Directory:
        return QStringLiteral("«%1» è una cartella, non un file.").arg(assoluto);
    case io::FileKind::Other:
    case io::FileKind::Regular:
        break;
    }
    return QStringLiteral("«%1» non è un file regolare.").arg(assoluto);
}

QString fileIlleggibile()
{
    return QStringLiteral("Impossibile leggere il file.");
}

QString fileCambiato()
{
    return QStringLiteral("Il file è cambiato mentre veniva letto: riprova.");
}

std::optional<QString> fileVuoto(std::string_view testo)
{
    if (testo.find_first_not_of(" \t\r\n") != std::string_view::npos)
        return std::nullopt;
    return QStringLiteral("Il file è vuoto.");
}

} // namespace parole
