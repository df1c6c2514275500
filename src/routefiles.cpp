// Roadbook and GPX files: loading and checking a roadbook, finding notes, checking and
// reading a GPX track, and writing the result roadbook.
#include "coordinate.h"
#include "dettagli.h"
#include "gpxcount.h"
#include "gpxfile.h"
#include "mainwindow.h"
#include "trkptscan.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QXmlStreamReader>

#include <functional>
#include <memory>

#include <filesystem>
#include <system_error>

#ifdef Q_OS_LINUX
#include <fcntl.h>
#endif

namespace {

constexpr std::string_view kGpx11Utf8 = "http://www.topografix.com/GPX/1/1";
const QString kGpx11 = QString::fromLatin1(kGpx11Utf8);

bool fileRegolare(const QString &percorso)
{
    return QFileInfo(percorso).isFile();
}

// The track points of a GPX file's bytes; not valid, and saying so, when it could not be read.
MainWindow::SelezioneGpx selezionaDaiDati(const std::optional<QByteArray> &dati, bool conCoordinate)
{
    if (!dati) {
        MainWindow::SelezioneGpx illeggibile;
        illeggibile.errore = dettagli::fileIlleggibile();
        return illeggibile;
    }
    return MainWindow::seleziona_trkpt(*dati, conCoordinate);
}

constexpr qsizetype kPezzo = qsizetype{1} << 20; // bytes decoded at a time

// Characters that entity references may add to a GPX file in all: far more than any GPX file
// needs, far too little for an expansion bomb to cost time or memory.
constexpr qsizetype kMaxEntityExpansion = qsizetype{1} << 20;

// The references to declared entities in a text, found in one pass: a reference is the text
// from an `&` to the next `;`, and only the last `&` before a `;` can begin one, since no
// entity name holds an `&`. Names longer than any declared one are not kept.
class Riferimenti
{
public:
    explicit Riferimenti(qsizetype nomeMassimo) : nomeMassimo_(nomeMassimo) {}

    // Gives the name when `c` ends a reference, else an empty view.
    QStringView carattere(QChar c)
    {
        if (c == u'&') {
            aperto_ = true;
            nome_.clear();
        } else if (c == u';' && aperto_) {
            aperto_ = false;
            return nome_;
        } else if (aperto_ && nome_.size() < nomeMassimo_) {
            nome_ += c;
        } else {
            aperto_ = false;
        }
        return {};
    }

    void interrompi() { aperto_ = false; }

private:
    qsizetype nomeMassimo_;
    bool aperto_ = false;
    QString nome_;
};

// The full lengths of the declared entities' expansions; references in a value are expanded
// in turn. A cycle, or a length over the bound, gives a length over the bound.
class LunghezzeEntita
{
public:
    explicit LunghezzeEntita(const QXmlStreamEntityDeclarations &dichiarazioni)
    {
        for (const QXmlStreamEntityDeclaration &d : dichiarazioni) {
            valori_.insert(d.name().toString(), d.value().toString());
            nomeMassimo_ = std::max(nomeMassimo_, d.name().size());
        }
    }

    bool vuote() const { return valori_.isEmpty(); }
    qsizetype nomeMassimo() const { return nomeMassimo_; }

    // The length of the named entity's expansion, or none when no such entity is declared.
    std::optional<qsizetype> lunghezza(QStringView nome, int livello = 0)
    {
        const QString chiave = nome.toString();
        if (auto it = lunghezze_.constFind(chiave); it != lunghezze_.constEnd())
            return *it;
        const auto valore = valori_.constFind(chiave);
        if (valore == valori_.constEnd())
            return std::nullopt;
        if (livello > 64)
            return kMaxEntityExpansion + 1;
        qsizetype n = 0;
        Riferimenti riferimenti(nomeMassimo_);
        for (qsizetype i = 0; i < valore->size() && n <= kMaxEntityExpansion; ++i) {
            ++n;
            const QStringView rif = riferimenti.carattere(valore->at(i));
            if (rif.isEmpty())
                continue;
            if (const std::optional<qsizetype> l = lunghezza(rif, livello + 1))
                n += *l - (rif.size() + 2); // the reference's own characters give way
        }
        lunghezze_.insert(chiave, n);
        return n;
    }

private:
    QHash<QString, QString> valori_;
    QHash<QString, qsizetype> lunghezze_;
    qsizetype nomeMassimo_ = 0;
};

// Where the parser expands references after the DTD: in content and attribute values, never
// in comments, CDATA sections or processing instructions. A declared entity's text is
// balanced content, so it never opens or closes one of those: they are found in the
// document's own text.
class ContaEspansioni
{
public:
    explicit ContaEspansioni(LunghezzeEntita &entita)
        : entita_(entita), riferimenti_(entita.nomeMassimo())
    {}

