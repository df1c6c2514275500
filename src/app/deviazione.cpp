// Deviation: the stretch of track from the start note's point to the final note's point is
// replaced by the GPX track, and the notes are brought into line with the new track.
#include "app/finestra.h"
#include "app/parole.h"
#include "app/schizzo/schizzo.h"
#include "roadbook/roadbook.h"
#include "roadbook/splice.h"

#include <QLineEdit>

namespace {

std::string compatto(const std::optional<json::Value> &valore)
{
    return valore ? json::writeCompact(*valore) : std::string("null");
}

using Rifiuto = MainWindow::Rifiuto;

// The two note numbers as typed: both numbers, the final one above the start one.
std::optional<Rifiuto> rifiutoNumeri(const std::optional<json::Value> &numero_start,
                                     const std::optional<json::Value> &numero_final)
{
    if (!numero_start || !numero_final)
        return Rifiuto{QStringLiteral("Start note e Final note devono essere numeri"), {}};
    if (compareNumbers(*numero_start, *numero_final) != json::Order::Less)
        return Rifiuto{QStringLiteral("La nota finale deve essere maggiore della iniziale"), {}};
    return std::nullopt;
}

// Both notes are in the roadbook, the start note first.
std::optional<Rifiuto> rifiutoNoteMancanti(const MainWindow &finestra, const json::Value &documento,
                                           const json::Value &numero_start,
                                           const json::Value &numero_final)
{
    if (!finestra.nota_esiste(documento, numero_start))
        return Rifiuto{QStringLiteral("Non esiste la nota iniziale specificata"),
                       parole::dettagliNotaMancante(documento, numero_start)};
    if (!finestra.nota_esiste(documento, numero_final))
        return Rifiuto{QStringLiteral("Non esiste la nota finale specificata"),
                       parole::dettagliNotaMancante(documento, numero_final)};
    return std::nullopt;
}

// Each note's idx points into the track (`valido_start` and `valido_final` are the valid
// ones), and the start note's comes no later.
std::optional<Rifiuto> rifiutoIndici(const json::Value &numero_start,
                                     const std::optional<json::Value> &idx_nota_start,
                                     std::optional<std::int64_t> valido_start,
                                     const json::Value &numero_final,
                                     const std::optional<json::Value> &idx_nota_final,
                                     std::optional<std::int64_t> valido_final, std::size_t punti)
{
    if (!valido_start)
        return Rifiuto{QStringLiteral("La nota iniziale non ha un indice valido"),
                       parole::dettagliIndice(numero_start, idx_nota_start, punti)};
    if (!valido_final)
        return Rifiuto{QStringLiteral("La nota finale non ha un indice valido"),
                       parole::dettagliIndice(numero_final, idx_nota_final, punti)};
    if (*valido_start > *valido_final)
        return Rifiuto{
            QStringLiteral("La nota finale precede la nota iniziale nella track"),
            parole::dettagliOrdine(numero_start, *idx_nota_start, numero_final, *idx_nota_final)};
    return std::nullopt;
}

// Every note has a number, so that each one is either kept or removed.
std::optional<Rifiuto> rifiutoNotaSenzaNumero(const json::Value &documento)
{
    const std::optional<std::size_t> senza = roadbook::firstNoteWithoutNumber(documento);
    if (!senza)
        return std::nullopt;
    const json::Value nota = roadbook::notes(documento)->at(*senza);
    return Rifiuto{QStringLiteral("Il roadbook contiene note senza un numero valido"),
                   parole::dettagliNotaSenzaNumero(*senza, nota.find("num"))};
}

// At most this many numbers of removed notes are listed; the rest are counted.
constexpr qsizetype kNoteElencate = 50;

QString noteRimosse(const json::Value &documento, const json::Value &numero_start,
                    const json::Value &numero_final)
{
    QStringList numeri;
    qsizetype altre = 0;
    // Every note has a number by now (rifiutoNotaSenzaNumero).
    roadbook::walkNotes(documento, [&](const json::Value &, const json::Value *num) {
        if (!roadbook::between(*num, numero_start, numero_final))
            return false;
        if (numeri.size() < kNoteElencate)
            numeri << parole::valore(*num);
        else
            ++altre;
        return false;
    });
    if (numeri.isEmpty())
        return QStringLiteral("Nessuna nota rimossa.");
    QString elenco = numeri.join(QStringLiteral(", "));
    if (altre > 0)
        elenco += QStringLiteral(" e altre %1").arg(parole::numero(altre));
    return (numeri.size() == 1 ? QStringLiteral("Nota rimossa: ")
                               : QStringLiteral("Note rimosse: ")) +
           elenco + u'.';
}

// How many track points the GPX points replaced.
QString puntiSostituiti(std::size_t sostituiti, std::size_t gpx)
{
    const auto n = static_cast<std::int64_t>(sostituiti);
    return QStringLiteral("%1 %2 della track con %3 del GPX.")
        .arg(n == 1 ? QStringLiteral("Sostituito") : QStringLiteral("Sostituiti"),
             parole::conteggio(n, "punto", "punti"),
             parole::conteggio(static_cast<std::int64_t>(gpx), "punto", "punti"));
}

// How the road's length changes: the stretch replaced against the GPX track put in its
// place, and so how far the notes that stood from its end on have moved along it; nothing
// when a point of either lacks coordinates.
QStringList variazioneLunghezza(const json::Value &documento, const json::Value &track,
                                const json::Value &punti, std::size_t idx_start,
                                std::size_t idx_final, const json::Value &numero_start,
                                const json::Value &numero_final)
{
    const std::optional<double> tratto = parole::lunghezza(track, idx_start, idx_final);
    const std::optional<double> gpx = parole::lunghezza(punti, 0, punti.size() - 1);
    if (!tratto || !gpx)
        return {};
    const double variazione = *gpx - *tratto;
    QStringList righe{QStringLiteral("Il tratto sostituito misurava %1, il GPX %2: %3")
                          .arg(parole::testoDistanza(*tratto), parole::testoDistanza(*gpx),
                               parole::variazioneTrack(variazione))};
    const roadbook::NumberRange spostate = roadbook::movedNotes(
        documento, numero_start, numero_final, static_cast<std::int64_t>(idx_start),
        static_cast<std::int64_t>(idx_final), static_cast<std::int64_t>(punti.size()));
    const std::optional<QString> quanto = parole::spostamento(variazione);
    if (spostate.count == 0 || !quanto)
        return righe;
    if (spostate.count == 1)
        righe << QStringLiteral("La nota %1 ora dista %2 dall'inizio della track.")
                     .arg(parole::valore(*spostate.lowest), *quanto);
    else
        righe << QStringLiteral("Le note da %1 a %2 ora distano %3 dall'inizio della track.")
                     .arg(parole::valore(*spostate.lowest), parole::valore(*spostate.highest),
                          *quanto);
    righe.back() += u' ' + parole::distanzeInvariate();
    return righe;
}

// What a deviation did. Warnings come first, each once: a GPX track that seems to run
// backwards, and each end more than fifty metres from its note's point. Then the points
// replaced, the notes removed, the distance at each end that no warning has given, the
// change in length and the notes it moves. Only the points of the stretch and of the GPX
// track are looked at.
QString esitoDeviazione(const json::Value &documento, const json::Value &track,
                        const json::Value &punti, std::size_t idx_start, std::size_t idx_final,
                        const json::Value &numero_start, const json::Value &numero_final)
{
    const json::Value primo = punti.at(0);
    const json::Value ultimo = punti.at(punti.size() - 1);
    const json::Value punto_start = track.at(idx_start);
    const json::Value punto_final = track.at(idx_final);
    const std::optional<double> giunzione_start = parole::distanza(punto_start, primo);
    const std::optional<double> giunzione_final = parole::distanza(ultimo, punto_final);
    const QString nota_start = parole::valore(numero_start);
    const QString nota_final = parole::valore(numero_final);
    const bool lontano_start = giunzione_start && parole::oltreCinquantaMetri(*giunzione_start);
    const bool lontano_final = giunzione_final && parole::oltreCinquantaMetri(*giunzione_final);

    // Run backwards, the GPX would start at the final note and end at the start note.
    const std::optional<double> rovescia_start = parole::distanza(primo, punto_final);
    const std::optional<double> rovescia_final = parole::distanza(ultimo, punto_start);
    QStringList righe;
    if (giunzione_start && giunzione_final && rovescia_start && rovescia_final &&
        parole::sembraAlContrario(*giunzione_start + *giunzione_final,
                                  *rovescia_start + *rovescia_final))
        righe << parole::alContrario();
    if (lontano_start)
        righe << QStringLiteral("Attenzione: il GPX inizia a %1 dalla nota %2.")
                     .arg(parole::testoDistanza(*giunzione_start), nota_start);
    if (lontano_final)
        righe << QStringLiteral("Attenzione: il GPX finisce a %1 dalla nota %2.")
                     .arg(parole::testoDistanza(*giunzione_final), nota_final);
    righe << puntiSostituiti(idx_final - idx_start + 1, punti.size());
    righe << noteRimosse(documento, numero_start, numero_final);
    if (giunzione_start && !lontano_start)
        righe << QStringLiteral("Il primo punto del GPX è a %1 dal punto della nota %2.")
                     .arg(parole::testoDistanza(*giunzione_start), nota_start);
    if (giunzione_final && !lontano_final)
        righe << QStringLiteral("L'ultimo punto del GPX è a %1 dal punto della nota %2.")
                     .arg(parole::testoDistanza(*giunzione_final), nota_final);
    righe << variazioneLunghezza(documento, track, punti, idx_start, idx_final, numero_start,
                                 numero_final);
    return righe.join(u'\n');
}

} // namespace

