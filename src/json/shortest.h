// The writer's shortest form of a kept number written with more digits than it needs, as
// coordinates of 16 or 17 significant digits are, found from the number's own digits: by
// rounding them, or by placing them and their shorter neighbours exactly against the bounds of
// the decimals that read as its double. Neither formats the double again; when unsure, each
// gives none and the writer formats it.
#pragma once

#include "json/tokens.h"

#include <cstddef>

namespace json::detail {

// The most digits, whole part and fraction, of a decimal that roundedForm() rounds.
inline constexpr std::size_t kLongestRounded = 64;

// Coordinates written with 17 significant digits are mostly a shorter decimal: the writer's
// shortest form of `d`, read from the number `n` with more than 15 significant digits, found
// without formatting `d` again. When `n` rounded to 15 digits reads back as `d`, that form is
// the shortest (any decimal of at most 15 digits is the only one of its length that reads as
// its double), and it is written at `out` (room for kLongestRounded + 3 bytes); its end is
// given. Else none: the shortest form has more digits, or it is not in plain notation.
char *roundedForm(const NumberParts &n, double d, char *out) noexcept;

// The writer's form of `d`, read from the number `n` of 16 or 17 significant digits in plain
// notation, found without formatting `d`: the decimals of fewer digits next to the text, and
// the text itself, are placed exactly against the midpoints between `d` and its neighbouring
// doubles (the bounds of the decimals that read as `d`). The shortest form is the only
// decimal of fewest digits inside those bounds, or the text when no shorter one is inside and
// the text is the nearest decimal of its length to `d`. Written at `out` (room for 24 bytes);
// its end is given. None when unsure: two shorter decimals inside, a tie, a power of two, or
// numbers beyond the exact arithmetic; then the caller takes the slower way.
char *shortestForm(const NumberParts &n, double d, char *out) noexcept;

} // namespace json::detail
