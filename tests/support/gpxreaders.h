// What the fast scanner in front of expat and expat alone disagree on for a text.
#pragma once

#include "gpx/selection.h"
#include "text/processor.h"

#include <QStringList>

#include <cstring>

// The points of two selections are the same doubles, bit for bit (so -0 is not 0).
inline bool samePoints(const gpx::Selection &a, const gpx::Selection &b)
{
    return a.points.size() == b.points.size() &&
           (a.points.empty() || std::memcmp(a.points.data(), b.points.data(),
                                            a.points.size() * sizeof(gpx::Point)) == 0);
}

// The facts of a refusal, for a failure's message.
inline QString refusalFacts(const gpx::Refusal &r)
{
    return QStringLiteral("kind %1, XML error %2, line %3, column %4, byte %5%6%7")
        .arg(static_cast<int>(r.kind))
        .arg(static_cast<int>(r.xmlError))
        .arg(r.line)
        .arg(r.column)
        .arg(r.byte)
        .arg(r.elementSeen ? QStringLiteral(", after an element") : QString(),
             r.name.empty() ? QString() : ", name " + QString::fromStdString(r.name));
}

// Whether two selections are the same in every fact.
inline bool sameSelection(const gpx::Selection &a, const gpx::Selection &b)
{
    return a.wellFormed == b.wellFormed && a.refusal == b.refusal && a.elements == b.elements &&
           a.unreadableCoordinates == b.unreadableCoordinates && samePoints(a, b) &&
           (!a.wellFormed || a.counts == b.counts);
}

// The verdict, the facts of a refusal and their words, the track points selected and their
// coordinates, and, when the text is well-formed, the counts by kind; "" when nothing. Each
// reader must also give the same whatever the size of the pieces the text comes in: a token,
// a line end or a character cut by the end of a piece changes nothing.
inline QString readersPartOnPath(QByteArrayView text)
{
    const gpx::Selection fast = gpx::select(text, gpx::Reader::Fast);
    const gpx::Selection full = gpx::select(text, gpx::Reader::Full);
    QStringList parts;
    if (fast.wellFormed != full.wellFormed || !(fast.refusal == full.refusal))
        parts << "verdict: " + refusalFacts(fast.refusal) + " | " + refusalFacts(full.refusal);
    if (fast.elements != full.elements)
        parts << QStringLiteral("elements: %1 | %2").arg(fast.elements).arg(full.elements);
    if (fast.unreadableCoordinates != full.unreadableCoordinates)
        parts << QStringLiteral("unreadable coordinates");
    if (!samePoints(fast, full))
        parts << QStringLiteral("points");
    if (fast.wellFormed && !(fast.counts == full.counts))
        parts << QStringLiteral("counts");
    for (const std::size_t piece : {std::size_t(1), std::size_t(7), std::size_t(4096)}) {
        // Expat reads again a token it was given in part each time it is given more, so
        // tiny pieces are for small texts.
        if (static_cast<std::size_t>(text.size()) > 512 * piece)
            continue;
        if (!sameSelection(gpx::select(text, gpx::Reader::Fast, piece), fast))
            parts << QStringLiteral("fast reader in pieces of %1").arg(piece);
        if (!sameSelection(gpx::select(text, gpx::Reader::Full, piece), full))
            parts << QStringLiteral("full reader in pieces of %1").arg(piece);
    }
    return parts.join(QStringLiteral("; "));
}

// The same on every way the scanner has of finding where its runs stop, each named.
inline QString readersPart(QByteArrayView text)
{
    using text::BlockPath;
    const BlockPath inUse = text::blockPath();
    QStringList parts;
    for (const auto &[path, name] :
         {std::pair{BlockPath::Scalar, "scalar"}, std::pair{BlockPath::Sse2, "SSE2"},
          std::pair{BlockPath::Avx2, "AVX2"}}) {
        if (!text::blockPathAvailable(path))
            continue;
        text::blockPath() = path;
        const QString part = readersPartOnPath(text);
        if (!part.isEmpty())
            parts << QString::fromLatin1(name) + ": " + part;
    }
    text::blockPath() = inUse;
    return parts.join(QStringLiteral("; "));
}