// A note number as the user types it: an optional sign, then digits only, of any length.
std::optional<json::Value> MainWindow::leggi_numero_nota(const QString &testo)
{
    return json::Value::integerFromDecimal(testo.toStdString());
}

void MainWindow::procedi_deviazione()
{
    const CursoreOccupato occupato;
    const GpxDelClic gpx_del_clic(*this);
    const QString roadbook = campo_roadbook_dev->text().trimmed();
    const QString gpx = campo_gpx_dev->text().trimmed();
    const QString testo_start = campo_start_dev->text().trimmed();
    const QString testo_final = campo_final_dev->text().trimmed();
    if (rifiuta(
            campi_compilati({campo_roadbook_dev, campo_gpx_dev, campo_start_dev, campo_final_dev})))
        return;
    const std::optional<json::Value> numero_start = leggi_numero_nota(testo_start);
    const std::optional<json::Value> numero_final = leggi_numero_nota(testo_final);
    if (rifiuta(rifiutoNumeri(numero_start, numero_final)))
        return;
    const std::optional<json::Value> documento = controlla_json_valido(roadbook);
    if (!documento || rifiuta(controlla_formato_roadbook(*documento)) || !controlla_gpx_valido(gpx))
        return;
    // Both notes in one walk through the notes, each the first of its number.
    const NoteDelClic note_del_clic(*this, *documento, *numero_start, *numero_final);
    if (rifiuta(rifiutoNoteMancanti(*this, *documento, *numero_start, *numero_final)))
        return;
    const std::optional<json::Value> idx_nota_start = get_idx_nota(*documento, *numero_start);
    const std::optional<json::Value> idx_nota_final = get_idx_nota(*documento, *numero_final);
    scrivi_diagnostica("Start note idx:", compatto(idx_nota_start));
    scrivi_diagnostica("End note idx:", compatto(idx_nota_final));

    const json::Value punti = leggi_punti_gpx(gpx);
    if (rifiuta(controlla_track_e_punti(*documento, punti)))
        return;
    const json::Value &track = *documento->find("track");
    const std::optional<std::int64_t> valido_start =
        roadbook::trackIndex(idx_nota_start, track.size());
    const std::optional<std::int64_t> valido_final =
        roadbook::trackIndex(idx_nota_final, track.size());
    if (rifiuta(rifiutoIndici(*numero_start, idx_nota_start, valido_start, *numero_final,
                              idx_nota_final, valido_final, track.size())) ||
        rifiuta(rifiutoNotaSenzaNumero(*documento)))
        return;

    const auto idx_start = static_cast<std::size_t>(*valido_start);
    const auto idx_final = static_cast<std::size_t>(*valido_final);
    json::Value nuova_track = nuova_track_deviazione(track, punti, idx_start, idx_final);

    json::Value nuove_note =
        aggiorna_note_deviazione(*documento, *numero_start, *numero_final, *valido_start,
                                 *valido_final, static_cast<std::int64_t>(punti.size()));

    scrivi_diagnostica_deviazione(track, punti, idx_start, idx_final, nuova_track.size());

    const QString esito = esitoDeviazione(*documento, track, punti, idx_start, idx_final,
                                          *numero_start, *numero_final);
    const std::optional<schizzo::Fatti> figura =
        schizzo::fattiDeviazione(track, punti, idx_start, idx_final, parole::valore(*numero_start),
                                 parole::valore(*numero_final));
    mostra_esito_salvataggio(
        salva_json_deviazione(*documento, roadbook, std::move(nuova_track), std::move(nuove_note)),
        esito, schizzo::aggiunta(figura));
}

// The points at the two junctions and the sizes of the three tracks, on standard output.
void MainWindow::scrivi_diagnostica_deviazione(const json::Value &track, const json::Value &punti,
                                               std::size_t idx_start, std::size_t idx_final,
                                               std::size_t punti_nuova_track)
{
    scrivi_diagnostica("Primo punto GPX:", json::writeCompact(punti.at(0)));
    scrivi_diagnostica("Ultimo punto GPX:", json::writeCompact(punti.at(punti.size() - 1)));
    scrivi_diagnostica("Punto originale start:", json::writeCompact(track.at(idx_start)));
    scrivi_diagnostica("Punto originale end:", json::writeCompact(track.at(idx_final)));
    scrivi_diagnostica("Punti track originale:", std::to_string(track.size()));
    scrivi_diagnostica("Punti GPX deviazione:", std::to_string(punti.size()));
    scrivi_diagnostica("Punti nuova track:", std::to_string(punti_nuova_track));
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
