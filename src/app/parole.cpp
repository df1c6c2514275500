/*
 * Turns values, measures and failures into the Italian text that the messages show, and computes
 * the distances behind some of it. Numbers pass through one Italian locale, so counts, positions
 * and lengths are written alike. Track points are read as coordinates, paired with a cosine and
 * summed by the haversine formula; a point without usable coordinates gives no measure rather than
 * a wrong one. A roadbook's reading error is told by its plainest cause first, and only then by
 * position and description. No state is kept between calls, but the texts about paths depend on
 * the working directory, and the one for a missing file also on the disk, at the moment of the
 * call.
 */
#include "app/parole.h"

#include "text/utf8.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <numbers>
#include <system_error>

namespace dettagli {

namespace {

// Names the language outright, so the separators do not follow the system's settings: 12345
// becomes "12.345" and 1.5 becomes "1,5".
QLocale italiano()
{
    return QLocale(QLocale::Italian);
}

// A coordinate as a double: integers of any size count, booleans and the rest do not.
std::optional<double> comeDouble(const json::Value *v)
{
    // The null test lets latLon pass on the result of a member lookup unchecked: a point without
    // "lat" ends as no coordinate.
    if (!v || !v->isNumber())
        return std::nullopt;
    return v->asDouble();
}

// A place on the sphere; a number too large for a double reads as infinity: no place either.
std::optional<std::pair<double, double>> coordinate(std::optional<double> lat,
                                                    std::optional<double> lon)
{
    // Only finiteness is tested, not the range: a latitude of 95 passes. The test keeps infinities
    // and NaN out of the sines and cosines, where they would turn a whole sum into NaN.
    if (!lat || !lon || !std::isfinite(*lat) || !std::isfinite(*lon))
        return std::nullopt;
    return std::pair{*lat, *lon};
}

std::optional<std::pair<double, double>> latLon(const json::Value &punto)
{
    return coordinate(comeDouble(punto.find("lat")), comeDouble(punto.find("lon")));
}

// What each reading error of a roadbook says; the depth limit is filled in.
struct DescrizioneErrore {
    json::ParseError::Code codice;
    const char *testo; // UTF-8
};

// Each text follows a position and a colon and gets its full stop from erroreJson, hence the small
// initial and no final point. InvalidUtf8 has no entry because erroreJson answers it before
// looking here. The search goes by code, so the order of the entries is free.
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
    // A code added to the parser without an entry here still gets a general text instead of a read
    // past the table's end.
    if (trovata == std::end(kDescrizioni))
        return QStringLiteral("testo non valido");
    const QString testo = QString::fromUtf8(trovata->testo);
    // Only the depth text holds a %1; calling arg on the others would find nothing to replace and
    // make Qt print a warning.
    return codice == json::ParseError::Code::TooDeep ? testo.arg(numero(json::kMaxDepth)) : testo;
}

} // namespace

QString numero(std::int64_t n)
{
    return italiano().toString(static_cast<qlonglong>(n));
}

// The singular goes with exactly 1, so 0 takes the plural like 2 does. Both words are read as
// UTF-8.
QString conteggio(std::int64_t n, const char *singolare, const char *plurale)
{
    return numero(n) + u' ' + QString::fromUtf8(n == 1 ? singolare : plurale);
}

// Written as JSON, a string keeps its quotes, so the text "12" and the number 12 can be told apart
// in a message.
QString valore(const json::Value &v)
{
    return QString::fromStdString(json::writeCompact(v));
}

// Takes an index counted from zero and shows it counted from one: index 0 reads "La nota in
// posizione 1". It is the start of a sentence, which the caller completes.
QString notaInPosizione(std::size_t i)
{
    return QStringLiteral("La nota in posizione %1").arg(numero(static_cast<std::int64_t>(i) + 1));
}

QString tipo(const json::Value &v)
{
    return tipo(v.type());
}

QString tipo(json::Value::Type t)
{
    switch (t) {
    case json::Value::Type::Null:
        return QStringLiteral("null");
    case json::Value::Type::Bool:
        return QStringLiteral("un valore booleano");
    // Integers and doubles are told apart by the parser but are one kind of value to the reader.
    case json::Value::Type::Integer:
    case json::Value::Type::Double:
        return QStringLiteral("un numero");
    case json::Value::Type::String:
        return QStringLiteral("una stringa");
    case json::Value::Type::Array:
        return QStringLiteral("una lista");
    case json::Value::Type::Object:
        return QStringLiteral("un oggetto");
    }
    // Reached only by a value outside the cases above. With no default label, a compiler that
    // warns about switches can point out a new type left without a name.
    return {};
}