    // Reads the next piece of text; false once the expansions pass the bound.
    bool leggi(QStringView pezzo)
    {
        for (const QChar c : pezzo) {
            if (!carattere(c))
                return false;
        }
        return true;
    }

private:
    enum class Stato { Contenuto, Commento, Cdata, Istruzione };

    bool carattere(QChar c)
    {
        switch (stato_) {
        case Stato::Commento:
            fine(c, u'-', 2);
            return true;
        case Stato::Cdata:
            fine(c, u']', 2);
            return true;
        case Stato::Istruzione:
            fine(c, u'?', 1);
            return true;
        case Stato::Contenuto:
            break;
        }
        if (!apertura_.isEmpty() && apre(c))
            return true;
        if (c == u'<') {
            apertura_ = QStringLiteral("<");
            riferimenti_.interrompi();
            return true;
        }
        const QStringView rif = riferimenti_.carattere(c);
        if (!rif.isEmpty()) {
            totale_ += entita_.lunghezza(rif).value_or(0);
            return totale_ <= kMaxEntityExpansion;
        }
        return true;
    }

    // After a `<`: whether `c` goes on to open a comment, a CDATA section or an instruction.
    bool apre(QChar c)
    {
        apertura_ += c;
        for (const QLatin1StringView inizio :
             {QLatin1StringView("<!--"), QLatin1StringView("<![CDATA["), QLatin1StringView("<?")}) {
            if (!inizio.startsWith(apertura_))
                continue;
            if (inizio.size() == apertura_.size()) {
                stato_ = inizio == QLatin1StringView("<?")     ? Stato::Istruzione
                         : inizio == QLatin1StringView("<!--") ? Stato::Commento
                                                               : Stato::Cdata;
                apertura_.clear();
                ripetuti_ = 0;
            }
            return true;
        }
        apertura_.clear();
        return false;
    }

    // The end `>` after at least `quanti` of `segno`.
    void fine(QChar c, char16_t segno, int quanti)
    {
        if (c == u'>' && ripetuti_ >= quanti)
            stato_ = Stato::Contenuto;
        ripetuti_ = c == segno ? ripetuti_ + 1 : 0;
    }

    LunghezzeEntita &entita_;
    Riferimenti riferimenti_;
    Stato stato_ = Stato::Contenuto;
    QString apertura_; // the start of markup read so far, while it may open one of the three
    int ripetuti_ = 0;
    qsizetype totale_ = 0;
};

// The decoder the parser reads `dati` with: the encoding declared, else the one the first
// bytes show, else UTF-8.
QStringDecoder decodificatoreXml(const QString &dichiarata, QByteArrayView dati)
{
    if (!dichiarata.isEmpty())
        return QStringDecoder(dichiarata.toUtf8().constData());
    return QStringDecoder(
        QStringConverter::encodingForData(dati, u'<').value_or(QStringConverter::Utf8));
}

// Whether the entities declared in the DTD, referenced where the parser expands them in the
// text after it, would add more than kMaxEntityExpansion characters. The text is decoded as
// the parser decodes it, a piece at a time, and the count stops at the bound, so neither an
// encoding nor an expansion bomb gets past it or costs memory.
bool espansioneEccessiva(const QXmlStreamReader &xml, const QByteArray &dati,
                         const QString &dichiarata)
{
    LunghezzeEntita entita(xml.entityDeclarations());
    if (entita.vuote())
        return false;
    ContaEspansioni conta(entita);
    QStringDecoder decodificatore = decodificatoreXml(dichiarata, dati);
    // The parser counts characters of the decoded text; those up to the DTD's end are passed.
    qsizetype saltare = static_cast<qsizetype>(xml.characterOffset());
    for (qsizetype da = 0; da < dati.size(); da += kPezzo) {
        const QString pezzo =
            decodificatore(QByteArrayView(dati).sliced(da, std::min(kPezzo, dati.size() - da)));
        const qsizetype via = std::min(saltare, pezzo.size());
        saltare -= via;
        if (!conta.leggi(QStringView(pezzo).sliced(via)))
            return true;
    }
    return false;
}

std::optional<double> coordinata(std::string_view testo)
{
    return gpx::parseCoordinate(testo);
}

std::optional<double> coordinata(QStringView testo)
{
    // Only ASCII can spell a coordinate; anything else is unreadable.
    std::string ascii;
    ascii.reserve(static_cast<std::size_t>(testo.size()));
    for (QChar c : testo) {
        if (c.unicode() > 0x7F)
            return std::nullopt;
        ascii += static_cast<char>(c.unicode());
    }
    return coordinata(std::string_view(ascii));
}

// Gathers both candidate sets of track points while a reader walks the file: those in the
// GPX 1.1 namespace and those in none. The choice between them is made at the end.
class Raccolta
{
public:
    explicit Raccolta(bool conCoordinate) : conCoordinate_(conCoordinate)
    {
        modello_.set("lat", 0.0);
        modello_.set("lon", 0.0);
    }

