// The reader: strict JSON (RFC 8259) into values, with NaN and Infinity as bare words.
//
// - Strict: UTF-8 only (well formed, no byte-order mark), nothing but white space around the
//   document, and no trailing commas or comments. Errors give their kind and the byte offset
//   at which they were found, so that callers can point at the line and column.
// - The \u escape of an unpaired surrogate is accepted and kept (as its three-byte form);
//   such a string cannot be written as UTF-8, so the writer refuses the whole document rather
//   than write something that is not UTF-8.
// - Text in the result layout is kept as it is (parseKeepingText). A roadbook written by this
//   program, or by any writer of the same layout, already has its millions of track points in
//   the form they will be written in. The reader checks each element of an array, and one that
//   stands exactly as the writer would write it stays a slice of the text, which the writer
//   copies. Reading it into values and formatting every number again would cost most of the
//   time and twice the memory. The check is strict and errs towards "not the same": a double
//   counts only with at most 15 significant digits in plain notation, since only then does
//   its text have to be the shortest form that reads back to it.
// - The reader is recursive with a fixed depth limit (kMaxDepth), so no input can overflow
//   the stack.
#pragma once

#include "value.h"

#include <cstddef>
#include <cstdint>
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

// The same, keeping the text: array elements that already stand in the writer's layout stay
// as their text, which the writer copies as it is. For large files, whose millions of track
// points then cost neither a value each nor a number conversion each way.
std::optional<Value> parseKeepingText(std::string text, ParseError *error = nullptr);

} // namespace json
