// The GPX selection on any bytes: no crash, the points read never outnumber the selected
// elements, and the fast scanner gives exactly what expat alone gives: the verdict, the facts
// of a refusal and its words, the counts and the points, bit for bit.
#include "dettagli.h"
#include "selection.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArrayView bytes(data, static_cast<qsizetype>(size));
    const gpx::Selection fast = gpx::select(bytes, gpx::Reader::Fast);
    const gpx::Selection full = gpx::select(bytes, gpx::Reader::Full);
    if (fast.wellFormed != full.wellFormed || !(fast.refusal == full.refusal) ||
        dettagli::erroreGpx(fast.refusal) != dettagli::erroreGpx(full.refusal) ||
        fast.elements != full.elements ||
        fast.unreadableCoordinates != full.unreadableCoordinates ||
        fast.points.size() != full.points.size() ||
        (!fast.points.empty() && std::memcmp(fast.points.data(), full.points.data(),
                                             fast.points.size() * sizeof(gpx::Point)) != 0))
        std::abort();
    if (fast.wellFormed && !(fast.counts == full.counts))
        std::abort();
    if (fast.points.size() > fast.elements)
        std::abort();
    return 0;
}
