/*
 * Connects Qt's converters to expat for encodings that expat does not read itself. An encoding is
 * either described to expat as a table of 256 characters or, where that cannot be done, its text
 * is turned into UTF-8 beforehand.
 */
#include "gpx/encodings.h"

#include <QStringEncoder>

#include <algorithm>

namespace gpx {

namespace {

// Bytes decoded at a time where a text is decoded before expat reads it.
constexpr qsizetype kDecodePiece = qsizetype{1} << 20;

} // namespace

ByteTable byteTable(const char *name, int (&map)[256])
{
    QStringDecoder decoder(name);
    if (!decoder.isValid())
        return ByteTable::NoEncoding;
    for (int b = 0; b < 256; ++b) {
        // Each byte is judged alone, so nothing may carry over from the byte before.
        decoder.resetState();
        const char byte = static_cast<char>(b);
        const QString c = decoder(QByteArrayView(&byte, 1));
        // A return here leaves map partly filled, so it is usable only with Filled.
        if (c.size() != 1 || c[0].isSurrogate() || (b < 0x80 && c[0].unicode() != b))
            return ByteTable::Decode;
        map[b] = decoder.hasError() ? -1 : c[0].unicode();
    }
    return ByteTable::Filled;
}

std::optional<std::string> decoded(QByteArrayView bytes, QStringDecoder decoder)
{
    QStringEncoder utf8(QStringConverter::Utf8);
    std::string text;
    // Both converters keep their state between pieces, so a character cut at a piece's end is
    // completed by the next.
    for (qsizetype from = 0; from < bytes.size(); from += kDecodePiece) {
        const QByteArray piece =
            utf8(decoder(bytes.sliced(from, std::min(kDecodePiece, bytes.size() - from))));
        text.append(piece.constData(), static_cast<std::size_t>(piece.size()));
    }
    if (decoder.hasError() || utf8.hasError())
        return std::nullopt;
    return text;
}

std::optional<QStringConverter::Encoding> utf32(QByteArrayView bytes)
{
    const std::optional<QStringConverter::Encoding> shown =
        bytes.size() >= 4 ? QStringConverter::encodingForData(bytes, u'<') : std::nullopt;
    if (shown == QStringConverter::Utf32 || shown == QStringConverter::Utf32LE ||
        shown == QStringConverter::Utf32BE)
        return shown;
    return std::nullopt;
}

} // namespace gpx