    template <typename Testo>
    void trkpt(bool gpx11, const std::optional<Testo> &lat, const std::optional<Testo> &lon)
    {
        Insieme &insieme = gpx11 ? gpx11_ : senzaNamespace_;
        ++insieme.elementi;
        if (!conCoordinate_ || insieme.illeggibili || !lat || !lon)
            return;
        const std::optional<double> la = coordinata(*lat);
        const std::optional<double> lo = coordinata(*lon);
        if (!la || !lo) {
            insieme.illeggibili = true;
            return;
        }
        // Copies of one model point share its keys, and each takes a single allocation.
        json::Value punto = modello_;
        punto.setValueAt(0, *la);
        punto.setValueAt(1, *lo);
        insieme.punti.push_back(std::move(punto));
    }

    MainWindow::SelezioneGpx esito() &&
    {
        Insieme &scelto = gpx11_.elementi > 0 ? gpx11_ : senzaNamespace_;
        MainWindow::SelezioneGpx e;
        e.valido = true;
        e.elementi = scelto.elementi;
        e.punti = std::move(scelto.punti);
        e.coordinate_illeggibili = scelto.illeggibili;
        return e;
    }

private:
    struct Insieme {
        qsizetype elementi = 0;
        json::Value punti = json::Value::array();
        bool illeggibili = false;
    };
    bool conCoordinate_;
    json::Value modello_ = json::Value::object();
    Insieme gpx11_;
    Insieme senzaNamespace_;
};

// The text of a file in an encoding other than UTF-8 that its first bytes show (UTF-16 or
// UTF-32), decoded as the parser decodes it and written in UTF-8; none for every other file,
// and for a text that UTF-8 cannot hold (a lone surrogate).
std::optional<std::string> testoInUtf8(QByteArrayView dati)
{
    if (dati.size() < 4) // the parser needs four bytes to tell
        return std::nullopt;
    const std::optional<QStringConverter::Encoding> codifica =
        QStringConverter::encodingForData(dati, u'<');
    if (!codifica || *codifica == QStringConverter::Utf8)
        return std::nullopt;
    QStringDecoder decodificatore(*codifica);
    QStringEncoder utf8(QStringConverter::Utf8);
    std::string testo;
    for (qsizetype da = 0; da < dati.size(); da += kPezzo) {
        const QByteArray pezzo =
            utf8(decodificatore(dati.sliced(da, std::min(kPezzo, dati.size() - da))));
        testo.append(pezzo.constData(), static_cast<std::size_t>(pezzo.size()));
    }
    if (utf8.hasError())
        return std::nullopt;
    return testo;
}

// Whether the encoding that the declaration names decodes `dati` to the same text: the parser
// turns to it after the declaration and decodes the file again.
bool stessoTesto(QByteArrayView dati, const std::string &dichiarata, std::string_view testo)
{
    QStringDecoder decodificatore(dichiarata.c_str());
    if (!decodificatore.isValid())
        return false;
    QStringEncoder utf8(QStringConverter::Utf8);
    std::size_t letti = 0;
    for (qsizetype da = 0; da < dati.size(); da += kPezzo) {
        const QByteArray pezzo =
            utf8(decodificatore(dati.sliced(da, std::min(kPezzo, dati.size() - da))));
        const std::string_view atteso = testo.substr(std::min(letti, testo.size()));
        if (atteso.substr(0, static_cast<std::size_t>(pezzo.size())) != std::string_view(pezzo))
            return false;
        letti += static_cast<std::size_t>(pezzo.size());
    }
    return letti == testo.size() && !utf8.hasError();
}

// Gives the full parser its text a piece at a time, so that it never holds a decoded copy of
// a whole large file. The first piece holds the XML declaration whole (up to the first `>`),
// since the parser decodes that piece again when the declaration names an encoding.
class PezziXml
{
public:
    PezziXml(QXmlStreamReader &xml, const QByteArray &dati) : xml_(xml), dati_(dati)
    {
        const qsizetype chiusa = dati.indexOf('>');
        aggiungi(chiusa < 0 ? dati.size() : chiusa + 1 + kPezzo);
    }

