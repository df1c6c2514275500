// Helpers shared by the tests of every layer and the benchmark, on Qt Core and the JSON layer
// alone: capturing standard output, fixtures, files and their folders, small GPX and roadbook
// texts. What drives the window is in window.h.
#pragma once

#include "json/json.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <iostream>
#include <sstream>

// Runs `action` and gives what it wrote to std::cout.
inline std::string stdoutDuring(const std::function<void()> &action)
{
    std::ostringstream captured;
    std::streambuf *old = std::cout.rdbuf(captured.rdbuf());
    action();
    std::cout.rdbuf(old);
    return captured.str();
}

// A JSON text that the test knows to be valid.
inline json::Value parsed(std::string_view text)
{
    std::optional<json::Value> v = json::parse(text);
    if (!v)
        qFatal("test text does not parse: %s", std::string(text).c_str());
    return *v;
}

inline json::Value parsed(const char *text)
{
    return parsed(std::string_view(text));
}

inline json::Value parsed(const QByteArray &text)
{
    return parsed(std::string_view(text.constData(), static_cast<std::size_t>(text.size())));
}

inline QByteArray readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

inline bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

inline QString fixture(const QString &name)
{
    return QStringLiteral(SENTROVA_TEST_DATA "/") + name;
}

// A roadbook and a GPX file in a fresh directory; "<missing>" leaves a file out.
struct Inputs {
    QTemporaryDir dir;
    QString roadbook = dir.filePath("rally.json");
    QString gpx = dir.filePath("traccia.gpx");

    bool write(const QByteArray &roadbookText, const QByteArray &gpxText)
    {
        return (roadbookText == "<missing>" || writeFile(roadbook, roadbookText)) &&
               (gpxText == "<missing>" || writeFile(gpx, gpxText));
    }
};

// Entries of a directory, for checking that nothing stray was left behind.
inline QStringList entries(const QString &dir)
{
    return QDir(dir).entryList(
        QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
}

// A GPX 1.1 file whose track holds the given points, each "lat lon" (attribute texts).
inline QByteArray gpx11(const QStringList &points)
{
    QByteArray out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                     "<gpx version=\"1.1\" xmlns=\"http://www.topografix.com/GPX/1/1\">"
                     "<trk><trkseg>\n";
    for (const QString &p : points) {
        const QStringList ll = p.split(' ');
        out += "<trkpt lat=\"" + ll.value(0).toUtf8() + "\" lon=\"" + ll.value(1).toUtf8() +
               "\"><ele>10</ele></trkpt>\n";
    }
    return out + "</trkseg></trk></gpx>\n";
}

// A roadbook of `points` track points {"lat": i, "lon": -i} and the given notes text.
inline QByteArray roadbookJson(const QByteArray &notes, int points = 10)
{
    QByteArray track = "[";
    for (int i = 0; i < points; ++i)
        track += (i ? ", " : "") + QByteArray("{\"lat\": ") + QByteArray::number(i) +
                 ".5, \"lon\": -" + QByteArray::number(i) + ".25}";
    return "{\"name\": \"prova\", \"track\": " + track + "], \"notes\": " + notes + "}";
}
