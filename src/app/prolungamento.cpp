// Extension: the GPX track, less its first point, is appended to the roadbook's track, and a
// new final note, modelled on the last note, is added at the new end. The steps and their
// words are those of esito::prolungamento; the window adds the sketch and the box.
#include "app/finestra.h"
#include "app/schizzo/schizzo.h"
#include "parole/parole.h"
#include "roadbook/splice.h"

#include <QLineEdit>

void MainWindow::procedi_prolungamento()
{
    const CursoreOccupato occupato;
    Clic clic(*this);
    Fronte fronte(*this);
    const std::optional<esito::Prolungamento> fatta =
        esito::prolungamento(fronte, {campo_roadbook_prol->text(), campo_gpx_prol->text()});
    if (!fatta)
        return;
    const std::optional<schizzo::Fatti> figura =
        schizzo::fattiProlungamento(*fatta->documento.find("track"), fatta->punti, fatta->fatta,
                                    parole::valore(*fatta->fatta.finalNote.find("num")));
    mostra_esito_salvataggio(salva_json_prolungamento(fatta->documento, fatta->roadbook,
                                                      fatta->fatta.track, fatta->fatta.notes),
                             fatta->dettagli.join(u'\n'), schizzo::aggiunta(figura));
}

json::Value MainWindow::nuova_track_prolungamento(const json::Value &track,
                                                  const json::Value &punti)
{
    return roadbook::extensionTrack(track, punti);
}

std::optional<json::Value>
MainWindow::crea_nota_finale_prolungamento(const json::Value &documento,
                                           const json::Value &nuova_track) const
{
    return roadbook::extensionFinalNote(documento, nuova_track);
}
