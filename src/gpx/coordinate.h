// The coordinate grammar of GPX files: how a `lat` or `lon` attribute must be spelt.
#pragma once

#include <optional>
#include <string_view>

namespace gpx {

// Reads a decimal floating number as GPX coordinates are written: optional sign, digits with
// an optional "." (at least one digit), optional exponent; ASCII white space around it is
// allowed. Locale-independent; values beyond the double range give an infinity or zero.
std::optional<double> parseCoordinate(std::string_view text);

} // namespace gpx
