// Deviation: the stretch of track from the start note's point to the final note's point is
// replaced by the GPX track, and the notes are brought into line with the new track. The
// steps and their words are those of esito::deviazione; the window adds the sketch and the
// box.
#include "app/finestra.h"
#include "app/schizzo/schizzo.h"
#include "parole/parole.h"
#include "roadbook/splice.h"

#include <QLineEdit>

std::optional<json::Value> MainWindow::leggi_numero_nota(const QString &testo)
{
    return esito::leggiNumeroNota(testo);
}

void MainWindow::procedi_deviazione()
{
    const CursoreOccupato occupato;
    Clic clic(*this);
    Fronte fronte(*this);
    const std::optional<esito::Deviazione> fatta =
        esito::deviazione(fronte, {campo_roadbook_dev->text(), campo_gpx_dev->text(),
                                   campo_start_dev->text(), campo_final_dev->text()});
    if (!fatta)
        return;
    const std::optional<schizzo::Fatti> figura = schizzo::fattiDeviazione(
        *fatta->documento.find("track"), fatta->punti, fatta->fatta,
        parole::valore(fatta->numeroStart), parole::valore(fatta->numeroFinal));
    mostra_esito_salvataggio(salva_json_deviazione(fatta->documento, fatta->roadbook,
                                                   fatta->fatta.track, fatta->fatta.notes),
                             fatta->dettagli.join(u'\n'), schizzo::aggiunta(figura));
}

json::Value MainWindow::nuova_track_deviazione(const json::Value &track, const json::Value &punti,
                                               std::size_t idx_start, std::size_t idx_final)
{
    return roadbook::deviationTrack(track, punti, idx_start, idx_final);
}

json::Value MainWindow::aggiorna_note_deviazione(const json::Value &documento,
                                                 const json::Value &numero_start,
                                                 const json::Value &numero_final,
                                                 std::int64_t idx_start, std::int64_t idx_final,
                                                 std::int64_t punti_gpx) const
{
    return roadbook::deviationNotes(documento, numero_start, numero_final, idx_start, idx_final,
                                    punti_gpx);
}
