// The result: its path beside the roadbook, the save, and what the box says of either end.
#include "esito/esito.h"
#include "parole/parole.h"

namespace esito {

QString percorsoRisultato(const QString &percorso_roadbook, const QString &prefisso)
{
    return roadbook::resultPath(percorso_roadbook, prefisso, kPiattaforma);
}

// The new track and notes are moved into the core's save, so they are spent even when it fails.
// The answer holds either the path or a refusal with its details, and the caller tells them apart
// by whether valore is set.
Passo<QString> salva(const json::Value &documento, json::Value nuova_track, json::Value nuove_note,
                     const roadbook::Inputs &ingressi, const QString &percorso)
{
    if (std::optional<roadbook::SaveFailure> motivo = roadbook::save(
            documento, std::move(nuova_track), std::move(nuove_note), ingressi, percorso))
        return {std::nullopt, rifiutoSalvataggio(percorso, *motivo)};
    return {percorso, {}};
}

// An empty answer means only that nothing stands in the way beforehand; the writing itself can
// still fail later in salva.
std::optional<Rifiuto> provaSalvataggio(const roadbook::Inputs &ingressi, const QString &percorso)
{
    if (const std::optional<roadbook::SaveFailure> motivo =
            roadbook::refusedResult(ingressi, percorso))
        return rifiutoSalvataggio(percorso, *motivo);
    return std::nullopt;
}

Rifiuto rifiutoSalvataggio()
{
    return {QStringLiteral("Errore durante il salvataggio del nuovo JSON"), {}};
}

Rifiuto rifiutoSalvataggio(const QString &percorso, const roadbook::SaveFailure &motivo)
{
    Rifiuto rifiuto = rifiutoSalvataggio();
    // Starting from the plain refusal keeps the warning's text the same in both overloads; only
    // the details differ.
    rifiuto.dettagli = parole::salvataggioFallito(percorso, motivo);
    return rifiuto;
}

QString testoSalvato(const QString &percorso)
{
    // The path is appended rather than passed through arg, so a percent sign in a file name stays
    // as it is.
    return QStringLiteral("File salvato correttamente:\n") + percorso;
}

QString testoProva(const QString &percorso)
{
    return QStringLiteral("Prova: nessun file è stato scritto. Il nuovo file sarebbe:\n") +
           percorso;
}

} // namespace esito
