// Deviation: the stretch of track from the start note's point to the final note's point is
// replaced by the GPX track, and the notes are brought into line with the new track.
#include "mainwindow.h"

#include <QLineEdit>

namespace {

// An absent value is written as null, so the diagnostics can be given an index that was not found.
std::string compatto(const std::optional<json::Value> &valore)
{
    return valore ? json::writeCompact(*valore) : std::string("null");
}

// An index into the track: an integer (not a boolean, not 3.0) from 0 to size - 1.
std::optional<std::int64_t> indiceValido(const std::optional<json::Value> &idx, std::size_t size)
{
    std::optional<std::int64_t> i = idx ? idx->asInt64() : std::nullopt;
    if (!i || *i < 0 || static_cast<std::uint64_t>(*i) >= size)
        return std::nullopt;
    return i;
}

// A document without notes passes, since the loop then has nothing to look at. A num that is
// present but not a number is refused just as a missing one is.
bool noteNumerate(const json::Value &documento)
{
    const json::Value *note = MainWindow::note_del_documento(documento);
    for (std::size_t i = 0; note && i < note->size(); ++i) {
        const json::Value nota = note->at(i);
        const json::Value *num = nota.find("num");
        if (!num || !num->isNumber())
            return false;
    }
    return true;
}

} // namespace

// A note number as the user types it: an optional sign, then digits only, of any length.
std::optional<json::Value> MainWindow::leggi_numero_nota(const QString &testo)
{
    return json::Value::integerFromDecimal(testo.toStdString());
}

// The checks run first and return at the first one that fails, so nothing is built or saved from
// refused input. The loaded document is const throughout: the new track and the new notes are
// built beside it, and the three go together to salva_json_deviazione.
void MainWindow::procedi_deviazione()
{
    const CursoreOccupato occupato;
    const QString roadbook = campo_roadbook_dev->text().trimmed();
    const QString gpx = campo_gpx_dev->text().trimmed();
    const QString start = campo_start_dev->text().trimmed();
    const QString final = campo_final_dev->text().trimmed();
    if (!campi_compilati({roadbook, gpx, start, final}))
        return;
    // The numbers stay JSON values and are compared with compareNumbers, because what the user
    // types may be longer than a machine integer can hold.
    const std::optional<json::Value> numero_start = leggi_numero_nota(start);
    const std::optional<json::Value> numero_final = leggi_numero_nota(final);
    if (!numero_start || !numero_final) {
        avviso(QStringLiteral("Start note e Final note devono essere numeri"));
        return;
    }
    // Equal numbers are refused as well: the stretch needs two different notes.
    if (compareNumbers(*numero_start, *numero_final) != json::Order::Less) {
        avviso(QStringLiteral("La nota finale deve essere maggiore della iniziale"));
        return;
    }
    const std::optional<json::Value> documento = carica_roadbook(roadbook);
    if (!documento || !controlla_gpx_valido(gpx))
        return;
    // Existence is checked before the index is looked up, so that a note that is not there gets a
    // different message from one whose index cannot be used.
    if (!nota_esiste(*documento, *numero_start)) {
        avviso(QStringLiteral("Non esiste la nota iniziale specificata"));
        return;
    }
    if (!nota_esiste(*documento, *numero_final)) {
        avviso(QStringLiteral("Non esiste la nota finale specificata"));
        return;
    }
    const std::optional<json::Value> idx_start = get_idx_nota(*documento, *numero_start);
    const std::optional<json::Value> idx_end = get_idx_nota(*documento, *numero_final);
    scrivi_diagnostica("Start note idx:", compatto(idx_start));
    scrivi_diagnostica("End note idx:", compatto(idx_end));

    const json::Value punti = leggi_punti_gpx(gpx);
    if (!controlla_track_e_punti(*documento, punti))
        return;
    // The dereference relies on controlla_track_e_punti having accepted the document just above;
    // keep that check first.
    const json::Value &track = *documento->find("track");
    const std::optional<std::int64_t> inizio = indiceValido(idx_start, track.size());
    if (!inizio) {
        avviso(QStringLiteral("La nota iniziale non ha un indice valido"));
        return;
    }
    const std::optional<std::int64_t> fine = indiceValido(idx_end, track.size());
    if (!fine) {
        avviso(QStringLiteral("La nota finale non ha un indice valido"));
        return;
    }
    // Ascending note numbers do not ensure ascending indexes, so the order in the track is checked
    // separately. Equal indexes pass and replace a single point.
    if (*inizio > *fine) {
        avviso(QStringLiteral("La nota finale precede la nota iniziale nella track"));
        return;
    }
    // The notes are dropped or shifted by their number. One without a number would keep its old
    // idx, which may point elsewhere once the track changes length.
    if (!noteNumerate(*documento)) {
        avviso(QStringLiteral("Il roadbook contiene note senza un numero valido"));
        return;
    }

    const auto da = static_cast<std::size_t>(*inizio);
    const auto a = static_cast<std::size_t>(*fine);
    json::Value nuova_track = nuova_track_deviazione(track, punti, da, a);

    json::Value nuove_note =
        aggiorna_note_deviazione(*documento, *numero_start, *numero_final, *inizio, *fine,
                                 static_cast<std::int64_t>(punti.size()));

    scrivi_diagnostica("Primo punto GPX:", json::writeCompact(punti.at(0)));
    // The first and last points are read directly, so punti must hold at least one here: with
    // none, size() - 1 would wrap around.
    scrivi_diagnostica("Ultimo punto GPX:", json::writeCompact(punti.at(punti.size() - 1)));
    scrivi_diagnostica("Punto originale start:", json::writeCompact(track.at(da)));
    scrivi_diagnostica("Punto originale end:", json::writeCompact(track.at(a)));
    scrivi_diagnostica("Punti track originale:", std::to_string(track.size()));
    scrivi_diagnostica("Punti GPX deviazione:", std::to_string(punti.size()));
    scrivi_diagnostica("Punti nuova track:", std::to_string(nuova_track.size()));

    mostra_esito_salvataggio(
        salva_json_deviazione(*documento, roadbook, std::move(nuova_track), std::move(nuove_note)));
}

