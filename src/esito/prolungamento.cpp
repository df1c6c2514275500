// Extension: the GPX track, less its first point, is appended to the roadbook's track, and a
// new final note, modelled on the last note, is added at the new end. Its steps in their
// order, the core's refusals in words, and the details of its success.
#include "esito/esito.h"
#include "parole/parole.h"
#include "roadbook/extension.h"
#include "roadbook/geometry.h"
#include "roadbook/roadbook.h"

namespace esito {

namespace {

// What an extension did. Warnings come first, each once: a GPX track that seems to run
// backwards, and one that starts more than fifty metres from the end of the road (its first
// point, which is left out, should lie there). Then the points added, the new note, the
// distance at the junction when no warning has given it, the length added (from the road's
// old end through the GPX points that follow it), and how far the new note lies from the
// last one.
QStringList esitoProlungamento(const roadbook::Extension &fatta)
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
    return righe;
}

// Why the core refused the extension, in words.
Rifiuto rifiutoProlungamento(roadbook::ExtensionRefusal rifiuto)
{
    switch (rifiuto) {
    case roadbook::ExtensionRefusal::EmptyTrack:
        return rifiutoTrackVuota();
    case roadbook::ExtensionRefusal::TooFewPoints:
        return rifiutoPuntiGpx();
    case roadbook::ExtensionRefusal::NoFinalNote:
        break;
    }
    return {QStringLiteral("Impossibile creare la nuova nota finale"), {}};
}

} // namespace

std::optional<Prolungamento> prolungamento(Fronte &fronte, const CampiProlungamento &campi)
{
    const QString roadbook = campi.roadbook.trimmed();
    const QString gpx = campi.gpx.trimmed();
    if (fronte.rifiutaSe(campiCompilati({{kCampoRoadbook, roadbook}, {kCampoGpx, gpx}})))
        return std::nullopt;
    std::optional<Ingressi> ingressi = leggiIngressi(fronte, roadbook, gpx);
    if (!ingressi)
        return std::nullopt;
    const json::Value &documento = ingressi->documento;
    const json::Value &punti = ingressi->punti;
    roadbook::ExtensionAnswer risposta = roadbook::extend(documento, punti);
    if (risposta.refusal) {
        fronte.rifiuta(rifiutoProlungamento(*risposta.refusal));
        return std::nullopt;
    }
    const roadbook::Extension &fatta = risposta.done;
    const json::Value &track = *documento.find("track");
    fronte.diagnostica("Punti track originale:", std::to_string(track.size()));
    fronte.diagnostica("Punti GPX prolungamento:", std::to_string(punti.size()));
    fronte.diagnostica("Punti nuova track:", std::to_string(fatta.track.size()));
    fronte.diagnostica("Nuova nota finale num:", json::writeCompact(*fatta.finalNote.find("num")));
    fronte.diagnostica("Nuova nota finale idx:", json::writeCompact(*fatta.finalNote.find("idx")));
    QStringList dettagli = esitoProlungamento(fatta);
    return Prolungamento{roadbook,           gpx, documento, punti, std::move(risposta.done),
                         std::move(dettagli)};
}

} // namespace esito
