// Kept text: array elements that the reader leaves as slices of the text and the writer
// writes from their tokens. The reader and the writer share these rules.
//
// - An element may be kept when its tokens say exactly what reading them would: no member
//   name twice, no escaped name (a repeat could hide behind an escape), no unpaired surrogate.
//   White space does not matter: the writer copies the tokens in its own layout.
// - Most tokens are copied as they stand. A number not in the form the writer gives it (a
//   double with more digits than its shortest form, an exponent, -0) and a string with
//   escapes are read and written as values are, so kept text writes exactly what reading
//   the element into values and writing them would.
// - An element that stands exactly as the writer writes it at the depth it was read at is
//   copied whole when written at that depth with "\n" line ends.
// - The depth packed beside a kept element's length says how to write it: the depth at which
//   it stands exactly as the writer writes it; or a mark. kReindentedLines: its white space
//   is the writer's but for indentation and line ends, so it is copied line by line with the
//   writer's. kPlainTokens: its tokens are all copied as they stand, in the writer's layout.
//   kRelaidTokens: some tokens must be written anew.
#pragma once

#include "json/heap.h"
#include "json/numbers.h"
#include "json/tokens.h"

#include <memory>
#include <optional>
#include <string_view>

namespace json {

struct Parser;

namespace detail {

inline constexpr int kRelaidTokens = 0;
inline constexpr int kFirstMark = kRawDepthLimit - 1; // depths from here on are marks
inline constexpr int kReindentedLines = kFirstMark;
inline constexpr int kPlainTokens = kRawDepthLimit;

// Whether an element kept with `rawDepth` is copied whole when written at `depth`.
constexpr bool copiedWhole(int rawDepth, int depth) noexcept
{
    return rawDepth == depth && rawDepth != kRelaidTokens && rawDepth < kFirstMark;
}

// Whether the writer gives back exactly the text whole.fraction (the digits of a JSON number
// without exponent, less its sign) for the double it reads as (see writtenAsIs).
inline bool canonicalDouble(std::string_view whole, std::string_view fraction) noexcept
{
    if (fraction.empty())
        return false;
    if (whole == "0") {
        const std::size_t zeros = fraction.find_first_not_of('0');
        if (zeros == std::string_view::npos)
            return fraction == "0"; // 0.0 and -0.0
        return zeros <= 3 && fraction.back() != '0' && fraction.size() - zeros <= 15;
    }
    if (whole.size() > 16)
        return false;
    if (fraction == "0")
        return whole.find_last_not_of('0') + 1 <= 15;
    return fraction.back() != '0' && whole.size() + fraction.size() <= 15;
}

// Whether the writer writes the number back exactly as it was read: an integer but -0
// (written 0), or a double of at most 15 significant digits in plain notation, without
// trailing zeros (but in "X.0"), from 0.0001 to below 1e16. Any decimal of at most 15
// significant digits in the normal range is the only one of its length that reads as its
// double, so the shortest round-trip form has the same digits.
inline bool writtenAsIs(const NumberParts &n) noexcept
{
    if (n.exponent)
        return false;
    if (!n.point)
        return n.text != "-0";
    return canonicalDouble(n.whole, n.fraction);
}

// The value of an element kept as text, read from its text (which the reader has accepted).
Value readKept(std::string_view text);

// The number member `key` of the object kept as `text`, as asDouble gives it; none when the
// text is no object or its member is missing or no number. Kept text is well formed and its
// member names have no escapes, so the members are found by walking its tokens, without
// reading the element into values.
std::optional<double> keptMemberNumber(std::string_view text, std::string_view key);

// Reads string tokens with escapes, as the reader reads them; one reader serves many.
class EscapedStrings
{
public:
    EscapedStrings();
    EscapedStrings(const EscapedStrings &) = delete;
    EscapedStrings &operator=(const EscapedStrings &) = delete;
    ~EscapedStrings();

    // The string of a token (quotes included) that the reader has accepted.
    KeyRef read(std::string_view token);

private:
    std::unique_ptr<Parser> parser_;
};

} // namespace detail
} // namespace json
