// The reader: strict JSON (RFC 8259) into values, with NaN and Infinity as bare words.
//
// - Strict: UTF-8 only (well formed, no byte-order mark), nothing but white space around the
//   document, and no trailing commas or comments. Errors give their kind and the byte offset
//   at which they were found, so that callers can point at the line and column.
// - The \u escape of an unpaired surrogate is accepted and kept (as its three-byte form);
//   such a string cannot be written as UTF-8, so the writer refuses the whole document rather
//   than write something that is not UTF-8.
// - Text can be kept (parseKeepingText, kept.h). Roadbooks carry millions of track points,
//   and reading each into values and formatting every number again would cost most of the
//   time and twice the memory. An array element whose tokens say exactly what reading them
//   would stays a slice of the text, in whatever layout it was written: the writer copies
//   its tokens in its own layout, or the whole slice when it is already in that layout.
//   Each element is checked once, and a check costs time in proportion to the text.
// - The reader is recursive with a fixed depth limit (kMaxDepth), so no input can overflow
//   the stack.
#pragma once

#include "json/value.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace json {

// Why and where reading stopped: the kind of the first error and the byte offset in the text
// at which the reader found it.
struct ParseError {
    enum class Code : std::uint8_t {
        None,
        EndOfInput,
        InvalidLiteral,
        InvalidValue,
        DigitExpected,
        ControlCharacter,
        InvalidUtf8,
        InvalidEscape,
        InvalidUnicodeEscape,
        UnterminatedString,
        ExpectedCommaOrBracket,
        ExpectedCommaOrBrace,
        ExpectedColon,
        ExpectedName,
        TooDeep,
        TooLarge,
        TrailingText,
    };
    Code code = Code::None;
    std::size_t offset = 0;
};

// Reads one JSON document (UTF-8, no byte-order mark, nothing but white space around it).
// On failure gives none and, when asked, where and why it failed.
std::optional<Value> parse(std::string_view text, ParseError *error = nullptr);

// The same, keeping the text: array elements that hold containers stay as their text when
// they can (kept.h). What the writer makes of the value is the same byte for byte. The text
// is not copied: `owner` keeps it alive for as long as an element kept as text needs it, so
// the caller that holds `owner` too can still point at an error in it.
std::optional<Value> parseKeepingText(std::string_view text, std::shared_ptr<const void> owner,
                                      ParseError *error = nullptr);
// The same on a text that the value then owns.
std::optional<Value> parseKeepingText(std::string text, ParseError *error = nullptr);

// A text whose bytes are had as they are asked for and may be let go once used, such as a
// large file read a block at a time: its bytes have their places from the start on, but only
// those made present since they were last let go are its own.
class LiveText
{
public:
    virtual ~LiveText() = default;
    // Makes the bytes [from, to) of the text present; false when they could not be had as
    // they were (the text changed), and then they are whatever was had.
    virtual bool ensure(std::size_t from, std::size_t to) noexcept = 0;
    // The bytes [from, to) are not needed for now.
    virtual void release(std::size_t from, std::size_t to) noexcept = 0;
};

// The same as parseKeepingText, on `text`, whose bytes `live` makes present as the reader
// comes to them and lets go of behind it, so that a text of any size costs the memory of a
// window of it and of what is read into values; elements kept as their text are made present
// again when they are read or written. What is read, and any error and its place, is what
// parseKeepingText gives on the whole text. Gives none also when `live` could not have a
// byte as it was; the caller, which knows why, says so. `window`: how far ahead of the reader
// the bytes are made present (at least 16 KiB; tests take small ones).
inline constexpr std::size_t kLiveWindow = std::size_t{8} << 20;
std::optional<Value> parseLive(std::string_view text, std::shared_ptr<LiveText> live,
                               ParseError *error = nullptr, std::size_t window = kLiveWindow);

} // namespace json
