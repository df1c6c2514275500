// The measures the details give: where a track point lies, distances between points and the
// lengths of paths on the sphere, and the thresholds of the warnings.
#include "app/parole.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace parole {

namespace {

// A coordinate as a double: integers of any size count, booleans and the rest do not.
std::optional<double> comeDouble(const json::Value *v)
{
    if (!v || !v->isNumber())
        return std::nullopt;
    return v->asDouble();
}

// A place on the sphere; a number too large for a double reads as infinity: no place either.
std::optional<std::pair<double, double>> coordinate(std::optional<double> lat,
                                                    std::optional<double> lon)
{
    if (!lat || !lon || !std::isfinite(*lat) || !std::isfinite(*lon))
        return std::nullopt;
    return std::pair{*lat, *lon};
}

std::optional<std::pair<double, double>> latLon(const json::Value &punto)
{
    return coordinate(comeDouble(punto.find("lat")), comeDouble(punto.find("lon")));
}

constexpr double kRadianti = std::numbers::pi / 180.0;

// A point of a path, with the cosine of its latitude, which the distances to the points on
// either side of it both take.
struct PuntoConCoseno {
    std::pair<double, double> latLon;
    double cosLat;
};

PuntoConCoseno conCoseno(std::pair<double, double> p)
{
    return {p, std::cos(p.first * kRadianti)};
}

// Haversine distance in metres between two finite (lat, lon) pairs in degrees.
double distanzaTra(const PuntoConCoseno &p, const PuntoConCoseno &q)
{
    constexpr double kRaggioTerra = 6371000.0;
    const double sinMezzoDfi = std::sin((q.latLon.first - p.latLon.first) * kRadianti / 2);
    const double sinMezzoDlambda = std::sin((q.latLon.second - p.latLon.second) * kRadianti / 2);
    const double h =
        sinMezzoDfi * sinMezzoDfi + p.cosLat * q.cosLat * sinMezzoDlambda * sinMezzoDlambda;
    return 2 * kRaggioTerra * std::asin(std::min(1.0, std::sqrt(h)));
}

} // namespace

std::optional<double> distanza(const json::Value &a, const json::Value &b)
{
    const auto p = latLon(a);
    const auto q = latLon(b);
    if (!p || !q)
        return std::nullopt;
    return distanzaTra(conCoseno(*p), conCoseno(*q));
}

std::optional<std::pair<double, double>> coordinateDelPunto(const json::Value &punti, std::size_t i)
{
    return coordinate(punti.numberAt(i, "lat"), punti.numberAt(i, "lon"));
}

std::optional<double> lunghezza(const json::Value &punti, std::size_t primo, std::size_t ultimo)
{
    std::optional<PuntoConCoseno> precedente;
    double somma = 0;
    for (std::size_t i = primo; i <= ultimo && i < punti.size(); ++i) {
        const std::optional<std::pair<double, double>> punto = coordinateDelPunto(punti, i);
        if (!punto)
            return std::nullopt;
        const PuntoConCoseno questo = conCoseno(*punto);
        if (precedente)
            somma += distanzaTra(*precedente, questo);
        precedente = questo;
    }
    return somma;
}

bool sembraAlContrario(double dritto, double rovescio)
{
    return dritto > 100 && rovescio < dritto / 4;
}

bool oltreCinquantaMetri(double metri)
{
    return std::round(metri) > 50;
}

} // namespace parole
