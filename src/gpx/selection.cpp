#include "selection.h"

#include "coordinate.h"
#include "dettagli.h"
#include "expatreader.h"
#include "filebytes.h"

#include <QStringList>

#include <utility>

namespace gpx {

Counts::Candidate Counts::add(PointElement::Kind kind, std::string_view uri)
{
    switch (kind) {
    case PointElement::Kind::RoutePoint:
        ++rtept;
        return Candidate::None;
    case PointElement::Kind::Waypoint:
        ++wpt;
        return Candidate::None;
    case PointElement::Kind::TrackPoint:
        break;
    }
    if (uri == kGpx11) {
        ++trkptGpx11;
        return Candidate::Gpx11;
    }
    if (uri.empty()) {
        ++trkptNoNamespace;
        return Candidate::NoNamespace;
    }
    if (uri == kGpx10)
        ++trkptGpx10;
    else if (trkptOther++ == 0)
        otherNamespace = std::string(uri);
    return Candidate::None;
}

namespace {

// Gathers both candidate sets of track points while a reader walks the file: those in the
// GPX 1.1 namespace and those in none. The choice between them is made at the end.
class Collector
{
public:
    Collector()
    {
        model_.set("lat", 0.0);
        model_.set("lon", 0.0);
    }

    void element(const PointElement &e)
    {
        const Counts::Candidate candidate = counts_.add(e.kind, e.uri);
        if (candidate == Counts::Candidate::None)
            return;
        Set &set = candidate == Counts::Candidate::Gpx11 ? gpx11_ : noNamespace_;
        if (set.unreadable || !e.lat || !e.lon)
            return;
        const std::optional<double> lat = parseCoordinate(*e.lat);
        const std::optional<double> lon = parseCoordinate(*e.lon);
        if (!lat || !lon) {
            set.unreadable = true;
            return;
        }
        // Copies of one model point share its keys, and each takes a single allocation.
        json::Value point = model_;
        point.setValueAt(0, *lat);
        point.setValueAt(1, *lon);
        set.points.push_back(std::move(point));
    }

    Selection result() &&
    {
        Set &chosen = counts_.gpx11Chosen() ? gpx11_ : noNamespace_;
        Selection s;
        s.wellFormed = true;
        s.elements = counts_.selected();
        s.points = std::move(chosen.points);
        s.unreadableCoordinates = chosen.unreadable;
        s.counts = std::move(counts_);
        return s;
    }

private:
    struct Set {
        json::Value points = json::Value::array();
        bool unreadable = false;
    };
    json::Value model_ = json::Value::object();
    Counts counts_;
    Set gpx11_;
    Set noNamespace_;
};

Selection refused(QString error)
{
    Selection s;
    s.error = std::move(error);
    return s;
}

} // namespace

Selection select(const QByteArray &bytes, Reader reader)
{
    const std::string_view text(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    if (reader == Reader::Fast) {
        Collector fast;
        const auto toFast = [&fast](const PointElement &e) { fast.element(e); };
        std::optional<Resume> resume;
        if (scan(text, toFast, &resume))
            return std::move(fast).result();
        // Expat reads on from where the scanner stopped, with the points the scanner found
        // before that place, rather than read the file again from the start.
        if (resume) {
            if (std::optional<std::optional<QString>> rest =
                    continueWithExpat(bytes, *resume, toFast)) {
                if (*rest)
                    return refused(std::move(**rest));
                return std::move(fast).result();
            }
        }
    }
    // Everything the fast scanner does not take is read by expat, which decides.
    Collector full;
    if (std::optional<QString> error = parseWithExpat(
            bytes, [&full](const PointElement &e) { full.element(e); },
            [&full] { full = Collector(); }))
        return refused(std::move(*error));
    return std::move(full).result();
}

Selection selectFile(const QString &path)
{
    const io::FileBytes file(path);
    const std::optional<QByteArray> bytes = file.bytes();
    return bytes ? select(*bytes) : refused(dettagli::fileIlleggibile());
}

QString noTrackReason(const Counts &c)
{
    auto many = [](std::size_t n, const char *one, const char *more) {
        return dettagli::conteggio(static_cast<std::int64_t>(n), one, more);
    };
    if (c.selected() == 1)
        return QStringLiteral("Il file ha un solo punto traccia (trkpt): ne servono almeno 2.");
    if (c.trkptGpx10 > 0)
        return QStringLiteral("Il file è un GPX 1.0 (con %1), un formato che Sentrova non legge: "
                              "esportalo di nuovo come GPX 1.1.")
            .arg(many(c.trkptGpx10, "punto traccia", "punti traccia"));
    if (c.rtept > 0 || c.wpt > 0) {
        QStringList parts;
        if (c.rtept > 0)
            parts << QStringLiteral("un percorso (%1)")
                         .arg(many(c.rtept, "punto rtept", "punti rtept"));
        if (c.wpt > 0)
            parts << (c.rtept > 0 ? QString() : QStringLiteral("solo ")) +
                         many(c.wpt, "waypoint (wpt)", "waypoint (wpt)");
        return QStringLiteral("Il file contiene %1, non una traccia: esportalo come traccia.")
            .arg(parts.join(QStringLiteral(" e ")));
    }
    if (c.trkptOther > 0)
        return QStringLiteral("Il file ha %1 nello spazio dei nomi «%2», che Sentrova non legge: "
                              "esportalo come GPX 1.1.")
            .arg(many(c.trkptOther, "punto traccia", "punti traccia"),
                 QString::fromStdString(c.otherNamespace));
    return QStringLiteral("Il file non contiene punti traccia (trkpt).");
}

} // namespace gpx