namespace {

constexpr double kRadianti = std::numbers::pi / 180.0;

// A point of a path, with the cosine of its latitude, which the distances to the points on
// either side of it both take.
struct PuntoConCoseno {
    std::pair<double, double> latLon;
    double cosLat;
};

PuntoConCoseno conCoseno(std::pair<double, double> p)
{
    return {p, std::cos(p.first * kRadianti)};
}

// Haversine distance in metres between two finite (lat, lon) pairs in degrees.
double distanzaTra(const PuntoConCoseno &p, const PuntoConCoseno &q)
{
    constexpr double kRaggioTerra = 6371000.0;
    // Both differences are halved and their sines squared below, so a path across the 180th
    // meridian needs no special case: from 179.5 to -179.5 the half difference is -179.5 degrees,
    // whose squared sine equals that of 0.5.
    const double sinMezzoDfi = std::sin((q.latLon.first - p.latLon.first) * kRadianti / 2);
    const double sinMezzoDlambda = std::sin((q.latLon.second - p.latLon.second) * kRadianti / 2);
    const double h =
        sinMezzoDfi * sinMezzoDfi + p.cosLat * q.cosLat * sinMezzoDlambda * sinMezzoDlambda;
    // Rounding can push the root just above 1 for points on opposite sides of the globe, where
    // asin would give NaN; min holds it at 1. One degree of latitude gives 2 * 6371000 * asin(sin
    // 0.5°), about 111195 m.
    return 2 * kRaggioTerra * std::asin(std::min(1.0, std::sqrt(h)));
}

} // namespace

std::optional<double> distanza(const json::Value &a, const json::Value &b)
{
    const auto p = latLon(a);
    const auto q = latLon(b);
    if (!p || !q)
        return std::nullopt;
    return distanzaTra(conCoseno(*p), conCoseno(*q));
}

std::optional<std::pair<double, double>> coordinateDelPunto(const json::Value &punti, std::size_t i)
{
    return coordinate(punti.numberAt(i, "lat"), punti.numberAt(i, "lon"));
}

// Sums the legs from primo to ultimo, both included, stopping at the end of the list if ultimo
// lies beyond it. A single point or an empty range measures 0, while one unusable point in the
// range voids the whole measure.
std::optional<double> lunghezza(const json::Value &punti, std::size_t primo, std::size_t ultimo)
{
    std::optional<PuntoConCoseno> precedente;
    double somma = 0;
    for (std::size_t i = primo; i <= ultimo && i < punti.size(); ++i) {
        const std::optional<std::pair<double, double>> punto = coordinateDelPunto(punti, i);
        if (!punto)
            return std::nullopt;
        const PuntoConCoseno questo = conCoseno(*punto);
        if (precedente)
            somma += distanzaTra(*precedente, questo);
        // Kept for the next leg, so each point's coordinates are read and its cosine computed
        // once, though two legs use them.
        precedente = questo;
    }
    return somma;
}

QString variazioneTrack(double metri)
{
    // Decided on the rounded metres, as testoDistanza shows them: 0.4 counts as no change, since
    // it would read "0 m", while -0.6 reads "si accorcia di 1 m".
    if (std::round(std::abs(metri)) == 0)
        return QStringLiteral("la lunghezza della track non cambia.");
    if (metri > 0)
        return QStringLiteral("la track ") + allungamento(metri);
    return QStringLiteral("la track si accorcia di %1.").arg(testoDistanza(-metri));
}

// The sign is not removed here, so metri is meant to be positive, as variazioneTrack ensures
// before it puts the subject in front.
QString allungamento(double metri)
{
    return QStringLiteral("si allunga di %1.").arg(testoDistanza(metri));
}

// Gives a bare difference such as "12 m in più", or nothing when it rounds to zero, so that the
// caller can leave the remark out.
std::optional<QString> spostamento(double metri)
{
    if (std::round(std::abs(metri)) == 0)
        return std::nullopt;
    return testoDistanza(std::abs(metri)) +
           (metri > 0 ? QStringLiteral(" in più") : QStringLiteral(" in meno"));
}

QString distanzeInvariate()
{
    return QStringLiteral("Le distanze scritte nel roadbook (km) non sono state cambiate.");
}

bool sembraAlContrario(double dritto, double rovescio)
{
    // Both bounds are strict: with dritto at 400, a rovescio of 99 is enough and 100 is not. Up to
    // 100 the answer is no whatever rovescio is.
    return dritto > 100 && rovescio < dritto / 4;
}

QString alContrario()
{
    return QStringLiteral("Attenzione: il GPX sembra percorso al contrario.");
}

QString testoDistanza(double metri)
{
    // The unit is chosen on the rounded metres, so "1000 m" never appears: 999.4 gives "999 m" and
    // 999.6 gives "1,0 km". The kilometres are then taken from the unrounded value, to avoid
    // rounding twice.
    const double interi = std::round(metri);
    if (interi < 1000)
        return numero(static_cast<std::int64_t>(interi)) + QStringLiteral(" m");
    return italiano().toString(metri / 1000.0, 'f', 1) + QStringLiteral(" km");
}

bool oltreCinquantaMetri(double metri)
{
    // Rounded as testoDistanza rounds, so the warning agrees with the figure shown: 50.4 reads "50
    // m" and does not count, 50.5 reads "51 m" and does.
    return std::round(metri) > 50;
}

