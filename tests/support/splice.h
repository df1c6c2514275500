// A splice's outcome made by hand, for the tests and the benchmark that draw a stretch of a
// track of their own without running an operation: the indices, and the junctions measured on
// the sphere every distance is measured on.
#pragma once

#include "roadbook/deviation.h"
#include "roadbook/extension.h"
#include "roadbook/geometry.h"
#include "json/json.h"

#include <cstddef>

inline roadbook::Deviation deviationOf(const json::Value &track, const json::Value &gpx,
                                       std::size_t start, std::size_t final)
{
    roadbook::Deviation d;
    d.idxStart = start;
    d.idxFinal = final;
    d.gpxPoints = gpx.size();
    if (final < track.size() && gpx.size() > 0) {
        d.junctionStart = roadbook::distance(track.at(start), gpx.at(0));
        d.junctionFinal = roadbook::distance(gpx.at(gpx.size() - 1), track.at(final));
    }
    return d;
}

inline roadbook::Extension extensionOf(const json::Value &track, const json::Value &gpx)
{
    roadbook::Extension e;
    if (track.size() > 0 && gpx.size() > 0)
        e.junction = roadbook::distance(track.at(track.size() - 1), gpx.at(0));
    return e;
}