    // Adds the next piece; false when the text is all given.
    bool aggiungi(qsizetype quanti = kPezzo)
    {
        if (dato_ >= dati_.size())
            return false;
        const qsizetype n = std::min(quanti, dati_.size() - dato_);
        xml_.addData(QByteArray(dati_.constData() + dato_, n));
        dato_ += n;
        return true;
    }

private:
    QXmlStreamReader &xml_;
    const QByteArray &dati_;
    qsizetype dato_ = 0;
};

// The selection by the fast scanner, when the text lies in the form it reads: UTF-8 or
// ISO-8859-1 as they are, UTF-16 and UTF-32 decoded first. None for the full parser to decide.
std::optional<MainWindow::SelezioneGpx> selezioneVeloce(const QByteArray &dati, bool conCoordinate)
{
    Raccolta raccolta(conCoordinate);
    const auto trovato = [&raccolta](const trkptscan::Trkpt &t) {
        raccolta.trkpt(t.inNamespace, t.lat, t.lon);
    };
    const std::string_view testo(dati.constData(), static_cast<std::size_t>(dati.size()));
    if (trkptscan::scan(testo, kGpx11Utf8, trovato))
        return std::move(raccolta).esito();

    const std::optional<std::string> decodificato = testoInUtf8(dati);
    if (!decodificato)
        return std::nullopt;
    Raccolta daDecodificato(conCoordinate);
    const auto trovatoDecodificato = [&daDecodificato](const trkptscan::Trkpt &t) {
        daDecodificato.trkpt(t.inNamespace, t.lat, t.lon);
    };
    std::string dichiarata;
    if (!trkptscan::scanDecoded(*decodificato, kGpx11Utf8, trovatoDecodificato, dichiarata) ||
        (!dichiarata.empty() && !stessoTesto(dati, dichiarata, *decodificato)))
        return std::nullopt;
    return std::move(daDecodificato).esito();
}

QString entitaEccessive()
{
    return QStringLiteral("Il file dichiara entità che si espandono troppo (oltre %1 caratteri).")
        .arg(dettagli::numero(kMaxEntityExpansion));
}

// The reader's messages (in the toolkit's own words) in Italian: each known form, with the
// number of the %N of it that the Italian text shows, if any.
struct FormaXml {
    const char *qt;
    const char *italiano;
    int argomento;
};
constexpr FormaXml kFormeXml[] = {
    {"Opening and ending tag mismatch.", "il tag di chiusura non corrisponde al tag di apertura",
     0},
    {"Extra content at end of document.", "dopo la fine del documento c'è altro testo", 0},
    {"Start tag expected.", "atteso un tag di apertura: il file non comincia con un elemento", 0},
    {"Invalid XML character.", "carattere non ammesso in XML", 0},
    {"Invalid XML name.", "nome XML non valido", 0},
    {"Namespace prefix '%1' not declared", "il prefisso «%1» non è dichiarato", 1},
    {"Attribute '%1' redefined.", "l'attributo «%1» compare due volte nello stesso elemento", 1},
    {"Entity '%1' not declared.", "l'entità «%1» non è dichiarata", 1},
    {"Invalid entity value.", "valore di entità non valido", 0},
    {"Invalid character reference.", "riferimento a carattere non valido", 0},
    {"Sequence ']]>' not allowed in content.", "la sequenza ]]> non è ammessa nel testo", 0},
    {"Expected %1, but got '%2'.", "errore di sintassi XML: «%1» inatteso", 2},
    {"Unexpected '%1'.", "errore di sintassi XML: «%1» inatteso", 1},
    {"Invalid XML version string.", "versione XML non valida", 0},
    {"Unsupported XML version.", "versione XML non supportata", 0},
    {"%1 is an invalid encoding name.", "«%1» non è il nome di una codifica", 1},
};

// The reader's message read as the toolkit's form `qt`, in the language the toolkit speaks:
// the %N of the form are captured, the rest must match as it is.
QRegularExpressionMatch letturaForma(const char *qt, const QString &messaggio)
{
    QStringList parti = QCoreApplication::translate("QXmlStream", qt)
                            .split(QRegularExpression(QStringLiteral("%\\d")));
    for (QString &parte : parti)
        parte = QRegularExpression::escape(parte);
    const QRegularExpression forma(
        QRegularExpression::anchoredPattern(parti.join(QStringLiteral("(.*)"))));
    return forma.match(messaggio);
}

// The reader's message in Italian.
QString descrizioneErroreXml(const QXmlStreamReader &xml)
{
    if (xml.error() == QXmlStreamReader::PrematureEndOfDocumentError)
        return QStringLiteral("il file finisce prima che tutti gli elementi siano chiusi");
    const QString messaggio = xml.errorString();
    for (const FormaXml &f : kFormeXml) {
        const QRegularExpressionMatch m = letturaForma(f.qt, messaggio);
        if (!m.hasMatch())
            continue;
        const QString italiano = QString::fromUtf8(f.italiano);
        return f.argomento ? italiano.arg(m.captured(f.argomento)) : italiano;
    }
    return QStringLiteral("il testo non è XML ben formato");
}

// Where and why the reader stopped. Bytes that are not UTF-8 in a file that does not declare
// another encoding are found here, since the reader tells neither where they are nor that.
QString erroreXml(const QXmlStreamReader &xml, std::string_view testo)
{
    const bool codificaErrata =
        xml.errorString() ==
        QCoreApplication::translate("QXmlStream", "Encountered incorrectly encoded content.");
    const QStringView codifica = xml.documentEncoding();
    if (codificaErrata &&
        (codifica.isEmpty() || codifica.compare(u"UTF-8", Qt::CaseInsensitive) == 0)) {
        if (const std::optional<std::size_t> offset = dettagli::primoByteNonUtf8(testo))
            return dettagli::byteNonUtf8(testo, *offset);
    }
    if (const std::optional<QString> nulla = dettagli::fileVuoto(testo))
        return *nulla;
    const QString descrizione =
        codificaErrata ? QStringLiteral("il testo non è valido nella codifica del file")
                       : descrizioneErroreXml(xml);
    return dettagli::testoPosizione(xml.lineNumber(), xml.columnNumber() + 1) +
           QStringLiteral(": ") + descrizione + u'.';
}

// A selection refused: where and why, for the box's details.
MainWindow::SelezioneGpx selezioneRifiutata(QString errore)
{
    MainWindow::SelezioneGpx rifiutata;
    rifiutata.errore = std::move(errore);
    return rifiutata;
}

// An element the full parser opened at depth `profondita` (the root is 1): a track point below
// the root, in the GPX 1.1 namespace or in none, goes into the selection.
void elementoCompleto(const QXmlStreamReader &xml, int profondita, Raccolta &raccolta)
{
    if (profondita == 1 || xml.name() != u"trkpt")
        return;
    const bool gpx11 = xml.namespaceUri() == kGpx11;
    if (!gpx11 && !xml.namespaceUri().isEmpty())
        return;
    const QXmlStreamAttributes attributi = xml.attributes();
    auto attributo = [&attributi](const QString &nome) -> std::optional<QStringView> {
        if (!attributi.hasAttribute(QString(), nome))
            return std::nullopt;
        return attributi.value(QString(), nome);
    };
    raccolta.trkpt(gpx11, attributo(QStringLiteral("lat")), attributo(QStringLiteral("lon")));
}

} // namespace

