// Roadbook and GPX files: loading and checking a roadbook, finding notes, checking and
// reading a GPX track, and writing the result roadbook. The roadbook's rules are those of
// src/roadbook/; the members here word them and show what the design has them show.
#include "app/finestra.h"
#include "app/parole.h"
#include "gpx/selection.h"
#include "io/filebytes.h"
#include "io/filekind.h"
#include "roadbook/resultfile.h"
#include "roadbook/roadbook.h"

#include <QLineEdit>

#include <memory>

std::optional<json::Value> MainWindow::controlla_json_valido(const QString &percorso)
{
    if (!io::isRegularFile(percorso)) {
        avviso(QStringLiteral("Roadbook non trovato"), parole::fileNonTrovato(percorso));
        return std::nullopt;
    }
    // The document keeps the file open, and reads the blocks of its elements again as needed.
    auto file = std::make_shared<const io::FileBytes>(percorso);
    json::ParseError errore;
    std::optional<json::Value> documento;
    if (file->opened())
        documento = roadbook::readDocument(file, &errore);
    if (documento && file->finished()) {
        if (clic_)
            clic_->roadbook_ = Clic::RoadbookLetto{percorso, std::move(file)};
        return documento;
    }
    // Where the reading stopped is told from the whole text.
    const std::optional<QByteArray> dati =
        file->opened() && !file->changed() ? file->bytes() : std::nullopt;
    const std::string_view testo =
        dati ? std::string_view(dati->constData(), static_cast<std::size_t>(dati->size()))
             : std::string_view();
    avviso(QStringLiteral("File JSON non valido"), dati ? parole::erroreJson(testo, errore)
                                                   : file->changed() ? parole::fileCambiato()
                                                                     : parole::fileIlleggibile());
    return std::nullopt;
}

std::optional<MainWindow::Rifiuto>
MainWindow::controlla_formato_roadbook(const json::Value &documento)
{
    const std::optional<roadbook::FormatDefect> difetto = roadbook::formatDefect(documento);
    if (!difetto)
        return std::nullopt;
    return Rifiuto{QStringLiteral("Il roadbook non ha un formato valido"),
                   parole::difettoDelFormato(*difetto)};
}

bool MainWindow::nota_esiste(const json::Value &documento, const json::Value &numero) const
{
    return roadbook::findNote(documento, numero).has_value();
}

std::optional<json::Value> MainWindow::get_idx_nota(const json::Value &documento,
                                                    const json::Value &numero) const
{
    const std::optional<roadbook::FoundNote> nota = roadbook::findNote(documento, numero);
    return nota ? nota->idx() : std::nullopt;
}

MainWindow::Clic::Clic(MainWindow &finestra) : finestra_(finestra)
{
    finestra_.clic_ = this;
}

MainWindow::Clic::~Clic()
{
    finestra_.clic_ = nullptr;
}

namespace {

// The track points of a selection as the track's points: objects of `lat` and `lon`, in that
// order, shown over the pairs themselves, which the list keeps; none when a coordinate did not
// read. The one place where the GPX layer's points meet the JSON layer.
json::Value puntiDellaSelezione(gpx::Selection &&selezione)
{
    if (!selezione.wellFormed || selezione.unreadableCoordinates)
        return json::Value::array();
    static_assert(sizeof(gpx::Point) == 2 * sizeof(double));
    auto punti = std::make_shared<const std::vector<gpx::Point>>(std::move(selezione.points));
    const double *primo = punti->empty() ? nullptr : &punti->front().lat;
    const std::size_t quanti = punti->size();
    return json::Value::pairArray(std::move(punti), primo, quanti, "lat", "lon");
}

} // namespace

bool MainWindow::controlla_gpx_valido(const QString &percorso)
{
    if (!io::isRegularFile(percorso)) {
        avviso(QStringLiteral("Traccia GPX non trovata"), parole::fileNonTrovato(percorso));
        return false;
    }
    gpx::Selection selezione = gpx::selectFile(percorso);
    if (!selezione.wellFormed) {
        avviso(QStringLiteral("File GPX non valido"), parole::erroreGpx(selezione.refusal));
        return false;
    }
    if (selezione.elements < 2) {
        avviso(QStringLiteral("GPX non valido o senza punti traccia"),
               parole::senzaTracciaGpx(selezione.counts));
        return false;
    }
    if (clic_)
        clic_->gpx_ = Clic::GpxLetto{percorso, puntiDellaSelezione(std::move(selezione))};
    return true;
}

json::Value MainWindow::leggi_punti_gpx(const QString &percorso) const
{
    if (clic_ && clic_->gpx_ && clic_->gpx_->percorso == percorso)
        return clic_->gpx_->punti;
    return puntiDellaSelezione(gpx::selectFile(percorso));
}

QString MainWindow::percorso_risultato(const QString &percorso_roadbook, const QString &prefisso,
                                       Piattaforma piattaforma)
{
    return roadbook::resultPath(percorso_roadbook, prefisso, piattaforma);
}

std::optional<QString> MainWindow::salva_json(const json::Value &documento,
                                              const QString &percorso_roadbook,
                                              json::Value nuova_track, json::Value nuove_note,
                                              const QString &prefisso,
                                              const QLineEdit *campo_gpx) const
{
    const QString percorso = percorso_risultato(percorso_roadbook, prefisso);
    salvataggio_fallito.reset();
    // The GPX file of the page is the operation's other input: the result never replaces it.
    // The result takes its name only while the roadbook is the file its document was read from.
    const io::FileBytes *lettura =
        clic_ && clic_->roadbook_ && clic_->roadbook_->percorso == percorso_roadbook
            ? clic_->roadbook_->lettura.get()
            : nullptr;
    const roadbook::Inputs ingressi{percorso_roadbook, campo_gpx->text().trimmed(), lettura};
    if (std::optional<roadbook::SaveFailure> motivo = roadbook::save(
            documento, std::move(nuova_track), std::move(nuove_note), ingressi, percorso)) {
        salvataggio_fallito = SalvataggioFallito{percorso, std::move(*motivo)};
        return std::nullopt;
    }
    return percorso;
}

std::optional<QString> MainWindow::salva_json_deviazione(const json::Value &documento,
                                                         const QString &percorso_roadbook,
                                                         json::Value nuova_track,
                                                         json::Value nuove_note) const
{
    return salva_json(documento, percorso_roadbook, std::move(nuova_track), std::move(nuove_note),
                      QStringLiteral("DEV_"), campo_gpx_dev);
}

std::optional<QString> MainWindow::salva_json_prolungamento(const json::Value &documento,
                                                            const QString &percorso_roadbook,
                                                            json::Value nuova_track,
                                                            json::Value nuove_note) const
{
    return salva_json(documento, percorso_roadbook, std::move(nuova_track), std::move(nuove_note),
                      QStringLiteral("PRL_"), campo_gpx_prol);
}

MainWindow::Rifiuto MainWindow::rifiutoTrackVuota()
{
    return {QStringLiteral("Il roadbook non contiene una track valida"), {}};
}

MainWindow::Rifiuto MainWindow::rifiutoPuntiGpx()
{
    return {QStringLiteral("Il GPX non contiene abbastanza punti"), {}};
}
