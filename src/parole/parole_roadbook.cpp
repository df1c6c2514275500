// The words of the roadbook layer's facts in a refusal: what keeps a document from being a
// roadbook, a note number that no note has, a note's idx against the track, two notes out of
// order, a note without a number.
#include "parole/parole.h"

#include "roadbook/roadbook.h"

namespace parole {

// What keeps a document from being a roadbook, in words.
QString difettoDelFormato(const roadbook::FormatDefect &difetto)
{
    using Kind = roadbook::FormatDefect::Kind;
    auto nonUnaLista = [&difetto](const char *membro) {
        return QStringLiteral("Il membro \"%1\" non è una lista: è %2.")
            .arg(QLatin1String(membro), tipo(difetto.type));
    };
    switch (difetto.kind) {
    case Kind::DocumentNotObject:
        break;
    case Kind::TrackNotList:
        return nonUnaLista("track");
    case Kind::NotesNotList:
        return nonUnaLista("notes");
    case Kind::NoteNotObject:
        return notaInPosizione(difetto.position) +
               QStringLiteral(" non è un oggetto: è %1.").arg(tipo(difetto.type));
    }
    return QStringLiteral("Il documento non è un oggetto JSON: è %1.").arg(tipo(difetto.type));
}

// What the roadbook has, when no note carries the number asked for.
QString dettagliNotaMancante(const json::Value &documento, const json::Value &numero)
{
    const QString nessuna = QStringLiteral("Nessuna nota ha il numero %1. ").arg(valore(numero));
    const json::Value *note = roadbook::notes(documento);
    if (!note)
        return nessuna + QStringLiteral("Il roadbook non ha note.");
    const roadbook::NumberRange numeri = roadbook::numberRange(documento);
    const QString quante = nessuna + QStringLiteral("Il roadbook ha ") +
                           conteggio(static_cast<std::int64_t>(note->size()), "nota", "note");
    if (!numeri.lowest)
        return quante + QStringLiteral(", nessuna con un numero.");
    return quante + QStringLiteral(": numero più basso %1, più alto %2.")
                        .arg(valore(*numeri.lowest), valore(*numeri.highest));
}

// The `idx` a note has, against the track it should point into.
QString dettagliIndice(const json::Value &numero, const std::optional<json::Value> &idx,
                       std::size_t punti)
{
    const auto n = static_cast<std::int64_t>(punti);
    const QString track = QStringLiteral("la track ha %1 (indici da 0 a %2)")
                              .arg(conteggio(n, "punto", "punti"), parole::numero(n - 1));
    if (!idx)
        return QStringLiteral("La nota %1 non ha idx; %2.").arg(valore(numero), track);
    return QStringLiteral("La nota %1 ha idx %2; %3.").arg(valore(numero), valore(*idx), track);
}

QString dettagliOrdine(const json::Value &numero_start, const json::Value &idx_start,
                       const json::Value &numero_final, const json::Value &idx_final)
{
    return QStringLiteral("La nota iniziale %1 ha idx %2, la nota finale %3 ha idx %4.")
        .arg(valore(numero_start), valore(idx_start), valore(numero_final), valore(idx_final));
}

QString dettagliNotaSenzaNumero(std::size_t posizione, const json::Value *num)
{
    return notaInPosizione(posizione) +
           (num ? QStringLiteral(" ha num %1, che non è un numero.").arg(valore(*num))
                : QStringLiteral(" non ha num."));
}

} // namespace parole
