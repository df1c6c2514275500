// The sample files of examples/ go through the window as a new user would take them: both
// operations succeed, and what comes out follows from the inputs.
#include "app/finestra.h"
#include "support/window.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QRegularExpression>
#include <QStackedLayout>

#include <cmath>

namespace {

struct Point {
    double lat;
    double lon;
};

Point pointOf(const QJsonValue &v)
{
    return {v[QStringLiteral("lat")].toDouble(), v[QStringLiteral("lon")].toDouble()};
}

// Metres between two points close to each other (flat-earth approximation, fine below
// a few kilometres).
double metres(Point a, Point b)
{
    constexpr double kRadius = 6371000.0;
    constexpr double kRad = 3.14159265358979323846 / 180.0;
    const double x = (b.lon - a.lon) * kRad * std::cos((a.lat + b.lat) / 2 * kRad);
    const double y = (b.lat - a.lat) * kRad;
    return kRadius * std::hypot(x, y);
}

// The track points of a GPX text, read by a pattern of its own rather than by the program.
QList<Point> gpxPoints(const QByteArray &text)
{
    static const QRegularExpression trkpt(
        QStringLiteral(R"re(<trkpt lat="([-0-9.]+)" lon="([-0-9.]+)")re"));
    QList<Point> points;
    for (const QRegularExpressionMatch &m : trkpt.globalMatch(QString::fromUtf8(text)))
        points.append({m.captured(1).toDouble(), m.captured(2).toDouble()});
    return points;
}

QJsonObject jsonOf(const QString &path)
{
    return QJsonDocument::fromJson(readFile(path)).object();
}

QJsonObject noteNumbered(const QJsonArray &notes, int num)
{
    for (const QJsonValue &n : notes) {
        if (n[QStringLiteral("num")].toInt() == num)
            return n.toObject();
    }
    return {};
}

} // namespace

class tst_Examples : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void deviation();
    void extension();

private:
    // Copies of the samples: the result is written beside the roadbook.
    QTemporaryDir dir;
    QString roadbook;
    QJsonObject input;

    // Opens the page through the home button, fills its fields and presses PROCEDI.
    QList<Box> run(const QString &homeButton, const QStringList &texts);
};

void tst_Examples::initTestCase()
{
    for (const char *name : {"tappa3.json", "deviazione.gpx", "prolungamento.gpx"})
        QVERIFY(QFile::copy(QStringLiteral(SENTROVA_EXAMPLES "/") + name, dir.filePath(name)));
    roadbook = dir.filePath("tappa3.json");
    input = jsonOf(roadbook);
    QVERIFY(input[QStringLiteral("track")].toArray().size() >= 200);
    QVERIFY(input[QStringLiteral("notes")].toArray().size() >= 6);
}

QList<Box> tst_Examples::run(const QString &homeButton, const QStringList &texts)
{
    MainWindow w;
    w.show();
    if (homeButton == "DEVIAZIONE")
        fillDeviation(w, texts.value(0), texts.value(1), texts.value(2), texts.value(3));
    else
        fillExtension(w, texts.value(0), texts.value(1));
    return clickProcedi(w.stack->currentWidget()).boxes;
}

