// The writer: the result-file layout, and one-line text for diagnostics.
//
// - The layout is two-space indentation, members in order, non-ASCII characters written as
//   themselves, and no line end after the last line.
// - Only valid UTF-8 is written: a value holding the three-byte form of an unpaired surrogate
//   is refused whole, before anything is written. One-line text shows it as its \u escape.
// - Elements kept as their text (kept.h) are written by copying their tokens in this layout,
//   or copied whole when they already stand in it at the depth they are written at.
// - The text is made in a buffer filled through a raw pointer and handed to a sink in pieces,
//   so that a large document is never held twice in memory.
#pragma once

#include "json/value.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace json {

// The result-file layout: two-space indentation, members in order, non-ASCII characters
// written as themselves, `newline` between lines and none at the end. Gives none when the
// value holds a string that is not valid UTF-8 (an unpaired surrogate).
std::optional<std::string> write(const Value &value, std::string_view newline = "\n");

// The same layout, handed to `sink` in pieces as it is made, so that a large document is
// never held twice in memory. Nothing reaches the sink when the value cannot be encoded;
// gives false then, or when the sink gives false.
using Sink = std::function<bool(std::string_view)>;
bool write(const Value &value, std::string_view newline, const Sink &sink);

// Whether every string and key of the value is valid UTF-8 (holds no unpaired surrogate).
bool encodable(const Value &value) noexcept;

// One line, with ", " and ": " between items, for diagnostics: {"lat": 45.5, "lon": 9.25}.
// Never fails: an unpaired surrogate is shown as its \u escape.
std::string writeCompact(const Value &value);

} // namespace json