// Both da and a are replaced, and da <= a < track.size() must hold. With 10 track points, da 3, a
// 6 and 5 GPX points, points 0 to 2 are kept, the 5 follow, then old points 7 to 9, which makes
// 11, the size reserved.
json::Value MainWindow::nuova_track_deviazione(const json::Value &track, const json::Value &punti,
                                               std::size_t da, std::size_t a)
{
    json::Value nuova = json::Value::array();
    nuova.reserve(track.size() - (a - da + 1) + punti.size());
    nuova.append(track, 0, da);
    nuova.append(punti, 0, punti.size());
    nuova.append(track, a + 1, track.size());
    return nuova;
}

// Notes up to the start note keep their idx, those strictly between start and final are dropped,
// the final note moves to the last GPX point and later ones shift by delta. With idx_start 3,
// idx_end 6 and 5 GPX points, delta is 5 - 4 = 1 and nuovo_end is 7, so a later note at 9 moves to
// 10. The result must match the track built by nuova_track_deviazione from the same indexes.
json::Value MainWindow::aggiorna_note_deviazione(const json::Value &documento,
                                                 const json::Value &numero_start,
                                                 const json::Value &numero_final,
                                                 std::int64_t idx_start, std::int64_t idx_end,
                                                 std::int64_t punti_gpx) const
{
    json::Value risultato = json::Value::array();
    const json::Value *note = note_del_documento(documento);
    if (!note)
        return risultato;
    const std::int64_t delta = punti_gpx - (idx_end - idx_start + 1);
    const std::int64_t nuovo_end = idx_start + punti_gpx - 1;
    risultato.reserve(note->size());
    for (std::size_t i = 0; i < note->size(); ++i) {
        const json::Value &nota = note->at(i);
        const json::Value *num = nota.find("num");
        if (!num) {
            risultato.push_back(nota);
            continue;
        }
        const json::Order rispetto_final = compareNumbers(*num, numero_final);
        // Both comparisons are strict, so the start and final notes themselves survive. The start
        // note's idx needs no change: it now names the first GPX point.
        if (compareNumbers(numero_start, *num) == json::Order::Less &&
            rispetto_final == json::Order::Less)
            continue;
        json::Value copia = nota;
        if (rispetto_final == json::Order::Equal) {
            copia.set("idx", nuovo_end);
        } else if (rispetto_final == json::Order::Greater) {
            const json::Value *idx = nota.find("idx");
            // A later note whose idx is missing or not an integer is kept as it is, since there is
            // nothing to shift.
            if (idx && idx->isInteger())
                copia.set("idx", *json::addInteger(*idx, delta));
        }
        risultato.push_back(std::move(copia));
    }
    return risultato;
}
