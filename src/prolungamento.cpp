// Extension: the GPX track, less its first point, is appended to the roadbook's track, and a
// new final note, modelled on the last note, is added at the new end.
#include "mainwindow.h"

#include <QLineEdit>

void MainWindow::procedi_prolungamento()
{
    const CursoreOccupato occupato;
    const QString roadbook = campo_roadbook_prol->text().trimmed();
    const QString gpx = campo_gpx_prol->text().trimmed();
    if (!campi_compilati({roadbook, gpx}))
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

    mostra_esito_salvataggio(salva_json_prolungamento(*documento, roadbook, std::move(nuova_track),
                                                      std::move(nuove_note)));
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
    const json::Value *num = modello.find("num");
    json::Value nuovo_num;
    if (!num)
        nuovo_num = json::Value(1);
    else if (num->isInteger())
        nuovo_num = *json::addInteger(*num, 1);
    else if (num->isDouble())
        nuovo_num = json::Value(num->asDouble() + 1.0);
    else
        return std::nullopt;

    const json::Value &ultimo = nuova_track.at(nuova_track.size() - 1);
    auto coordinata = [&ultimo](std::string_view nome) {
        const json::Value *v = ultimo.find(nome);
        return v ? *v : json::Value();
    };
    json::Value nota = modello;
    nota.set("num", std::move(nuovo_num));
    nota.set("idx", static_cast<std::int64_t>(nuova_track.size() - 1));
    nota.set("lat", coordinata("lat"));
    nota.set("lon", coordinata("lon"));
    nota.set("testo", "");
    nota.set("bivio", json::Value());
    nota.set("icons", json::Value::array());
    return nota;
}