MainWindow::SelezioneGpx MainWindow::seleziona_trkpt(const QByteArray &dati, bool con_coordinate,
                                                     LettoreXml lettore)
{
    if (lettore == LettoreXml::Veloce) {
        if (std::optional<SelezioneGpx> veloce = selezioneVeloce(dati, con_coordinate))
            return std::move(*veloce);
    }

    // Everything the fast scanner does not take is read by the full parser, which decides.
    Raccolta raccolta(con_coordinate);
    QXmlStreamReader xml;
    xml.setEntityExpansionLimit(static_cast<int>(kMaxEntityExpansion));
    PezziXml pezzi(xml, dati);
    QString codifica; // as the XML declaration names it
    int profondita = 0;
    for (;;) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::Invalid &&
            xml.error() == QXmlStreamReader::PrematureEndOfDocumentError && pezzi.aggiungi())
            continue;
        if (token == QXmlStreamReader::Invalid || token == QXmlStreamReader::EndDocument)
            break;
        switch (token) {
        case QXmlStreamReader::StartDocument:
            codifica = xml.documentEncoding().toString();
            break;
        case QXmlStreamReader::DTD:
            if (espansioneEccessiva(xml, dati, codifica))
                return selezioneRifiutata(entitaEccessive());
            break;
        case QXmlStreamReader::EndElement:
            --profondita;
            break;
        case QXmlStreamReader::StartElement:
            ++profondita;
            elementoCompleto(xml, profondita, raccolta);
            break;
        default:
            break;
        }
    }
    if (xml.hasError())
        return selezioneRifiutata(erroreXml(xml, std::string_view(dati.constData(), dati.size())));
    return std::move(raccolta).esito();
}

