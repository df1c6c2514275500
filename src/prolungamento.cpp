// Extension: the GPX track, less its first point, is appended to the roadbook's track, and a
// new final note, modelled on the last note, is added at the new end.
#include "dettagli.h"
#include "mainwindow.h"
#include "schizzo.h"

#include <QLineEdit>

namespace {

// What an extension did. Warnings come first, each once: a GPX track that seems to run
// backwards, and one that starts more than fifty metres from the end of the road (its first
// point, which is left out, should lie there). Then the points added, the new note, the
// distance at the junction when no warning has given it, and the length added: from the
// road's old end through the GPX points that follow it.
QString esitoProlungamento(const json::Value &track, const json::Value &punti,
                           const json::Value &nota_finale)
{
    const json::Value fine_track = track.at(track.size() - 1);
    const std::optional<double> giunzione = dettagli::distanza(fine_track, punti.at(0));
    const bool lontano = giunzione && dettagli::oltreCinquantaMetri(*giunzione);
    // Run backwards, the GPX track's last point would be where the road ends.
    const std::optional<double> rovescia =
        dettagli::distanza(fine_track, punti.at(punti.size() - 1));
    QStringList righe;
    if (giunzione && rovescia && dettagli::sembraAlContrario(*giunzione, *rovescia))
        righe << dettagli::alContrario();
    if (lontano)
        righe << QStringLiteral("Attenzione: il GPX inizia a %1 dalla fine della track.")
                     .arg(dettagli::testoDistanza(*giunzione));

    const auto aggiunti = static_cast<std::int64_t>(punti.size()) - 1;
    righe << QStringLiteral("%1 %2 alla track.")
                 .arg(aggiunti == 1 ? QStringLiteral("Aggiunto") : QStringLiteral("Aggiunti"),
                      dettagli::conteggio(aggiunti, "punto", "punti"));
    righe
        << QStringLiteral("Nuova nota finale: %1.").arg(dettagli::valore(*nota_finale.find("num")));
    if (giunzione && !lontano)
        righe << QStringLiteral("Il primo punto del GPX, lasciato fuori, è a %1 dall'ultimo "
                                "punto della track.")
                     .arg(dettagli::testoDistanza(*giunzione));
    const std::optional<double> primo_tratto = dettagli::distanza(fine_track, punti.at(1));
    const std::optional<double> resto = dettagli::lunghezza(punti, 1, punti.size() - 1);
    if (primo_tratto && resto)
        righe << QStringLiteral("La track ") + dettagli::allungamento(*primo_tratto + *resto);
    return righe.join(u'\n');
}

// The number of the note after one numbered `num`: 1 after a note without one, and none
// when `num` is neither an integer nor a double.
std::optional<json::Value> numeroSeguente(const json::Value *num)
{
    if (!num)
        return json::Value(1);
    if (num->isInteger())
        return *json::addInteger(*num, 1);
    if (num->isDouble())
        return json::Value(num->asDouble() + 1.0);
    return std::nullopt;
}

} // namespace

void MainWindow::procedi_prolungamento()
{
    const CursoreOccupato occupato;
    const GpxDelClic gpx_del_clic(*this);
    const QString roadbook = campo_roadbook_prol->text().trimmed();
    const QString gpx = campo_gpx_prol->text().trimmed();
    if (!campi_compilati({campo_roadbook_prol, campo_gpx_prol}))
        return;
    const std::optional<json::Value> documento = carica_roadbook(roadbook);
    if (!documento || !controlla_gpx_valido(gpx))
        return;
    const json::Value punti = leggi_punti_gpx(gpx);
    if (!controlla_track_e_punti(*documento, punti))
        return;

    const json::Value &track = *documento->find("track");
    json::Value nuova_track = nuova_track_prolungamento(track, punti);

    const json::Value *note = note_del_documento(*documento);
    json::Value nuove_note = note ? *note : json::Value::array();
    const std::optional<json::Value> nota_finale =
        crea_nota_finale_prolungamento(*documento, nuova_track);
    if (!nota_finale) {
        avviso(QStringLiteral("Impossibile creare la nuova nota finale"));
        return;
    }
    nuove_note.push_back(*nota_finale);

    scrivi_diagnostica("Punti track originale:", std::to_string(track.size()));
    scrivi_diagnostica("Punti GPX prolungamento:", std::to_string(punti.size()));
    scrivi_diagnostica("Punti nuova track:", std::to_string(nuova_track.size()));
    scrivi_diagnostica("Nuova nota finale num:", json::writeCompact(*nota_finale->find("num")));
    scrivi_diagnostica("Nuova nota finale idx:", json::writeCompact(*nota_finale->find("idx")));

    const QString esito = esitoProlungamento(track, punti, *nota_finale);
    const std::optional<schizzo::Fatti> figura =
        schizzo::fattiProlungamento(track, punti, dettagli::valore(*nota_finale->find("num")));
    mostra_esito_salvataggio(salva_json_prolungamento(*documento, roadbook, std::move(nuova_track),
                                                      std::move(nuove_note)),
                             esito, figura ? &*figura : nullptr);
}

json::Value MainWindow::nuova_track_prolungamento(const json::Value &track,
                                                  const json::Value &punti)
{
    json::Value nuova = json::Value::array();
    nuova.reserve(track.size() + punti.size() - 1);
    nuova.append(track, 0, track.size());
    // The first GPX point is where the track already ends.
    nuova.append(punti, 1, punti.size());
    return nuova;
}

std::optional<json::Value>
MainWindow::crea_nota_finale_prolungamento(const json::Value &documento,
                                           const json::Value &nuova_track) const
{
    const json::Value *note = note_del_documento(documento);
    if (!note || !nuova_track.isArray() || nuova_track.size() == 0)
        return std::nullopt;
    // The model is the last note by position, whatever its number.
    const json::Value &modello = note->at(note->size() - 1);
    if (!modello.isObject())
        return std::nullopt;
    std::optional<json::Value> nuovo_num = numeroSeguente(modello.find("num"));
    if (!nuovo_num)
        return std::nullopt;

    const json::Value &ultimo = nuova_track.at(nuova_track.size() - 1);
    auto coordinata = [&ultimo](std::string_view nome) {
        const json::Value *v = ultimo.find(nome);
        return v ? *v : json::Value();
    };
    json::Value nota = modello;
    nota.set("num", std::move(*nuovo_num));
    nota.set("idx", static_cast<std::int64_t>(nuova_track.size() - 1));
    nota.set("lat", coordinata("lat"));
    nota.set("lon", coordinata("lon"));
    nota.set("testo", "");
    nota.set("bivio", json::Value());
    nota.set("icons", json::Value::array());
    return nota;
}
