#include "gpx/selection.h"

#include "gpx/coordinate.h"
#include "gpx/expatreader.h"
#include "gpx/scanner.h"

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
    void element(const PointElement &e)
    {
        const Counts::Candidate candidate = counts_.add(e.kind, e.uri);
        if (candidate == Counts::Candidate::None)
            return;
        // Once a track point of GPX 1.1 is counted, those in no namespace can never be
        // chosen: their coordinates are not read, and those read are let go.
        if (candidate == Counts::Candidate::Gpx11 && counts_.trkptGpx11 == 1)
            noNamespace_ = Set();
        if (candidate == Counts::Candidate::NoNamespace && counts_.gpx11Chosen())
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
        set.points.push_back({*lat, *lon});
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
        std::vector<Point> points;
        bool unreadable = false;
    };
    Counts counts_;
    Set gpx11_;
    Set noNamespace_;
};

Selection refused(Refusal why)
{
    Selection s;
    s.refusal = std::move(why);
    return s;
}

} // namespace

Selection select(io::Stream &stream, Reader reader)
{
    if (stream.start() != 0)
        stream.restartAt(0);
    Selection s = [&] {
        if (reader == Reader::Fast) {
            Collector fast;
            const auto toFast = [&fast](const PointElement &e) { fast.element(e); };
            std::optional<Resume> resume;
            if (scan(stream, toFast, &resume))
                return std::move(fast).result();
            // Expat reads on from where the scanner stopped, with the points the scanner
            // found before that place, rather than read the file again from the start.
            if (resume && stream.ok()) {
                Continuation rest = continueWithExpat(stream, *resume, toFast);
                switch (rest.verdict) {
                case Continuation::Verdict::WellFormed:
                    return std::move(fast).result();
                case Continuation::Verdict::Refused:
                    return refused(std::move(rest.refusal));
                case Continuation::Verdict::Undecided:
                    break;
                }
            }
        }
        // Everything the fast scanner does not take is read by expat, which decides.
        Collector full;
        if (std::optional<Refusal> why = parseWithExpat(
                stream, [&full](const PointElement &e) { full.element(e); },
                [&full] { full = Collector(); }))
            return refused(std::move(*why));
        return std::move(full).result();
    }();
    // A file that could not be read to its end, or changed while it was read, is refused
    // whatever its bytes said.
    if (!stream.ok())
        return refused(refusalOf(Refusal::Kind::Unreadable));
    if (stream.changed())
        return refused(refusalOf(Refusal::Kind::Changed));
    return s;
}

Selection select(QByteArrayView bytes, Reader reader, std::size_t piece)
{
    io::Stream stream(std::string_view(bytes.data(), static_cast<std::size_t>(bytes.size())),
                      piece);
    return select(stream, reader);
}

Selection selectFile(const QString &path, std::size_t piece)
{
    io::Stream stream(path, piece);
    return select(stream);
}

} // namespace gpx
