// Roadbook and GPX files: loading and checking a roadbook, finding notes, checking and
// reading a GPX track, and writing the result roadbook. The roadbook's rules are those of
// src/roadbook/, worded in src/esito/; the members here show what the design has them show.
#include "app/finestra.h"
#include "roadbook/resultfile.h"
#include "roadbook/roadbook.h"

#include <QLineEdit>

// Each file test reads its file once, shows a warning and answers empty or false on refusal, and
// otherwise leaves what it read in the current Clic, if there is one. Later steps of the same
// click draw on that: leggi_punti_gpx takes the GPX points from it, and salva_json the roadbook's
// read. Both match by path, so a step given another path gets nothing from the Clic. The two save
// members differ only in prefix and GPX field and end in salva_json, which leaves the reason of a
// failure in salvataggio_fallito.
std::optional<json::Value> MainWindow::controlla_json_valido(const QString &percorso)
{
    esito::Passo<esito::Roadbook> letto = esito::leggiRoadbook(percorso);
    if (!letto.valore) {
        avviso(letto.rifiuto.testo, letto.rifiuto.dettagli);
        return std::nullopt;
    }
    // The read and the document are separate members of the result, so moving the first out here
    // leaves the second whole for the return.
    if (clic_)
        clic_->roadbook_ = Clic::RoadbookLetto{percorso, std::move(letto.valore->lettura)};
    return std::move(letto.valore->documento);
}

std::optional<MainWindow::Rifiuto>
MainWindow::controlla_formato_roadbook(const json::Value &documento)
{
    return esito::controllaFormato(documento);
}

bool MainWindow::nota_esiste(const json::Value &documento, const json::Value &numero) const
{
    return roadbook::findNote(documento, numero).has_value();
}

std::optional<json::Value> MainWindow::get_idx_nota(const json::Value &documento,
                                                    const json::Value &numero) const
{
    const std::optional<roadbook::FoundNote> nota = roadbook::findNote(documento, numero);
    // Empty in two cases: no note has the number, or the note found gives no idx. nota_esiste
    // tells them apart.
    return nota ? nota->idx() : std::nullopt;
}

MainWindow::Clic::Clic(MainWindow &finestra) : finestra_(finestra)
{
    // The window holds one plain pointer, not a stack, so only one Clic may be alive at a time,
    // and the window must outlive it.
    finestra_.clic_ = this;
}

MainWindow::Clic::~Clic()
{
    finestra_.clic_ = nullptr;
}

bool MainWindow::controlla_gpx_valido(const QString &percorso)
{
    esito::Passo<json::Value> letto = esito::leggiGpx(percorso);
    if (!letto.valore) {
        avviso(letto.rifiuto.testo, letto.rifiuto.dettagli);
        return false;
    }
    // Set only after the file has passed, so a refused file never puts its points here.
    if (clic_)
        clic_->gpx_ = Clic::GpxLetto{percorso, std::move(*letto.valore)};
    return true;
}

json::Value MainWindow::leggi_punti_gpx(const QString &percorso) const
{
    // The paths are compared as text: another spelling of the same file is read again. The points
    // are copied out, so a second call still finds them.
    if (clic_ && clic_->gpx_ && clic_->gpx_->percorso == percorso)
        return clic_->gpx_->punti;
    return esito::puntiGpx(percorso);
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
    // Cleared first, so that after a successful save no earlier refusal is left to be shown.
    salvataggio_fallito.reset();
    // The GPX file of the page is the operation's other input: the result never replaces it.
    // The result takes its name only while the roadbook is the file its document was read from.
    const io::FileBytes *lettura =
        clic_ && clic_->roadbook_ && clic_->roadbook_->percorso == percorso_roadbook
            ? clic_->roadbook_->lettura.get()
            : nullptr;
    // `lettura` is borrowed from the Clic, which must live until the save returns; it is null
    // outside a click or for another roadbook path.
    const roadbook::Inputs ingressi{percorso_roadbook, campo_gpx->text().trimmed(), lettura};
    esito::Passo<QString> salvato =
        esito::salva(documento, std::move(nuova_track), std::move(nuove_note), ingressi, percorso);
    if (!salvato.valore)
        salvataggio_fallito = std::move(salvato.rifiuto);
    return salvato.valore;
}

std::optional<QString> MainWindow::salva_json_deviazione(const json::Value &documento,
                                                         const QString &percorso_roadbook,
                                                         json::Value nuova_track,
                                                         json::Value nuove_note) const
{
    return salva_json(documento, percorso_roadbook, std::move(nuova_track), std::move(nuove_note),
                      QString::fromLatin1(esito::kPrefissoDeviazione), campo_gpx_dev);
}

std::optional<QString> MainWindow::salva_json_prolungamento(const json::Value &documento,
                                                            const QString &percorso_roadbook,
                                                            json::Value nuova_track,
                                                            json::Value nuove_note) const
{
    return salva_json(documento, percorso_roadbook, std::move(nuova_track), std::move(nuove_note),
                      QString::fromLatin1(esito::kPrefissoProlungamento), campo_gpx_prol);
}