namespace {

bool vuoto(const json::Value &v)
{
    switch (v.type()) {
    case json::Value::Type::Null:
        return true;
    case json::Value::Type::Bool:
        return !v.asBool();
    case json::Value::Type::Integer:
    case json::Value::Type::Double:
        return compareNumbers(v, json::Value(0)) == json::Order::Equal;
    case json::Value::Type::String:
        return v.asString().empty();
    case json::Value::Type::Array:
    case json::Value::Type::Object:
        return v.size() == 0;
    }
    return false;
}

// The forms of "no notes": an empty array, an empty string or an empty object.
bool senzaNote(const json::Value &note)
{
    return (note.isArray() || note.isString() || note.isObject()) && vuoto(note);
}

} // namespace

namespace {

// Why a roadbook did not read. The text is read again only now, so that an accepted
// roadbook is never held twice in memory.
// What in a document keeps it from being a roadbook, or none when it is one.
std::optional<QString> difettoDelFormato(const json::Value &documento)
{
    if (!documento.isObject())
        return QStringLiteral("Il documento non è un oggetto JSON: è %1.")
            .arg(dettagli::tipo(documento));
    auto nonUnaLista = [](const char *membro, const json::Value &v) {
        return QStringLiteral("Il membro \"%1\" non è una lista: è %2.")
            .arg(QLatin1String(membro), dettagli::tipo(v));
    };
    const json::Value *track = documento.find("track");
    if (track && !vuoto(*track) && !track->isArray())
        return nonUnaLista("track", *track);
    const json::Value *note = documento.find("notes");
    if (note && !note->isArray() && !senzaNote(*note))
        return nonUnaLista("notes", *note);
    for (std::size_t i = 0; note && note->isArray() && i < note->size(); ++i) {
        const json::Value nota = note->at(i);
        if (!nota.isObject())
            return dettagli::notaInPosizione(i) +
                   QStringLiteral(" non è un oggetto: è %1.").arg(dettagli::tipo(nota));
    }
    return std::nullopt;
}

} // namespace

std::optional<json::Value> MainWindow::controlla_json_valido(const QString &percorso)
{
    if (!fileRegolare(percorso)) {
        avviso(QStringLiteral("Roadbook non trovato"));
        return std::nullopt;
    }
    // The document keeps the file's bytes as they were read, and frees them with itself.
    auto file = std::make_shared<const gpx::FileBytes>(percorso);
    const std::optional<QByteArray> dati = file->bytes();
    json::ParseError errore;
    std::optional<json::Value> documento;
    const std::string_view testo =
        dati ? std::string_view(dati->constData(), static_cast<std::size_t>(dati->size()))
             : std::string_view();
    if (dati)
        documento = json::parseKeepingText(testo, file, &errore);
    if (!documento)
        avviso(QStringLiteral("File JSON non valido"),
               dati ? dettagli::erroreJson(testo, errore) : dettagli::fileIlleggibile());
    return documento;
}

bool MainWindow::controlla_formato_roadbook(const json::Value &documento)
{
    const std::optional<QString> difetto = difettoDelFormato(documento);
    if (difetto)
        avviso(QStringLiteral("Il roadbook non ha un formato valido"), *difetto);
    return !difetto;
}

std::optional<json::Value> MainWindow::carica_roadbook(const QString &percorso)
{
    std::optional<json::Value> documento = controlla_json_valido(percorso);
    if (!documento || !controlla_formato_roadbook(*documento))
        return std::nullopt;
    return documento;
}

const json::Value *MainWindow::note_del_documento(const json::Value &documento)
{
    const json::Value *note = documento.find("notes");
    return note && note->isArray() && note->size() > 0 ? note : nullptr;
}

bool MainWindow::track_vuota(const json::Value &documento)
{
    const json::Value *track = documento.find("track");
    return !track || vuoto(*track);
}

namespace {

// The first note whose `num` is a number (booleans are not) equal to `numero`.
std::optional<json::Value> primaNota(const json::Value &documento, const json::Value &numero)
{
    const json::Value *note = MainWindow::note_del_documento(documento);
    for (std::size_t i = 0; note && i < note->size(); ++i) {
        json::Value nota = note->at(i);
        const json::Value *num = nota.find("num");
        if (num && compareNumbers(*num, numero) == json::Order::Equal)
            return nota;
    }
    return std::nullopt;
}

} // namespace

bool MainWindow::nota_esiste(const json::Value &documento, const json::Value &numero) const
{
    return primaNota(documento, numero).has_value();
}

std::optional<json::Value> MainWindow::get_idx_nota(const json::Value &documento,
                                                    const json::Value &numero) const
{
    const std::optional<json::Value> nota = primaNota(documento, numero);
    const json::Value *idx = nota ? nota->find("idx") : nullptr;
    if (!idx)
        return std::nullopt;
    return *idx;
}

