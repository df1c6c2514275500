// Deviation: the stretch of track from the start note's point to the final note's point is
// replaced by the GPX track, and the notes are brought into line with the new track. Its
// steps in their order, the core's refusals in words, and the details of its success.
#include "esito/esito.h"
#include "parole/parole.h"
#include "roadbook/deviation.h"
#include "roadbook/geometry.h"
#include "roadbook/roadbook.h"

namespace esito {

namespace {

std::string compatto(const std::optional<json::Value> &valore)
{
    return valore ? json::writeCompact(*valore) : std::string("null");
}

// Why the core refused the deviation, in words: the warning and what can be said of it.
Rifiuto rifiutoDeviazione(const json::Value &documento, const json::Value &numero_start,
                          const json::Value &numero_final, const roadbook::DeviationAnswer &r)
{
    using Code = roadbook::DeviationRefusal::Code;
    const std::size_t punti =
        roadbook::trackIsEmpty(documento) ? 0 : documento.find("track")->size();
    switch (r.refusal->code) {
    case Code::StartMissing:
        return {QStringLiteral("Non esiste la nota iniziale specificata"),
                parole::dettagliNotaMancante(documento, numero_start)};
    case Code::FinalMissing:
        return {QStringLiteral("Non esiste la nota finale specificata"),
                parole::dettagliNotaMancante(documento, numero_final)};
    case Code::EmptyTrack:
        return rifiutoTrackVuota();
    case Code::TooFewPoints:
        return rifiutoPuntiGpx();
    case Code::StartIndexInvalid:
        return {QStringLiteral("La nota iniziale non ha un indice valido"),
                parole::dettagliIndice(numero_start, r.idxStart, punti)};
    case Code::FinalIndexInvalid:
        return {QStringLiteral("La nota finale non ha un indice valido"),
                parole::dettagliIndice(numero_final, r.idxFinal, punti)};
    case Code::FinalBeforeStart:
        return {QStringLiteral("La nota finale precede la nota iniziale nella track"),
                parole::dettagliOrdine(numero_start, *r.idxStart, numero_final, *r.idxFinal)};
    case Code::NoteWithoutNumber:
        break;
    }
    const json::Value nota = roadbook::notes(documento)->at(r.refusal->position);
    return {QStringLiteral("Il roadbook contiene note senza un numero valido"),
            parole::dettagliNotaSenzaNumero(r.refusal->position, nota.find("num"))};
}

// Up to this many numbers of removed notes are listed; more are given as their range.
constexpr std::size_t kNoteElencate = 10;

QString noteRimosse(const std::vector<json::Value> &rimosse)
{
    if (rimosse.empty())
        return QStringLiteral("Nessuna nota rimossa.");
    if (rimosse.size() == 1)
        return QStringLiteral("Nota rimossa: %1.").arg(parole::valore(rimosse.front()));
    if (rimosse.size() > kNoteElencate) {
        const roadbook::NumberRange numeri = roadbook::rangeOf(rimosse);
        return QStringLiteral("Note rimosse: da %1 a %2, %3.")
            .arg(parole::valore(*numeri.lowest), parole::valore(*numeri.highest),
                 parole::conteggio(static_cast<std::int64_t>(numeri.count), "nota", "note"));
    }
    QStringList numeri;
    for (const json::Value &n : rimosse)
        numeri << parole::valore(n);
    return QStringLiteral("Note rimosse: ") + numeri.join(QStringLiteral(", ")) + u'.';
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

// Notes that moved together, and how far, as said: "548 m in meno".
struct Spostate {
    roadbook::NumberRange numeri;
    QString quanto;
    bool allaFinale = false; // the final note's group, which the notes after it may join
};

// How far the notes whose points changed now lie from the track's start: the start note (with
// any note kept at its point), now at the GPX track's first point, in a clause of its own; the
// final note (with any note at its point) and the notes after the stretch, in one clause when
// their changes read the same once rounded, else each in its own. Only the last two groups are
// ever told as one, so that a range "da A a B" never spans the notes removed between the start
// and the final note. A group whose change shows as 0 m is left out.
std::optional<QString> noteSpostate(const roadbook::Deviation &fatta)
{
    std::vector<Spostate> gruppi;
    for (const roadbook::MovedNotes *g : {&fatta.atStart, &fatta.atFinal, &fatta.after}) {
        const std::optional<QString> quanto =
            g->metres ? parole::spostamento(*g->metres) : std::nullopt;
        if (g->numbers.count == 0 || !quanto)
            continue;
        if (g == &fatta.after && !gruppi.empty() && gruppi.back().allaFinale &&
            gruppi.back().quanto == *quanto)
            gruppi.back().numeri.merge(g->numbers);
        else
            gruppi.push_back({g->numbers, *quanto, g == &fatta.atFinal});
    }
    if (gruppi.empty())
        return std::nullopt;
    const Spostate &primo = gruppi.front();
    QString frase =
        primo.numeri.count == 1
            ? QStringLiteral("La nota %1 ora dista %2 dall'inizio della track")
                  .arg(parole::valore(*primo.numeri.lowest), primo.quanto)
            : QStringLiteral("Le note da %1 a %2 ora distano %3 dall'inizio della track")
                  .arg(parole::valore(*primo.numeri.lowest), parole::valore(*primo.numeri.highest),
                       primo.quanto);
    for (std::size_t i = 1; i < gruppi.size(); ++i) {
        const Spostate &altre = gruppi[i];
        frase += altre.numeri.count == 1
                     ? QStringLiteral("; la nota %1, %2")
                           .arg(parole::valore(*altre.numeri.lowest), altre.quanto)
                     : QStringLiteral("; le note da %1 a %2, %3")
                           .arg(parole::valore(*altre.numeri.lowest),
                                parole::valore(*altre.numeri.highest), altre.quanto);
    }
    return frase + QStringLiteral(". ") + parole::distanzeInvariate();
}

// How the road's length changes: the stretch replaced and the GPX track put in its place, the
// saved track's length against the input's, and how far the notes moved with the road now
// lie from its start; nothing when a point the measures need lacks coordinates.
QStringList variazioneLunghezza(const roadbook::Deviation &fatta)
{
    if (!fatta.lengths)
        return {};
    QStringList righe{QStringLiteral("Il tratto sostituito misurava %1, il GPX %2: %3")
                          .arg(parole::testoDistanza(fatta.lengths->stretch),
                               parole::testoDistanza(fatta.lengths->gpx),
                               parole::variazioneTrack(fatta.lengths->change))};
    if (const std::optional<QString> spostate = noteSpostate(fatta))
        righe << *spostate;
    return righe;
}

// What a deviation did. Warnings come first, each once: a GPX track that seems to run
// backwards, and each end more than fifty metres from its note's point. Then the points
// replaced, the notes removed, the distance at each end that no warning has given, the
// change in length and the notes it moves.
QStringList esitoDeviazione(const roadbook::Deviation &fatta, const json::Value &numero_start,
                            const json::Value &numero_final)
{
    const std::optional<double> &giunzione_start = fatta.junctionStart;
    const std::optional<double> &giunzione_final = fatta.junctionFinal;
    const QString nota_start = parole::valore(numero_start);
    const QString nota_final = parole::valore(numero_final);
    const bool lontano_start = giunzione_start && roadbook::isFarJunction(*giunzione_start);
    const bool lontano_final = giunzione_final && roadbook::isFarJunction(*giunzione_final);
    QStringList righe;
    if (fatta.reversed)
        righe << parole::alContrario();
    if (lontano_start)
        righe << parole::avviso(QStringLiteral("il GPX inizia a %1 dalla nota %2."))
                     .arg(parole::testoDistanza(*giunzione_start), nota_start);
    if (lontano_final)
        righe << parole::avviso(QStringLiteral("il GPX finisce a %1 dalla nota %2."))
                     .arg(parole::testoDistanza(*giunzione_final), nota_final);
    righe << puntiSostituiti(fatta.idxFinal - fatta.idxStart + 1, fatta.gpxPoints);
    righe << noteRimosse(fatta.removed);
    if (giunzione_start && !lontano_start)
        righe << QStringLiteral("Il primo punto del GPX è a %1 dal punto della nota %2.")
                     .arg(parole::testoDistanza(*giunzione_start), nota_start);
    if (giunzione_final && !lontano_final)
        righe << QStringLiteral("L'ultimo punto del GPX è a %1 dal punto della nota %2.")
                     .arg(parole::testoDistanza(*giunzione_final), nota_final);
    righe << variazioneLunghezza(fatta);
    return righe;
}

// The points at the two junctions and the sizes of the three tracks.
void diagnosticaDeviazione(Fronte &fronte, const json::Value &track, const json::Value &punti,
                           std::size_t idx_start, std::size_t idx_final,
                           std::size_t punti_nuova_track)
{
    fronte.diagnostica("Primo punto GPX:", json::writeCompact(punti.at(0)));
    fronte.diagnostica("Ultimo punto GPX:", json::writeCompact(punti.at(punti.size() - 1)));
    fronte.diagnostica("Punto originale start:", json::writeCompact(track.at(idx_start)));
    fronte.diagnostica("Punto originale end:", json::writeCompact(track.at(idx_final)));
    fronte.diagnostica("Punti track originale:", std::to_string(track.size()));
    fronte.diagnostica("Punti GPX deviazione:", std::to_string(punti.size()));
    fronte.diagnostica("Punti nuova track:", std::to_string(punti_nuova_track));
}

} // namespace

std::optional<Deviazione> deviazione(Fronte &fronte, const CampiDeviazione &campi)
{
    const QString roadbook = campi.roadbook.trimmed();
    const QString gpx = campi.gpx.trimmed();
    const QString testo_start = campi.start.trimmed();
    const QString testo_final = campi.final.trimmed();
    if (fronte.rifiutaSe(campiCompilati({{kCampoRoadbook, roadbook},
                                         {kCampoGpx, gpx},
                                         {kCampoStart, testo_start},
                                         {kCampoFinal, testo_final}})))
        return std::nullopt;
    const std::optional<json::Value> numero_start = leggiNumeroNota(testo_start);
    const std::optional<json::Value> numero_final = leggiNumeroNota(testo_final);
    if (fronte.rifiutaSe(rifiutoNumeri(numero_start, numero_final)))
        return std::nullopt;
    std::optional<Ingressi> ingressi = leggiIngressi(fronte, roadbook, gpx);
    if (!ingressi)
        return std::nullopt;
    const json::Value &documento = ingressi->documento;
    const json::Value &punti = ingressi->punti;
    // The core looks both notes up (each the first of its number), checks the track, the
    // points and the notes, and makes the splice, in one walk through the notes.
    roadbook::DeviationAnswer risposta =
        roadbook::deviate(documento, *numero_start, *numero_final, punti);
    if (risposta.notesFound) {
        fronte.diagnostica("Start note idx:", compatto(risposta.idxStart));
        fronte.diagnostica("End note idx:", compatto(risposta.idxFinal));
    }
    if (risposta.refusal) {
        fronte.rifiuta(rifiutoDeviazione(documento, *numero_start, *numero_final, risposta));
        return std::nullopt;
    }
    const roadbook::Deviation &fatta = risposta.done;
    diagnosticaDeviazione(fronte, *documento.find("track"), punti, fatta.idxStart, fatta.idxFinal,
                          fatta.track.size());
    QStringList dettagli = esitoDeviazione(fatta, *numero_start, *numero_final);
    return Deviazione{roadbook,
                      gpx,
                      documento,
                      punti,
                      *numero_start,
                      *numero_final,
                      std::move(risposta.done),
                      std::move(dettagli)};
}

} // namespace esito
