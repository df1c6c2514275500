// The track points of a GPX file, and why a file gives none.
//
// A file's track points are its `trkpt` elements below the root in the GPX 1.1 namespace or,
// when there are none, those in no namespace, in document order. One walk of the file
// gathers both kinds, their coordinates and the other points a GPX file may hold (route
// points, waypoints, track points of other namespaces), which say why a file gave no track.
//
// The fast scanner reads the form exporters write; everything it declines goes to expat,
// which decides whether the text is well-formed. Both give the same selection for every text.
#pragma once

#include "gpx/elements.h"
#include "gpx/refusal.h"
#include "io/stream.h"

#include <QByteArrayView>
#include <QString>

#include <cstddef>
#include <string>
#include <vector>

namespace gpx {

// The point elements below the root, by kind: `trkpt` by namespace, `rtept` and `wpt` in any.
struct Counts {
    std::size_t trkptGpx11 = 0;
    std::size_t trkptNoNamespace = 0;
    std::size_t trkptGpx10 = 0;
    std::size_t trkptOther = 0;
    std::string otherNamespace; // that of the first trkpt in another namespace
    std::size_t rtept = 0;
    std::size_t wpt = 0;

    // The two kinds of track point a selection may take.
    enum class Candidate { None, Gpx11, NoNamespace };
    // Counts one element, and gives which of the two kinds it is, if either.
    Candidate add(PointElement::Kind kind, std::string_view uri);
    // A selection takes the track points in the GPX 1.1 namespace, else those in none.
    bool gpx11Chosen() const { return trkptGpx11 > 0; }
    std::size_t selected() const { return gpx11Chosen() ? trkptGpx11 : trkptNoNamespace; }

    bool operator==(const Counts &) const = default;
};

// A track point's coordinates, in degrees, as the file spells them.
struct Point {
    double lat;
    double lon;
};

struct Selection {
    bool wellFormed = false;  // well-formed XML, within the bound on entities
    std::size_t elements = 0; // the track points selected, with coordinates or not
    // The selected points that have both coordinates, in document order; none once one of
    // them has a coordinate that does not read as a number.
    std::vector<Point> points;
    bool unreadableCoordinates = false; // a lat or lon that does not read as a number
    Counts counts;
    Refusal refusal; // when not well-formed: why and where
};

// Fast tries the scanner first; Full uses expat alone.
enum class Reader { Fast, Full };

// The selection of the file that `stream` reads from its start. Not well-formed, and
// refused as unreadable, when it could not be read to its end or changed while it was read.
Selection select(io::Stream &stream, Reader reader = Reader::Fast);

// The selection of bytes in memory, served `piece` bytes at a time as a file would be.
Selection select(QByteArrayView bytes, Reader reader = Reader::Fast,
                 std::size_t piece = io::Stream::kPiece);

// The selection of the file at `path`, read once front to back, `piece` bytes at a time.
Selection selectFile(const QString &path, std::size_t piece = io::Stream::kPiece);

} // namespace gpx