namespace {

// The points of a well-formed GPX file that gave fewer than two track points, by kind,
// counted on the bytes the test has read and only once it has refused them, so reading an
// accepted file costs nothing more: the quick count where it serves, else the full parser,
// which cannot fail on a text it has already accepted.
gpxcount::Counts contaPuntiRifiutati(const QByteArray &dati)
{
    if (std::optional<gpxcount::Counts> punti =
            gpxcount::count(std::string_view(dati.constData(), dati.size())))
        return *punti;
    gpxcount::Counts punti;
    QXmlStreamReader xml(dati);
    xml.setEntityExpansionLimit(static_cast<int>(kMaxEntityExpansion));
    int profondita = 0;
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::EndElement) {
            --profondita;
        } else if (token == QXmlStreamReader::StartElement && ++profondita > 1) {
            const QStringView nome = xml.name();
            if (nome == u"trkpt" || nome == u"rtept" || nome == u"wpt")
                punti.add(nome.toUtf8().toStdString(), xml.namespaceUri().toUtf8().toStdString());
        }
    }
    return punti;
}

// Why a well-formed GPX file gives fewer than two track points.
QString motivoSenzaPunti(const gpxcount::Counts &c)
{
    auto quanti = [](std::size_t n, const char *singolare, const char *plurale) {
        return dettagli::conteggio(static_cast<std::int64_t>(n), singolare, plurale);
    };
    const std::size_t scelti = c.trkptGpx11 > 0 ? c.trkptGpx11 : c.trkptNoNamespace;
    if (scelti == 1)
        return QStringLiteral("Il file ha un solo punto traccia (trkpt): ne servono almeno 2.");
    if (c.trkptGpx10 > 0)
        return QStringLiteral("Il file è in formato GPX 1.0 (%1 nello spazio dei nomi di GPX "
                              "1.0), che Sentrova non legge: esportalo come GPX 1.1.")
            .arg(quanti(c.trkptGpx10, "punto traccia", "punti traccia"));
    if (c.rtept > 0 || c.wpt > 0) {
        QStringList parti;
        if (c.rtept > 0)
            parti << QStringLiteral("un percorso (%1)")
                         .arg(quanti(c.rtept, "punto rtept", "punti rtept"));
        if (c.wpt > 0)
            parti << (c.rtept > 0 ? QString() : QStringLiteral("solo ")) +
                         quanti(c.wpt, "waypoint (wpt)", "waypoint (wpt)");
        return QStringLiteral("Il file contiene %1, non una traccia: esportalo come traccia.")
            .arg(parti.join(QStringLiteral(" e ")));
    }
    if (c.trkptOther > 0)
        return QStringLiteral("Il file ha %1 nello spazio dei nomi «%2», che Sentrova non legge: "
                              "esportalo come GPX 1.1.")
            .arg(quanti(c.trkptOther, "punto traccia", "punti traccia"),
                 QString::fromStdString(c.otherNamespace));
    return QStringLiteral("Il file non contiene punti traccia (trkpt).");
}

} // namespace

bool MainWindow::controlla_gpx_valido(const QString &percorso)
{
    if (!fileRegolare(percorso)) {
        avviso(QStringLiteral("Traccia GPX non trovata"));
        return false;
    }
    const gpx::FileBytes file(percorso);
    const std::optional<QByteArray> dati = file.bytes();
    const SelezioneGpx selezione = selezionaDaiDati(dati, false);
    if (!selezione.valido) {
        avviso(QStringLiteral("File GPX non valido"), selezione.errore);
        return false;
    }
    if (selezione.elementi < 2) {
        avviso(QStringLiteral("GPX non valido o senza punti traccia"),
               motivoSenzaPunti(contaPuntiRifiutati(*dati)));
        return false;
    }
    return true;
}

json::Value MainWindow::leggi_punti_gpx(const QString &percorso) const
{
    const gpx::FileBytes file(percorso);
    const SelezioneGpx selezione = selezionaDaiDati(file.bytes(), true);
    if (!selezione.valido || selezione.coordinate_illeggibili)
        return json::Value::array();
    return selezione.punti;
}

namespace {

// A path separator: the slash, and on Windows the backslash too.
bool separatore(QChar c, bool windows)
{
    return c == u'/' || (windows && c == u'\\');
}

// On Windows a drive, "C:" or "\\server\share", stays with the directory part: its length at
// the start of `p`, and whether it is a letter.
std::pair<qsizetype, bool> unitaWindows(const QString &p)
{
    if (p.size() >= 2 && p[1] == u':')
        return {2, true};
    if (p.size() > 2 && separatore(p[0], true) && separatore(p[1], true) &&
        !separatore(p[2], true)) {
        auto prossimo = [&p](qsizetype da) {
            while (da < p.size() && !separatore(p[da], true))
                ++da;
            return da;
        };
        return {std::min(prossimo(prossimo(2) + 1), p.size()), false};
    }
    return {0, false};
}

} // namespace

