// The words of the GPX layer's facts: why a file was refused, and why it gives no track.
#include "parole/parole.h"

#include "gpx/entities.h"
#include "gpx/refusal.h"
#include "gpx/selection.h"

#include <QStringList>

namespace parole {

namespace {

// Why expat stopped.
QString descrizioneXml(const gpx::Refusal &r)
{
    // Each case gives a fragment without a position or full stop, because erroreGpx adds both
    // around it.
    switch (r.xmlError) {
    case gpx::XmlError::Syntax:
        return QStringLiteral("errore di sintassi XML");
    case gpx::XmlError::InvalidToken:
        return QStringLiteral("carattere o nome non ammesso in XML");
    case gpx::XmlError::NoElements:
        // The error code alone does not settle the wording. If an element was already seen, saying
        // that the file has none would be false, so the case falls through to the text for
        // unclosed elements.
        if (!r.elementSeen)
            return QStringLiteral("atteso un tag di apertura: il file non contiene elementi");
        [[fallthrough]];
    case gpx::XmlError::Unclosed:
        return QStringLiteral("il file finisce prima che tutti gli elementi siano chiusi");
    case gpx::XmlError::TagMismatch:
        return QStringLiteral("il tag di chiusura non corrisponde al tag di apertura");
    case gpx::XmlError::DuplicateAttribute:
        return QStringLiteral("un attributo compare due volte nello stesso elemento");
    case gpx::XmlError::JunkAfterDocElement:
        return QStringLiteral("dopo la fine del documento c'è altro testo");
    case gpx::XmlError::ParamEntityRef:
        return QStringLiteral("riferimento a un'entità parametro fuori dal DTD");
    case gpx::XmlError::UndefinedEntity:
        return QStringLiteral("un'entità usata non è dichiarata");
    case gpx::XmlError::RecursiveEntityRef:
        return QStringLiteral("un'entità si riferisce a sé stessa");
    case gpx::XmlError::AsyncEntity:
        return QStringLiteral("un'entità non contiene elementi completi");
    case gpx::XmlError::BadCharRef:
        return QStringLiteral("riferimento a carattere non valido");
    case gpx::XmlError::BinaryEntityRef:
        return QStringLiteral("riferimento a un'entità non analizzabile");
    case gpx::XmlError::AttributeExternalEntityRef:
        return QStringLiteral("riferimento a un'entità esterna in un attributo");
    case gpx::XmlError::MisplacedXmlPi:
        return QStringLiteral("la dichiarazione XML non è all'inizio del file");
    case gpx::XmlError::UnknownEncoding:
        return QStringLiteral("«%1» non è il nome di una codifica")
            .arg(QString::fromStdString(r.name));
    case gpx::XmlError::IncorrectEncoding:
        return QStringLiteral("la codifica dichiarata non è quella del file");
    case gpx::XmlError::UnclosedCdataSection:
        return QStringLiteral("una sezione CDATA non è chiusa");
    case gpx::XmlError::UnboundPrefix:
        // The prefix may not be known, so an empty name gets a sentence without the quotation
        // marks, which would otherwise enclose nothing.
        return r.name.empty() ? QStringLiteral("un prefisso non è dichiarato")
                              : QStringLiteral("il prefisso «%1» non è dichiarato")
                                    .arg(QString::fromStdString(r.name));
    case gpx::XmlError::UndeclaringPrefix:
        return QStringLiteral("un prefisso è legato a uno spazio dei nomi vuoto");
    case gpx::XmlError::XmlDecl:
        return QStringLiteral("dichiarazione XML non valida");
    case gpx::XmlError::PublicId:
        return QStringLiteral("identificatore pubblico non valido");
    case gpx::XmlError::ReservedPrefix:
        return QStringLiteral("uso non ammesso dei prefissi riservati xml e xmlns");
    case gpx::XmlError::None:
    // These two carry no specific reason and leave the switch for the general sentence below.
    case gpx::XmlError::Other:
        break;
    }
    return QStringLiteral("il testo non è XML ben formato");
}

} // namespace

// Most kinds return a complete sentence of their own. Only NotWellFormed leaves the switch, to be
// built from the position, the fragment from descrizioneXml and a full stop, as in "Riga 3,
// colonna 12: errore di sintassi XML."
QString erroreGpx(const gpx::Refusal &r)
{
    switch (r.kind) {
    case gpx::Refusal::Kind::Unreadable:
        return fileIlleggibile();
    case gpx::Refusal::Kind::Changed:
        return fileCambiato();
    case gpx::Refusal::Kind::Empty:
        // The dereference relies on fileVuoto giving a sentence for an empty text. It does, since
        // a search for a non-blank character in an empty view finds none; if that function ever
        // returned nothing here, this would be undefined behaviour.
        return *fileVuoto({});
    case gpx::Refusal::Kind::NoMemory:
        return QStringLiteral("memoria insufficiente per leggere il file.");
    case gpx::Refusal::Kind::EntitiesTooLarge:
        return QStringLiteral(
                   "Il file dichiara entità che si espandono troppo (oltre %1 caratteri).")
            .arg(numero(static_cast<std::int64_t>(gpx::kMaxEntityExpansion)));
    case gpx::Refusal::Kind::NotInItsEncoding:
        return QStringLiteral("Il testo non è valido nella codifica del file.");
    case gpx::Refusal::Kind::NotUtf8:
        // The refusal already carries line and column, so the overload that needs no file text is
        // used.
        return byteNonUtf8(r.line, r.column, r.byte);
    case gpx::Refusal::Kind::NotWellFormed:
        break;
    }
    return testoPosizione(r.line, r.column) + QStringLiteral(": ") + descrizioneXml(r) + u'.';
}

// The first matching test decides, so the order of the tests is the order of precedence among the
// reasons. The caller must already know that fewer than two points were selected: with two or
// more, this would still return one of the explanations below.
QString senzaTracciaGpx(const gpx::Counts &c)
{
    auto many = [](std::size_t n, const char *one, const char *more) {
        return conteggio(static_cast<std::int64_t>(n), one, more);
    };
    // Comes first because a single usable point shows that the file does hold a track of the kind
    // that is read, whatever routes, waypoints or other points stand beside it.
    if (c.selected() == 1)
        return QStringLiteral("Il file ha un solo punto traccia (trkpt): ne servono almeno 2.");
    // Tested before routes and waypoints: a file with 5 such track points and 10 route points does
    // have a track, so the advice is to change the format, not to export a track.
    if (c.trkptGpx10 > 0)
        return QStringLiteral("Il file è un GPX 1.0 (con %1), un formato che Sentrova non legge: "
                              "esportalo di nuovo come GPX 1.1.")
            .arg(many(c.trkptGpx10, "punto traccia", "punti traccia"));
    // Joins what was found into one phrase. With 12 route points and 3 waypoints it reads "un
    // percorso (12 punti rtept) e 3 waypoint (wpt)".
    if (c.rtept > 0 || c.wpt > 0) {
        QStringList parts;
        if (c.rtept > 0)
            parts << QStringLiteral("un percorso (%1)")
                         .arg(many(c.rtept, "punto rtept", "punti rtept"));
        // The word "solo" appears only when waypoints stand alone, since after a route it would
        // contradict the first half. The noun is the same in both forms, so one text is passed
        // twice.
        if (c.wpt > 0)
            parts << (c.rtept > 0 ? QString() : QStringLiteral("solo ")) +
                         many(c.wpt, "waypoint (wpt)", "waypoint (wpt)");
        return QStringLiteral("Il file contiene %1, non una traccia: esportalo come traccia.")
            .arg(parts.join(QStringLiteral(" e ")));
    }
    // Both values go into a single arg call, which fills the markers in one pass. The namespace
    // comes from the file and may itself contain a percent sign followed by a digit, which is then
    // left as it is.
    if (c.trkptOther > 0)
        return QStringLiteral("Il file ha %1 nello spazio dei nomi «%2», che Sentrova non legge: "
                              "esportalo come GPX 1.1.")
            .arg(many(c.trkptOther, "punto traccia", "punti traccia"),
                 QString::fromStdString(c.otherNamespace));
    // Reached when there is no selected point and the route, waypoint and other track point counts
    // are all zero.
    return QStringLiteral("Il file non contiene punti traccia (trkpt).");
}

} // namespace parole
