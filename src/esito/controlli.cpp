// The checks both operations make on what was typed and on the two files, in words: the
// fields, the note numbers, the roadbook read as JSON and judged as a roadbook, the GPX file
// tested and read; and the refusals of the cores that both operations share.
#include "esito/esito.h"
#include "gpx/selection.h"
#include "io/filebytes.h"
#include "io/filekind.h"
#include "parole/parole.h"
#include "roadbook/roadbook.h"

#include <memory>

namespace esito {

QString titoloErrore()
{
    return QStringLiteral("Errore");
}

QString titoloRiuscita()
{
    return QStringLiteral("OK");
}

// The fields are named in the details by their Italian names.
std::optional<Rifiuto> campiCompilati(std::initializer_list<Campo> campi)
{
    QStringList vuoti;
    for (const Campo &campo : campi) {
        if (campo.testo.trimmed().isEmpty())
            vuoti << campo.nome;
    }
    if (vuoti.isEmpty())
        return std::nullopt;
    return Rifiuto{
        QStringLiteral("Compila tutti i campi"),
        (vuoti.size() == 1 ? QStringLiteral("Campo vuoto: ") : QStringLiteral("Campi vuoti: ")) +
            vuoti.join(QStringLiteral(", ")) + u'.'};
}

// A note number as the user types it: an optional sign, then digits only, of any length.
std::optional<json::Value> leggiNumeroNota(const QString &testo)
{
    return json::Value::integerFromDecimal(testo.toStdString());
}

std::optional<Rifiuto> rifiutoNumeri(const std::optional<json::Value> &numero_start,
                                     const std::optional<json::Value> &numero_final)
{
    if (!numero_start || !numero_final)
        return Rifiuto{QStringLiteral("Start note e Final note devono essere numeri"), {}};
    if (compareNumbers(*numero_start, *numero_final) != json::Order::Less)
        return Rifiuto{QStringLiteral("La nota finale deve essere maggiore della iniziale"), {}};
    return std::nullopt;
}

Passo<Roadbook> leggiRoadbook(const QString &percorso)
{
    if (!io::isRegularFile(percorso))
        return {std::nullopt,
                {QStringLiteral("Roadbook non trovato"), parole::fileNonTrovato(percorso)}};
    // The document keeps the file open, and reads the blocks of its elements again as needed.
    auto file = std::make_shared<const io::FileBytes>(percorso);
    json::ParseError errore;
    std::optional<json::Value> documento;
    if (file->opened())
        documento = roadbook::readDocument(file, &errore);
    if (documento && file->finished())
        return {Roadbook{std::move(*documento), std::move(file)}, {}};
    // Where the reading stopped is told from the whole text.
    const std::optional<QByteArray> dati =
        file->opened() && !file->changed() ? file->bytes() : std::nullopt;
    const std::string_view testo =
        dati ? std::string_view(dati->constData(), static_cast<std::size_t>(dati->size()))
             : std::string_view();
    return {std::nullopt,
            {QStringLiteral("File JSON non valido"), dati ? parole::erroreJson(testo, errore)
                                                     : file->changed()
                                                         ? parole::fileCambiato()
                                                         : parole::fileIlleggibile()}};
}

std::optional<Rifiuto> controllaFormato(const json::Value &documento)
{
    const std::optional<roadbook::FormatDefect> difetto = roadbook::formatDefect(documento);
    if (!difetto)
        return std::nullopt;
    return Rifiuto{QStringLiteral("Il roadbook non ha un formato valido"),
                   parole::difettoDelFormato(*difetto)};
}

namespace {

// The track points of a selection as the track's points: objects of `lat` and `lon`, in that
// order, shown over the pairs themselves, which the list keeps; none when a coordinate did not
// read. The one place where the GPX layer's points meet the JSON layer.
json::Value puntiDellaSelezione(gpx::Selection &&selezione)
{
    if (!selezione.wellFormed || selezione.unreadableCoordinates)
        return json::Value::array();
    static_assert(sizeof(gpx::Point) == 2 * sizeof(double));
    auto punti = std::make_shared<const std::vector<gpx::Point>>(std::move(selezione.points));
    const double *primo = punti->empty() ? nullptr : &punti->front().lat;
    const std::size_t quanti = punti->size();
    return json::Value::pairArray(std::move(punti), primo, quanti, "lat", "lon");
}

} // namespace

Passo<json::Value> leggiGpx(const QString &percorso)
{
    if (!io::isRegularFile(percorso))
        return {std::nullopt,
                {QStringLiteral("Traccia GPX non trovata"), parole::fileNonTrovato(percorso)}};
    gpx::Selection selezione = gpx::selectFile(percorso);
    if (!selezione.wellFormed)
        return {std::nullopt,
                {QStringLiteral("File GPX non valido"), parole::erroreGpx(selezione.refusal)}};
    if (selezione.elements < 2)
        return {std::nullopt,
                {QStringLiteral("GPX non valido o senza punti traccia"),
                 parole::senzaTracciaGpx(selezione.counts)}};
    return {puntiDellaSelezione(std::move(selezione)), {}};
}

json::Value puntiGpx(const QString &percorso)
{
    return puntiDellaSelezione(gpx::selectFile(percorso));
}

std::optional<Ingressi> leggiIngressi(Fronte &fronte, const QString &roadbook, const QString &gpx)
{
    std::optional<json::Value> documento = fronte.roadbook(roadbook);
    if (!documento || fronte.rifiutaSe(controllaFormato(*documento)))
        return std::nullopt;
    std::optional<json::Value> punti = fronte.gpx(gpx);
    if (!punti)
        return std::nullopt;
    return Ingressi{std::move(*documento), std::move(*punti)};
}

Rifiuto rifiutoTrackVuota()
{
    return {QStringLiteral("Il roadbook non contiene una track valida"), {}};
}

Rifiuto rifiutoPuntiGpx()
{
    return {QStringLiteral("Il GPX non contiene abbastanza punti"), {}};
}

} // namespace esito
