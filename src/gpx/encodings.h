// Encodings that expat does not read itself, through the toolkit's converters.
#pragma once

#include <QByteArrayView>
#include <QStringDecoder>

#include <optional>
#include <string>

namespace gpx {

// How expat can read an encoding it does not know.
enum class ByteTable {
    Filled,     // one byte per character, ASCII where ASCII stands: `map` says which
    Decode,     // the converter knows it, but not as such a table: decode the text first
    NoEncoding, // no converter knows the name
};
// Fills `map` as expat's XML_Encoding wants it: each byte's character, -1 where none.
ByteTable byteTable(const char *name, int (&map)[256]);

// The text of `bytes` in UTF-8, decoded by `decoder`; none when the bytes are not valid in
// its encoding, or hold what UTF-8 cannot (a lone surrogate).
std::optional<std::string> decoded(QByteArrayView bytes, QStringDecoder decoder);

// Whether the bytes begin as UTF-32 XML (expat reads no UTF-32): the encoding to decode them
// from, none when they do not.
std::optional<QStringConverter::Encoding> utf32(QByteArrayView bytes);

} // namespace gpx
