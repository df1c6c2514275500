// The GPX selection on any bytes, with the scanner's searches on each path: no crash, the points
// read never outnumber the selected elements, and the fast scanner gives exactly what expat alone
// gives, whatever the size of the pieces the bytes come in: the verdict, the facts of a refusal and
// its words, the counts and the points, bit for bit.
#include "gpx/selection.h"
#include "parole/parole.h"
#include "text/processor.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

bool same(const gpx::Selection &a, const gpx::Selection &b)
{
    return a.wellFormed == b.wellFormed && a.refusal == b.refusal &&
           parole::erroreGpx(a.refusal) == parole::erroreGpx(b.refusal) &&
           a.elements == b.elements && a.unreadableCoordinates == b.unreadableCoordinates &&
           a.points.size() == b.points.size() &&
           (a.points.empty() || std::memcmp(a.points.data(), b.points.data(),
                                            a.points.size() * sizeof(gpx::Point)) == 0) &&
           (!a.wellFormed || a.counts == b.counts);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArrayView bytes(data, static_cast<qsizetype>(size));
    const gpx::Selection full = gpx::select(bytes, gpx::Reader::Full);
    // On every way the scanner has of finding where its runs stop.
    const text::BlockPath inUse = text::blockPath();
    for (const text::BlockPath path : text::blockPaths()) {
        text::blockPath() = path;
        if (!same(gpx::select(bytes, gpx::Reader::Fast), full))
            std::abort();
    }
    text::blockPath() = inUse;
    // Pieces so small that tokens, line ends and characters are cut; expat reads a token
    // given in part again with each piece, so only for inputs of moderate size.
    if (size <= 65536 && (!same(gpx::select(bytes, gpx::Reader::Fast, 61), full) ||
                          !same(gpx::select(bytes, gpx::Reader::Full, 61), full)))
        std::abort();
    if (full.points.size() > full.elements)
        std::abort();
    return 0;
}
