// The GPX selection on any bytes: no crash, the points read never outnumber the selected
// elements, and the fast scanner gives exactly what expat alone gives, counts and the words
// of a refusal included.
#include "selection.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const gpx::Selection fast = gpx::select(bytes, gpx::Reader::Fast);
    const gpx::Selection full = gpx::select(bytes, gpx::Reader::Full);
    if (fast.wellFormed != full.wellFormed || fast.error != full.error ||
        fast.elements != full.elements ||
        fast.unreadableCoordinates != full.unreadableCoordinates ||
        !identical(fast.points, full.points))
        std::abort();
    if (fast.wellFormed && !(fast.counts == full.counts))
        std::abort();
    if (fast.points.size() > fast.elements)
        std::abort();
    for (std::size_t i = 0; i < fast.points.size(); ++i) {
        const json::Value &p = fast.points.at(i);
        if (p.size() != 2 || p.keyAt(0) != "lat" || p.keyAt(1) != "lon" ||
            !p.valueAt(0).isDouble() || !p.valueAt(1).isDouble())
            std::abort();
    }
    return 0;
}