// Notes 4 to 6 with the detour: note 5 goes, note 6 moves to the detour's end, the road
// after it shifts by the change in length; the detour joins the road within a few metres.
void tst_Examples::deviation()
{
    const QString gpx = dir.filePath("deviazione.gpx");
    const QList<Box> boxes = run("DEVIAZIONE", {roadbook, gpx, "4", "6"});
    const QString output = dir.filePath("DEV_tappa3.json");
    QCOMPARE(boxes.size(), 1);
    QCOMPARE(boxes[0].title, QStringLiteral("OK"));
    QVERIFY(boxes[0].text.contains(output));

    const QList<Point> detour = gpxPoints(readFile(gpx));
    QVERIFY(detour.size() >= 20);
    const QJsonArray track = input["track"].toArray();
    const QJsonArray notes = input["notes"].toArray();
    const int from = noteNumbered(notes, 4)["idx"].toInt();
    const int to = noteNumbered(notes, 6)["idx"].toInt();
    QVERIFY(from > 0 && to > from);
    QVERIFY(metres(detour.first(), pointOf(track[from])) < 10);
    QVERIFY(metres(detour.last(), pointOf(track[to])) < 10);

    const QJsonObject result = jsonOf(output);
    const QJsonArray newTrack = result["track"].toArray();
    const int delta = int(detour.size()) - (to - from + 1);
    QCOMPARE(newTrack.size(), track.size() + delta);
    QCOMPARE(newTrack[from - 1], track[from - 1]);
    QCOMPARE(pointOf(newTrack[from]).lat, detour.first().lat);
    QCOMPARE(pointOf(newTrack[from + detour.size() - 1]).lon, detour.last().lon);
    QCOMPARE(newTrack.last(), track.last());

    // Each moved note's distance from the start, along the saved track against the input's:
    // note 4 at the detour's start, note 6 at its end, notes 7 to 12 a step further, and the
    // box says so.
    auto along = [](const QJsonArray &t, int idx) {
        double m = 0;
        for (int i = 0; i < idx; ++i)
            m += metres(pointOf(t[i]), pointOf(t[i + 1]));
        return m;
    };
    const int seventh = noteNumbered(notes, 7)["idx"].toInt();
    const long final =
        std::lround(along(track, to) - along(newTrack, from + int(detour.size()) - 1));
    const long after = std::lround(along(track, seventh) - along(newTrack, seventh + delta));
    QVERIFY(final > 100 && final < 999 && after > 100 && after < 999);
    // Note 4 keeps its idx, now the detour's first point a few metres from its old one.
    const long start = std::lround(along(newTrack, from) - along(track, from));
    QVERIFY(start > 0 && start < 10);
    const QString moved =
        QStringLiteral("La nota 4 ora dista %1 m in più dall'inizio della track; ").arg(start) +
        (final == after ? QStringLiteral("le note da 6 a 12, %1 m in meno.").arg(after)
                        : QStringLiteral("la nota 6, %1 m in meno; le note da 7 a 12, %2 m in "
                                         "meno.")
                              .arg(final)
                              .arg(after));
    QVERIFY2(boxes[0].informative.contains(moved), qPrintable(boxes[0].informative));
    const long shorter = std::lround(along(track, track.size() - 1) -
                                     along(newTrack, static_cast<int>(newTrack.size()) - 1));
    QVERIFY2(
        boxes[0].informative.contains(QStringLiteral("la track si accorcia di %1 m.").arg(shorter)),
        qPrintable(boxes[0].informative));
    const QJsonArray newNotes = result["notes"].toArray();
    QCOMPARE(newNotes.size(), notes.size() - 1);
    QVERIFY(noteNumbered(newNotes, 5).isEmpty());
    for (const QJsonValue &n : notes) {
        const int num = n["num"].toInt();
        if (num == 5)
            continue;
        QJsonObject expected = n.toObject();
        if (num == 6)
            expected["idx"] = from + int(detour.size()) - 1;
        else if (num > 6)
            expected["idx"] = n["idx"].toInt() + delta;
        QCOMPARE(noteNumbered(newNotes, num), expected);
    }
    for (const QString &key : input.keys()) {
        if (key != "track" && key != "notes")
            QCOMPARE(result[key], input[key]);
    }
}

// The transfer after the stage: its points but the first follow the road, and a new note
// after the last one stands at its end.
void tst_Examples::extension()
{
    const QString gpx = dir.filePath("prolungamento.gpx");
    const QList<Box> boxes = run("PROLUNGAMENTO", {roadbook, gpx});
    const QString output = dir.filePath("PRL_tappa3.json");
    QCOMPARE(boxes.size(), 1);
    QCOMPARE(boxes[0].title, QStringLiteral("OK"));
    QVERIFY(boxes[0].text.contains(output));

    const QList<Point> more = gpxPoints(readFile(gpx));
    QVERIFY(more.size() >= 20);
    const QJsonArray track = input["track"].toArray();
    const QJsonArray notes = input["notes"].toArray();
    QVERIFY(metres(more.first(), pointOf(track.last())) < 10);

    const QJsonObject result = jsonOf(output);
    const QJsonArray newTrack = result["track"].toArray();
    QCOMPARE(newTrack.size(), track.size() + more.size() - 1);
    QCOMPARE(newTrack[track.size() - 1], track.last());
    QCOMPARE(pointOf(newTrack[track.size()]).lat, more[1].lat);

    // Note 12 stands at the road's end, so the new note lies the whole transfer from it.
    QCOMPARE(notes.last()["idx"].toInt(), track.size() - 1);
    double added = metres(pointOf(track.last()), more[1]);
    for (qsizetype i = 1; i + 1 < more.size(); ++i)
        added += metres(more[i], more[i + 1]);
    QVERIFY(added > 1000);
    const QString distance =
        QStringLiteral("La nuova nota finale è a %1 km dalla nota 12 lungo la track.")
            .arg(QString::number(added / 1000, 'f', 1).replace(u'.', u','));
    QVERIFY2(boxes[0].informative.contains(distance), qPrintable(boxes[0].informative));

    const QJsonArray newNotes = result["notes"].toArray();
    QCOMPARE(newNotes.size(), notes.size() + 1);
    for (int i = 0; i < notes.size(); ++i)
        QCOMPARE(newNotes[i], notes[i]);
    QJsonObject expected = notes.last().toObject();
    expected["num"] = expected["num"].toInt() + 1;
    expected["idx"] = newTrack.size() - 1;
    expected["lat"] = more.last().lat;
    expected["lon"] = more.last().lon;
    expected["testo"] = "";
    expected["bivio"] = QJsonValue::Null;
    expected["icons"] = QJsonArray();
    QCOMPARE(newNotes.last().toObject(), expected);
    QCOMPARE(readFile(roadbook), readFile(QStringLiteral(SENTROVA_EXAMPLES "/tappa3.json")));
}

QTEST_MAIN(tst_Examples)
#include "tst_examples.moc"
