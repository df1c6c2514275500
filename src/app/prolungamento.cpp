// Extension: the GPX track, less its first point, is appended to the roadbook's track, and a
// new final note, modelled on the last note, is added at the new end.
#include "app/finestra.h"
#include "app/parole.h"
#include "app/schizzo/schizzo.h"
#include "roadbook/roadbook.h"
#include "roadbook/splice.h"

#include <QLineEdit>

namespace {

// How far along the track the new final note lies from the last note, the model it was made
// from: from that note's point to the road's old end, then through the GPX points that follow
// it; `aggiunta` is that last part. None when the last note's idx is no index into the track
// or a point lacks coordinates.
std::optional<QString> distanzaNuovaNota(const json::Value &documento, const json::Value &track,
                                         double aggiunta)
{
    const std::optional<json::Value> ultima = roadbook::lastNote(documento);
    const json::Value *idx = ultima ? ultima->find("idx") : nullptr;
    const std::optional<std::int64_t> indice =
        idx ? roadbook::trackIndex(*idx, track.size()) : std::nullopt;
    if (!indice)
        return std::nullopt;
    const std::optional<double> fino_alla_fine =
        parole::lunghezza(track, static_cast<std::size_t>(*indice), track.size() - 1);
    if (!fino_alla_fine)
        return std::nullopt;
    const json::Value *num = ultima->find("num");
    const QString da = num ? QStringLiteral("dalla nota %1").arg(parole::valore(*num))
                           : QStringLiteral("dall'ultima nota");
    return QStringLiteral("La nuova nota finale è a %1 %2 lungo la track. ")
               .arg(parole::testoDistanza(*fino_alla_fine + aggiunta), da) +
           parole::distanzeInvariate();
}

// What an extension did. Warnings come first, each once: a GPX track that seems to run
// backwards, and one that starts more than fifty metres from the end of the road (its first
// point, which is left out, should lie there). Then the points added, the new note, the
// distance at the junction when no warning has given it, the length added (from the road's
// old end through the GPX points that follow it), and how far the new note lies from the
// last one.
QString esitoProlungamento(const json::Value &documento, const json::Value &track,
                           const json::Value &punti, const json::Value &nota_finale)
{
    const json::Value fine_track = track.at(track.size() - 1);
    const std::optional<double> giunzione = parole::distanza(fine_track, punti.at(0));
    const bool lontano = giunzione && parole::oltreCinquantaMetri(*giunzione);
    // Run backwards, the GPX track's last point would be where the road ends.
    const std::optional<double> rovescia = parole::distanza(fine_track, punti.at(punti.size() - 1));
    QStringList righe;
    if (giunzione && rovescia && parole::sembraAlContrario(*giunzione, *rovescia))
        righe << parole::alContrario();
    if (lontano)
        righe << QStringLiteral("Attenzione: il GPX inizia a %1 dalla fine della track.")
                     .arg(parole::testoDistanza(*giunzione));

    const auto aggiunti = static_cast<std::int64_t>(punti.size()) - 1;
    righe << QStringLiteral("%1 %2 alla track.")
                 .arg(aggiunti == 1 ? QStringLiteral("Aggiunto") : QStringLiteral("Aggiunti"),
                      parole::conteggio(aggiunti, "punto", "punti"));
    righe << QStringLiteral("Nuova nota finale: %1.").arg(parole::valore(*nota_finale.find("num")));
    if (giunzione && !lontano)
        righe << QStringLiteral("Il primo punto del GPX, escluso, è a %1 dall'ultimo "
                                "punto della track.")
                     .arg(parole::testoDistanza(*giunzione));
    const std::optional<double> primo_tratto = parole::distanza(fine_track, punti.at(1));
    const std::optional<double> resto = parole::lunghezza(punti, 1, punti.size() - 1);
    if (primo_tratto && resto) {
        righe << QStringLiteral("La track ") + parole::allungamento(*primo_tratto + *resto);
        if (const std::optional<QString> distanza =
                distanzaNuovaNota(documento, track, *primo_tratto + *resto))
            righe << *distanza;
    }
    return righe.join(u'\n');
}

} // namespace

void MainWindow::procedi_prolungamento()
{
    const CursoreOccupato occupato;
    const GpxDelClic gpx_del_clic(*this);
    const QString roadbook = campo_roadbook_prol->text().trimmed();
    const QString gpx = campo_gpx_prol->text().trimmed();
    if (rifiuta(campi_compilati({campo_roadbook_prol, campo_gpx_prol})))
        return;
    const std::optional<json::Value> documento = controlla_json_valido(roadbook);
    if (!documento || rifiuta(controlla_formato_roadbook(*documento)) || !controlla_gpx_valido(gpx))
        return;
    const json::Value punti = leggi_punti_gpx(gpx);
    if (rifiuta(controlla_track_e_punti(*documento, punti)))
        return;

    const json::Value &track = *documento->find("track");
    json::Value nuova_track = nuova_track_prolungamento(track, punti);

    const json::Value *note = roadbook::notes(*documento);
    json::Value nuove_note = note ? *note : json::Value::array();
    const std::optional<json::Value> nota_finale =
        crea_nota_finale_prolungamento(*documento, nuova_track);
    if (!nota_finale) {
        rifiuta(Rifiuto{QStringLiteral("Impossibile creare la nuova nota finale"), {}});
        return;
    }
    nuove_note.push_back(*nota_finale);

    scrivi_diagnostica("Punti track originale:", std::to_string(track.size()));
    scrivi_diagnostica("Punti GPX prolungamento:", std::to_string(punti.size()));
    scrivi_diagnostica("Punti nuova track:", std::to_string(nuova_track.size()));
    scrivi_diagnostica("Nuova nota finale num:", json::writeCompact(*nota_finale->find("num")));
    scrivi_diagnostica("Nuova nota finale idx:", json::writeCompact(*nota_finale->find("idx")));

    const QString esito = esitoProlungamento(*documento, track, punti, *nota_finale);
    const std::optional<schizzo::Fatti> figura =
        schizzo::fattiProlungamento(track, punti, parole::valore(*nota_finale->find("num")));
    mostra_esito_salvataggio(salva_json_prolungamento(*documento, roadbook, std::move(nuova_track),
                                                      std::move(nuove_note)),
                             esito, schizzo::aggiunta(figura));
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