QString MainWindow::percorso_risultato(const QString &percorso_roadbook, const QString &prefisso,
                                       Piattaforma piattaforma)
{
    const QString &p = percorso_roadbook;
    const bool windows = piattaforma == Piattaforma::Windows;
    const auto [drive, lettera] = windows ? unitaWindows(p) : std::pair<qsizetype, bool>{0, false};
    qsizetype fine = p.size();
    while (fine > drive && !separatore(p[fine - 1], windows))
        --fine;
    const QString nome = p.mid(fine);
    // The directory part loses its trailing separators, unless it is nothing but them.
    qsizetype dir = fine;
    while (dir > drive && separatore(p[dir - 1], windows))
        --dir;
    if (dir == drive)
        dir = fine;
    const QString cartella = p.left(dir);
    if (cartella.isEmpty() || separatore(cartella.back(), windows) || (lettera && dir == drive))
        return cartella + prefisso + nome;
    return cartella + (windows ? u'\\' : u'/') + prefisso + nome;
}

namespace {

// The input is never written, not even through a link or another name for it, and a
// directory is never replaced.
bool destinazioneAmmessa(const QString &percorso, const QString &percorso_roadbook)
{
    std::error_code errore;
    if (std::filesystem::equivalent(QFile::encodeName(percorso).toStdString(),
                                    QFile::encodeName(percorso_roadbook).toStdString(), errore))
        return false;
    return !QFileInfo(percorso).isDir();
}

// QSaveFile writes beside the target and renames over it on commit, once the file is on the
// disk: an earlier file of this name survives whole when anything fails, and no partial file
// is left.
// The file is opened with the first piece of text, so a document that cannot be encoded
// fails before anything is written.
bool scriviDocumento(const json::Value &documento, const QString &percorso)
{
    QSaveFile file(percorso);
#ifdef Q_OS_WIN
    const std::string_view a_capo = "\r\n";
#else
    const std::string_view a_capo = "\n";
#endif
    qint64 scritti = 0;
    const bool scritto = json::write(documento, a_capo, [&](std::string_view pezzo) {
        if (!file.isOpen() && !file.open(QIODevice::WriteOnly))
            return false;
        const auto n = static_cast<qint64>(pezzo.size());
        if (file.write(pezzo.data(), n) != n)
            return false;
#ifdef Q_OS_LINUX
        // The commit waits until the file is on the disk: the system starts writing each
        // piece now, while the next one is made, so that little is left to wait for then.
        // Only a hint; an error would show again at the commit.
        if (file.flush())
            sync_file_range(file.handle(), scritti, n, SYNC_FILE_RANGE_WRITE);
#endif
        scritti += n;
        return true;
    });
    if (!scritto) {
        if (file.isOpen())
            file.cancelWriting();
        return false;
    }
    return file.commit();
}

} // namespace

std::optional<QString> MainWindow::salva_json(const json::Value &documento,
                                              const QString &percorso_roadbook,
                                              json::Value nuova_track, json::Value nuove_note,
                                              const QString &prefisso) const
{
    json::Value risultato = documento; // shares its parts; the copy is detached on change
    risultato.set("track", std::move(nuova_track));
    risultato.set("notes", std::move(nuove_note));
    const QString percorso = percorso_risultato(percorso_roadbook, prefisso);
    if (!destinazioneAmmessa(percorso, percorso_roadbook) || !scriviDocumento(risultato, percorso))
        return std::nullopt;
    return percorso;
}

std::optional<QString> MainWindow::salva_json_deviazione(const json::Value &documento,
                                                         const QString &percorso_roadbook,
                                                         json::Value nuova_track,
                                                         json::Value nuove_note) const
{
    return salva_json(documento, percorso_roadbook, std::move(nuova_track), std::move(nuove_note),
                      QStringLiteral("DEV_"));
}

std::optional<QString> MainWindow::salva_json_prolungamento(const json::Value &documento,
                                                            const QString &percorso_roadbook,
                                                            json::Value nuova_track,
                                                            json::Value nuove_note) const
{
    return salva_json(documento, percorso_roadbook, std::move(nuova_track), std::move(nuove_note),
                      QStringLiteral("PRL_"));
}

bool MainWindow::controlla_track_e_punti(const json::Value &documento, const json::Value &punti)
{
    if (track_vuota(documento)) {
        avviso(QStringLiteral("Il roadbook non contiene una track valida"));
        return false;
    }
    if (punti.size() < 2) {
        avviso(QStringLiteral("Il GPX non contiene abbastanza punti"));
        return false;
    }
    return true;
}
