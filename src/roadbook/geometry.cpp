/*
 * Turns track points into places and places into metres. A point is read by member or by index,
 * both readings pass the same check for finite numbers, and every distance ends in the one
 * haversine. A point without a place makes the whole measure none, so a sum never silently skips a
 * gap. The two tests at the end judge metres alone.
 */
#include "roadbook/geometry.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace roadbook {

namespace {

constexpr double kRadians = std::numbers::pi / 180.0;

// A coordinate as a double: integers of any size count, booleans and the rest do not.
std::optional<double> asCoordinate(const json::Value *v)
{
    if (!v || !v->isNumber())
        return std::nullopt;
    return v->asDouble();
}

std::optional<LatLon> place(std::optional<double> lat, std::optional<double> lon)
{
    if (!lat || !lon || !std::isfinite(*lat) || !std::isfinite(*lon))
        return std::nullopt;
    return LatLon{*lat, *lon};
}

// A place with the cosine of its latitude, which the distances to the points on either side
// of it along a path both take.
struct WithCosine {
    LatLon at;
    double cosLat;
};

WithCosine withCosine(LatLon p)
{
    return {p, std::cos(p.lat * kRadians)};
}

double haversine(const WithCosine &p, const WithCosine &q)
{
    const double sinHalfDLat = std::sin((q.at.lat - p.at.lat) * kRadians / 2);
    // Longitudes need no wrapping at 180 degrees: from 179.9 to -179.9 the half difference is
    // -179.9 degrees, whose squared sine is that of 0.1.
    const double sinHalfDLon = std::sin((q.at.lon - p.at.lon) * kRadians / 2);
    const double h = sinHalfDLat * sinHalfDLat + p.cosLat * q.cosLat * sinHalfDLon * sinHalfDLon;
    // Rounding can lift the root just above 1 for nearly opposite points, where asin would give
    // NaN.
    return 2 * kEarthRadius * std::asin(std::min(1.0, std::sqrt(h)));
}

} // namespace

std::optional<LatLon> placeOf(const json::Value &point)
{
    return place(asCoordinate(point.find("lat")), asCoordinate(point.find("lon")));
}

std::optional<LatLon> placeAt(const json::Value &points, std::size_t i)
{
    return place(points.numberAt(i, "lat"), points.numberAt(i, "lon"));
}

double distance(LatLon a, LatLon b)
{
    return haversine(withCosine(a), withCosine(b));
}

std::optional<double> distance(const json::Value &a, const json::Value &b)
{
    const std::optional<LatLon> p = placeOf(a);
    const std::optional<LatLon> q = placeOf(b);
    if (!p || !q)
        return std::nullopt;
    return distance(*p, *q);
}

std::optional<double> pathLength(const json::Value &points, std::size_t first, std::size_t last)
{
    // Empty until the first point is read, so a path of one point, or with first beyond last,
    // measures 0 rather than none.
    std::optional<WithCosine> previous;
    double sum = 0;
    for (std::size_t i = first; i <= last && i < points.size(); ++i) {
        const std::optional<LatLon> p = placeAt(points, i);
        if (!p)
            return std::nullopt;
        const WithCosine here = withCosine(*p);
        if (previous)
            sum += haversine(*previous, here);
        previous = here;
    }
    return sum;
}

bool isFarJunction(double metres)
{
    // 50.4 rounds to 50 and is not far; 50.5 rounds to 51 and is.
    return std::round(metres) > kFarJunction;
}

bool seemsReversed(double straight, double reversed)
{
    // With 400 m straight, 99 m reversed is enough and 100 m is not.
    return straight > 100 && reversed < straight / 4;
}

} // namespace roadbook