QString posizione(std::string_view testo, std::size_t offset)
{
    const text::LineColumn a = text::lineColumnAt(testo, offset);
    return testoPosizione(a.line(), a.column());
}

QString testoPosizione(std::int64_t riga, std::int64_t colonna)
{
    return QStringLiteral("Riga %1, colonna %2").arg(numero(riga), numero(colonna));
}

QString byteNonUtf8(std::string_view testo, std::size_t offset)
{
    const text::LineColumn a = text::lineColumnAt(testo, offset);
    return byteNonUtf8(a.line(), a.column(), offset);
}

// For callers that already hold the line and column. The offset counts bytes from zero and the
// ordinal from one, so offset 0 is the 1st byte.
QString byteNonUtf8(std::int64_t riga, std::int64_t colonna, std::size_t offset)
{
    const auto o = static_cast<std::int64_t>(offset);
    return QStringLiteral("%1: il file contiene byte che non sono UTF-8, il primo all'offset %2 "
                          "(il %3° byte del file).")
        .arg(testoPosizione(riga, colonna), numero(o), numero(o + 1));
}

QString erroreJson(std::string_view testo, const json::ParseError &errore)
{
    // Tested before all else: the mark is valid UTF-8 and is no JSON whitespace, so the checks
    // below would miss it and leave only a puzzling syntax error at the first character.
    if (testo.starts_with("\xEF\xBB\xBF"))
        return QStringLiteral("Il file inizia con un byte-order mark (BOM), che un roadbook non "
                              "può avere: salvalo in UTF-8 senza BOM.");
    // Before the position too, since a blank file would otherwise be called incomplete.
    if (const std::optional<QString> vuoto = fileVuoto(testo))
        return *vuoto;
    // An error at the end of the input has an offset equal to the size; the clamp keeps larger
    // ones there, and the test below then reads no byte past the text.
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
    const QFileInfo info(percorso);
    // The path as it was tried: joined to the working directory where it is relative, and
    // not tidied, since "dir/.." fails where "dir" does not exist.
    const QString assoluto = QDir::current().filePath(percorso);
    // QFileInfo follows links, so a link that leads nowhere is told as missing. Existence comes
    // first because the last text is what remains for things that are neither absent nor folders,
    // such as a pipe or a device.
    if (!info.exists())
        return QStringLiteral("Il file «%1» non esiste.").arg(assoluto);
    if (info.isDir())
        return QStringLiteral("«%1» è una cartella, non un file.").arg(assoluto);
    return QStringLiteral("«%1» non è un file regolare.").arg(assoluto);
}

QString salvataggioFallito(const QString &percorso, const roadbook::SaveFailure &motivo)
{
    using Reason = roadbook::SaveFailure::Reason;
    const QString assoluto = QDir::current().filePath(percorso);
    // Where a link stands at the result's name, the save tried the file it leads to, and a
    // refusal of the system's or of an earlier file is that file's, and of its folder.
    const QString provato =
        motivo.target.isEmpty() ? assoluto : QDir::current().filePath(motivo.target);
    const bool delSistema = motivo.reason == Reason::System || motivo.reason == Reason::OwnerOnly ||
                            motivo.reason == Reason::EarlierReadOnly;
    // Compared after tidying, so that "./a.json" and "a.json" are not taken for a link and its
    // target. For the other reasons the plain form is kept, some of their texts already mentioning
    // a link.
    const bool collegamento = delSistema && QDir::cleanPath(provato) != QDir::cleanPath(assoluto);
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
    case Reason::Unencodable:
        perche = QStringLiteral("il roadbook contiene una sequenza \\u che non è un carattere "
                                "(un surrogato isolato), che non si può scrivere in UTF-8");
        break;
    case Reason::System:
        switch (motivo.systemError) {
        // Refused access and a read-only file system have the same meaning for the user: nothing
        // can be written in that folder.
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
        default:
            // An error number without a text of its own gets the system's message; zero means
            // there is no number, and the message carried by the failure is used.
            perche =
                motivo.systemError != 0
                    ? QString::fromStdString(std::generic_category().message(motivo.systemError))
                    : motivo.systemMessage;
        }
        break;
    }
    // Both paths go in with one arg call, which replaces the two markers together: a "%2" inside
    // the first path is left as it is.
    const QString file =
        collegamento
            ? QStringLiteral("Il file «%1» è un collegamento a «%2», che").arg(assoluto, provato)
            : QStringLiteral("Il file «%1»").arg(assoluto);
    // The arg call binds to the literal alone, before the joining, so a "%1" in a file's name is
    // not mistaken for the place of the reason.
    return file + QStringLiteral(" non è stato scritto: %1. Il roadbook non è stato modificato.")
                      .arg(perche);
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
    // These four characters are the whitespace JSON allows; anything else, even a no-break space,
    // counts as content. A text of no bytes is empty too.
    if (testo.find_first_not_of(" \t\r\n") != std::string_view::npos)
        return std::nullopt;
    return QStringLiteral("Il file è vuoto.");
}

} // namespace dettagli
