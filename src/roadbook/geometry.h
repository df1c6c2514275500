// Distances on the ground between track points: the one sphere, the one haversine, and the
// lengths of paths along a track, for the operations' facts, the details and the sketch.
//
// A point is measurable when it is an object with numeric (not boolean), finite `lat` and
// `lon` in degrees; a number too large for a double reads as infinity and is not.
#pragma once

#include "json/json.h"

#include <cstddef>
#include <optional>

namespace roadbook {

// The radius of the sphere every distance is measured on, in metres.
inline constexpr double kEarthRadius = 6371000.0;

struct LatLon {
    double lat = 0;
    double lon = 0;
};

// The place of a point, looked up by member.
std::optional<LatLon> placeOf(const json::Value &point);
// The place of points[i], looked into as numberAt does, without reading a kept point into
// values.
std::optional<LatLon> placeAt(const json::Value &points, std::size_t i);

// Great-circle distance in metres between two places.
double distance(LatLon a, LatLon b);
// The same between two points; none when either is not measurable.
std::optional<double> distance(const json::Value &a, const json::Value &b);
// The length of the path through points[first] to points[last], both included: the sum of
// the distances between consecutive points; none when a point of it is not measurable. Each
// point is read once.
std::optional<double> pathLength(const json::Value &points, std::size_t first, std::size_t last);

// Whether a junction between the road and a GPX track is far enough to warn about: more than
// 50 m once rounded to whole metres, so that "50 m" never warns and "51 m" always does.
inline constexpr double kFarJunction = 50;
bool isFarJunction(double metres);
// Whether a GPX track seems to run the wrong way: its junctions with the road measure
// `straight` in all, over 100 m, and would measure less than a quarter of that were it run
// the other way round (`reversed`).
bool seemsReversed(double straight, double reversed);

} // namespace roadbook
