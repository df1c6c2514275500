// Extension: the GPX track, less its first point, is appended to the roadbook's track, and a
// new final note, modelled on the last note, is added at the new end.
#include "app/finestra.h"
#include "app/parole.h"
#include "app/schizzo/schizzo.h"
#include "roadbook/extension.h"
#include "roadbook/geometry.h"
#include "roadbook/roadbook.h"
#include "roadbook/splice.h"

#include <QLineEdit>

namespace {

// What an extension did. Warnings come first, each once: a GPX track that seems to run
// backwards, and one that starts more than fifty metres from the end of the road (its first
// point, which is left out, should lie there). Then the points added, the new note, the
// distance at the junction when no warning has given it, the length added (from the road's
// old end through the GPX points that follow it), and how far the new note lies from the
// last one.
QString esitoProlungamento(const roadbook::Extension &fatta)
{
    const std::optional<double> &giunzione = fatta.junction;
    const bool lontano = giunzione && roadbook::isFarJunction(*giunzione);
    QStringList righe;
    if (fatta.reversed)
        righe << parole::alContrario();
    if (lontano)
        righe << parole::avviso(QStringLiteral("il GPX inizia a %1 dalla fine della track."))
                     .arg(parole::testoDistanza(*giunzione));

    const auto aggiunti = static_cast<std::int64_t>(fatta.addedPoints);
    righe << QStringLiteral("%1 %2 alla track.")
                 .arg(aggiunti == 1 ? QStringLiteral("Aggiunto") : QStringLiteral("Aggiunti"),
                      parole::conteggio(aggiunti, "punto", "punti"));
    righe << QStringLiteral("Nuova nota finale: %1.")
                 .arg(parole::valore(*fatta.finalNote.find("num")));
    if (giunzione && !lontano)
        righe << QStringLiteral("Il primo punto del GPX, escluso, è a %1 dall'ultimo "
                                "punto della track.")
                     .arg(parole::testoDistanza(*giunzione));
    if (fatta.added) {
        righe << QStringLiteral("La track ") + parole::allungamento(*fatta.added);
        if (fatta.fromLastNote) {
            const QString da =
                fatta.lastNumber
                    ? QStringLiteral("dalla nota %1").arg(parole::valore(*fatta.lastNumber))
                    : QStringLiteral("dall'ultima nota");
            righe << QStringLiteral("La nuova nota finale è a %1 %2 lungo la track. ")
                             .arg(parole::testoDistanza(*fatta.fromLastNote), da) +
                         parole::distanzeInvariate();
        }
    }
    return righe.join(u'\n');
}

// Why the core refused the extension, in words.
MainWindow::Rifiuto rifiutoProlungamento(roadbook::ExtensionRefusal rifiuto)
{
    switch (rifiuto) {
    case roadbook::ExtensionRefusal::EmptyTrack:
        return MainWindow::rifiutoTrackVuota();
    case roadbook::ExtensionRefusal::TooFewPoints:
        return MainWindow::rifiutoPuntiGpx();
    case roadbook::ExtensionRefusal::NoFinalNote:
        break;
    }
    return {QStringLiteral("Impossibile creare la nuova nota finale"), {}};
}

} // namespace

void MainWindow::procedi_prolungamento()
{
    const CursoreOccupato occupato;
    Clic clic(*this);
    const QString roadbook = campo_roadbook_prol->text().trimmed();
    const QString gpx = campo_gpx_prol->text().trimmed();
    if (rifiuta(campi_compilati({campo_roadbook_prol, campo_gpx_prol})))
        return;
    const std::optional<json::Value> documento = controlla_json_valido(roadbook);
    if (!documento || rifiuta(controlla_formato_roadbook(*documento)) || !controlla_gpx_valido(gpx))
        return;
    const json::Value punti = leggi_punti_gpx(gpx);
    const roadbook::ExtensionAnswer risposta = roadbook::extend(*documento, punti);
    if (risposta.refusal) {
        rifiuta(rifiutoProlungamento(*risposta.refusal));
        return;
    }
    const roadbook::Extension &fatta = risposta.done;
    const json::Value &track = *documento->find("track");
    scrivi_diagnostica("Punti track originale:", std::to_string(track.size()));
    scrivi_diagnostica("Punti GPX prolungamento:", std::to_string(punti.size()));
    scrivi_diagnostica("Punti nuova track:", std::to_string(fatta.track.size()));
    scrivi_diagnostica("Nuova nota finale num:", json::writeCompact(*fatta.finalNote.find("num")));
    scrivi_diagnostica("Nuova nota finale idx:", json::writeCompact(*fatta.finalNote.find("idx")));

    const QString esito = esitoProlungamento(fatta);
    const std::optional<schizzo::Fatti> figura = schizzo::fattiProlungamento(
        track, punti, fatta, parole::valore(*fatta.finalNote.find("num")));
    mostra_esito_salvataggio(
        salva_json_prolungamento(*documento, roadbook, fatta.track, fatta.notes), esito,
        schizzo::aggiunta(figura));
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
