// Roadbook and GPX files: loading and checking a roadbook, finding notes, checking and
// reading a GPX track, and writing the result roadbook.
#include "dettagli.h"
#include "filebytes.h"
#include "mainwindow.h"
#include "selection.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <memory>

#include <filesystem>
#include <system_error>

#ifdef Q_OS_LINUX
#include <fcntl.h>
#endif

namespace {

bool fileRegolare(const QString &percorso)
{
    return QFileInfo(percorso).isFile();
}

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
        avviso(QStringLiteral("Roadbook non trovato"), dettagli::fileNonTrovato(percorso));
        return std::nullopt;
    }
    // The document keeps the file's bytes as they were read, and frees them with itself.
    auto file = std::make_shared<const io::FileBytes>(percorso);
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
    std::optional<json::Value> trovata;
    MainWindow::scorri_note(documento,
                            [&numero, &trovata](const json::Value &nota, const json::Value *num) {
                                if (!num || compareNumbers(*num, numero) != json::Order::Equal)
                                    return false;
                                trovata = nota;
                                return true;
                            });
    return trovata;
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

MainWindow::GpxDelClic::GpxDelClic(MainWindow &finestra) : finestra_(finestra)
{
    finestra_.ricorda_gpx = true;
}

MainWindow::GpxDelClic::~GpxDelClic()
{
    finestra_.ricorda_gpx = false;
    finestra_.gpx_letto.reset();
}

bool MainWindow::controlla_gpx_valido(const QString &percorso)
{
    if (!fileRegolare(percorso)) {
        avviso(QStringLiteral("Traccia GPX non trovata"), dettagli::fileNonTrovato(percorso));
        return false;
    }
    gpx::Selection selezione = gpx::selectFile(percorso);
    if (!selezione.wellFormed) {
        avviso(QStringLiteral("File GPX non valido"), dettagli::erroreGpx(selezione.refusal));
        return false;
    }
    if (selezione.elements < 2) {
        avviso(QStringLiteral("GPX non valido o senza punti traccia"),
               dettagli::senzaTracciaGpx(selezione.counts));
        return false;
    }
    if (ricorda_gpx)
        gpx_letto = GpxLetto{percorso, std::move(selezione)};
    return true;
}

namespace {

// The GPX layer's points as the track's points: objects of `lat` and `lon`, in that order.
// This is the one place where the pairs become JSON values.
json::Value puntiGpxComeJson(const std::vector<gpx::Point> &punti)
{
    json::Value modello = json::Value::object();
    modello.set("lat", 0.0);
    modello.set("lon", 0.0);
    json::Value lista = json::Value::array();
    lista.reserve(punti.size());
    for (const gpx::Point &p : punti) {
        // Copies of one model point share its keys, and each takes a single allocation.
        json::Value punto = modello;
        punto.setValueAt(0, p.lat);
        punto.setValueAt(1, p.lon);
        lista.push_back(std::move(punto));
    }
    return lista;
}

} // namespace

json::Value MainWindow::leggi_punti_gpx(const QString &percorso) const
{
    std::optional<gpx::Selection> letta;
    if (!gpx_letto || gpx_letto->percorso != percorso)
        letta = gpx::selectFile(percorso);
    const gpx::Selection &selezione = letta ? *letta : gpx_letto->selezione;
    if (!selezione.wellFormed || selezione.unreadableCoordinates)
        return json::Value::array();
    return puntiGpxComeJson(selezione.points);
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
    const bool scritto = json::write(documento, a_capo, [&file](std::string_view pezzo) {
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
            sync_file_range(file.handle(), file.pos() - n, n, SYNC_FILE_RANGE_WRITE);
#endif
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
