// A splice's outcome made by hand, for the tests and the benchmark that draw a stretch of a
// track of their own without running an operation: the indices, and the junctions as the
// operations measure them.
#pragma once

#include "roadbook/deviation.h"
#include "roadbook/extension.h"
#include "json/json.h"

#include <cstddef>

inline roadbook::Deviation deviationOf(const json::Value &track, const json::Value &gpx,
                                       std::size_t start, std::size_t final)
{
    roadbook::Deviation d;
    d.idxStart = start;
    d.idxFinal = final;
    d.gpxPoints = gpx.size();
    if (start <= final && final < track.size() && gpx.size() > 0)
        roadbook::measureJunctions(track, gpx, d);
    return d;
}

inline roadbook::Extension extensionOf(const json::Value &track, const json::Value &gpx)
{
    roadbook::Extension e;
    if (track.size() > 0 && gpx.size() > 0)
        roadbook::measureJunction(track, gpx, e);
    return e;
}
