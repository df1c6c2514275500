// The two operations' cores, on their own: every fact they tell is checked against the track
// as saved, each note's distance measured along the whole input track and the whole result.
#include "roadbook/deviation.h"
#include "roadbook/extension.h"
#include "roadbook/geometry.h"
#include "json/json.h"

#include <QTest>

#include <map>

namespace {

// A road of `n` points running north, about 111 m apart.
json::Value road(int n)
{
    // Point i lies at latitude 45 + i * 0.001, so a track index reads directly as an offset: index
    // 10 is 0.010 above 45, and a road of 40 points ends at 0.039.
    json::Value track = json::Value::array();
    for (int i = 0; i < n; ++i) {
        json::Value p = json::Value::object();
        p.set("lat", 45.0 + i * 0.001);
        p.set("lon", 9.0);
        track.push_back(std::move(p));
    }
    return track;
}

json::Value point(double lat, double lon)
{
    json::Value p = json::Value::object();
    p.set("lat", lat);
    p.set("lon", lon);
    return p;
}

// Notes numbered 1, 2, ... at the given track indices.
json::Value roadbookOf(int n, const QList<int> &at)
{
    // Numbers come from the position in the list, so they are unique and ascending, and `indices`
    // can key a map by them. Two notes may still share a track index.
    json::Value notes = json::Value::array();
    for (qsizetype k = 0; k < at.size(); ++k) {
        json::Value note = json::Value::object();
        note.set("num", static_cast<std::int64_t>(k + 1));
        note.set("idx", static_cast<std::int64_t>(at[k]));
        note.set("km", 0.5 * static_cast<double>(k));
        notes.push_back(std::move(note));
    }
    json::Value document = json::Value::object();
    document.set("track", road(n));
    document.set("notes", std::move(notes));
    return document;
}

// A detour of `m` points east of the road from latitude `from` to `to` (degrees above 45),
// `east` degrees of longitude off, its ends `endEast` off.
json::Value detour(double from, double to, int m, double east, double endEast)
{
    // `m` must be at least 2, since the step divides by m - 1. The first and last points fall on
    // `from` and `to`; with `from` greater than `to` the points run south.
    json::Value points = json::Value::array();
    for (int j = 0; j < m; ++j) {
        const double lat = 45.0 + from + (to - from) * j / (m - 1);
        const bool end = j == 0 || j == m - 1;
        points.push_back(point(lat, 9.0 + (end ? endEast : east)));
    }
    return points;
}

// Metres from the track's first point to point `idx`, following every point between. The result is
// dereferenced unchecked, so the tracks passed here must be ones whose length can be measured.
double along(const json::Value &track, std::int64_t idx)
{
    return *roadbook::pathLength(track, 0, static_cast<std::size_t>(idx));
}

// Each note's number and idx.
std::map<std::int64_t, std::int64_t> indices(const json::Value &notes)
{
    std::map<std::int64_t, std::int64_t> m;
    for (std::size_t i = 0; i < notes.size(); ++i) {
        const json::Value note = notes.at(i);
        m[*note.find("num")->asInt64()] = *note.find("idx")->asInt64();
    }
    return m;
}

// Both ends belong to the range. The count is tested first so that the lowest and highest numbers
// of an empty range are not looked at.
bool inRange(const roadbook::NumberRange &r, std::int64_t num)
{
    return r.count > 0 && *r.lowest->asInt64() <= num && num <= *r.highest->asInt64();
}

} // namespace

// Qt Test runs each _data slot before the slot it is named for, then that slot once per row. The
// QFETCH names and types must match the columns added there.
class tst_Deviation : public QObject
{
    Q_OBJECT

private slots:
    void factsOfTheSavedTrack_data();
    void factsOfTheSavedTrack();
    void refusals_data();
    void refusals();
    void extensionFacts_data();
    void extensionFacts();
};

void tst_Deviation::factsOfTheSavedTrack_data()
{
    QTest::addColumn<QList<int>>("notes"); // the notes' indices into a 40-point road
    // `start` and `final` are note numbers, not track indices: with the list `five`, note 2 stands
    // at index 10 and note 4 at index 30, latitudes 0.010 and 0.030 above 45.
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("final");
    QTest::addColumn<double>("from"); // the GPX track's ends, degrees of latitude above 45
    QTest::addColumn<double>("to");
    QTest::addColumn<double>("endEast"); // how far east of the road its ends lie
    QTest::addColumn<bool>("reversed");
    const QList<int> five{0, 10, 20, 30, 39};
    QTest::newRow("along the road") << five << 2 << 4 << 0.010 << 0.030 << 0.0 << false;
    QTest::newRow("ending 165 m from the final note")
        << five << 2 << 4 << 0.010 << 0.0285 << 0.0 << false;
    QTest::newRow("starting 240 m from the start note")
        << five << 2 << 4 << 0.01216 << 0.030 << 0.0 << false;
    QTest::newRow("ending 400 m past the final note")
        << five << 2 << 4 << 0.010 << 0.0336 << 0.0 << false;
    // The inner points stay 0.002 degrees off while both ends swing out to 0.025, so the joins to
    // the road are long and must show in the distances.
    QTest::newRow("ends 2 km east of the road")
        << five << 2 << 4 << 0.010 << 0.030 << 0.025 << false;
    QTest::newRow("run backwards") << five << 2 << 4 << 0.030 << 0.010 << 0.0 << true;
    QTest::newRow("stretch at the track's start") << five << 1 << 3 << 0.0 << 0.020 << 0.0 << false;
    QTest::newRow("final note at the track's last point")
        << five << 4 << 5 << 0.030 << 0.039 << 0.0 << false;
    // Notes 4 and 5 share index 30 and the GPX track ends at 0.027, some 330 m short of them. Note
    // 5 is not the final note, yet its distance has to be told correctly too.
    QTest::newRow("a note after the final one stands at its point")
        << QList<int>{0, 10, 20, 30, 30, 39} << 2 << 4 << 0.010 << 0.027 << 0.0 << false;
}

// Every figure is what the saved files show: a moved note's figure is its distance from the
// track's start along the result less its distance along the input, and the track's change is
// the result's length less the input's.
void tst_Deviation::factsOfTheSavedTrack()
{
    QFETCH(QList<int>, notes);
    QFETCH(int, start);
    QFETCH(int, final);
    QFETCH(double, from);
    QFETCH(double, to);
    QFETCH(double, endEast);
    QFETCH(bool, reversed);
    const json::Value document = roadbookOf(40, notes);
    const json::Value gpx = detour(from, to, 12, 0.002, endEast);
    const roadbook::DeviationAnswer a =
        roadbook::deviate(document, json::Value(start), json::Value(final), gpx);
    QVERIFY(!a.refusal);
    const roadbook::Deviation &d = a.done;
    const json::Value &input = *document.find("track");
    // The points from the start note's index to the final note's are replaced, both included. For
    // indices 10 and 30 that is 21 points out and 12 in: 40 - 21 + 12 = 31.
    QCOMPARE(d.track.size(), input.size() - (d.idxFinal - d.idxStart + 1) + gpx.size());
    QCOMPARE(d.reversed, reversed);
    // Both are dereferenced below, so a missing value has to end the test here.
    QVERIFY(d.lengths && d.atFinal.metres);

    const auto before = indices(*document.find("notes"));
    const auto after = indices(d.notes);
    for (const auto &[num, idx] : before) {
        // Strictly between, by number: with 2 and 4 only note 3 must be gone, while the start and
        // final notes stay and are measured.
        if (num > start && num < final) {
            QVERIFY2(!after.count(num), "a note between the two is removed");
            continue;
        }
        // Each index is used with its own track. `at` throws if a note that should have been kept
        // is absent from the result.
        const double moved = along(d.track, after.at(num)) - along(input, idx);
        // The first range holding the number supplies the figure. Sums over different points round
        // differently, hence the tolerance; a note in no range must not have moved at all, and
        // exact zero can be asked because the points up to it are the same in both tracks.
        if (inRange(d.atFinal.numbers, num))
            QVERIFY2(qAbs(moved - *d.atFinal.metres) < 1e-6, qPrintable(QString::number(num)));
        else if (inRange(d.after.numbers, num))
            QVERIFY2(qAbs(moved - *d.after.metres) < 1e-6, qPrintable(QString::number(num)));
        else if (inRange(d.atStart.numbers, num))
            QVERIFY2(qAbs(moved - *d.atStart.metres) < 1e-6, qPrintable(QString::number(num)));
        else
            QVERIFY2(moved == 0.0, qPrintable("said not to move: " + QString::number(num)));
    }
    // Without these two checks, a start note that happened not to move could be left out of its
    // range and still pass the loop.
    QVERIFY(inRange(d.atFinal.numbers, final));
    QVERIFY(inRange(d.atStart.numbers, start));
    // Taken over whole tracks, so the legs joining the GPX points to the road count in the change,
    // whereas `lengths->gpx` covers the GPX points alone.
    const double change = *roadbook::pathLength(d.track, 0, d.track.size() - 1) -
                          *roadbook::pathLength(input, 0, input.size() - 1);
    QVERIFY(qAbs(d.lengths->change - change) < 1e-6);
    QVERIFY(qAbs(d.lengths->gpx - *roadbook::pathLength(gpx, 0, gpx.size() - 1)) < 1e-9);
}

// Every row is run with start number 1 and final number 3. Some rows are wrong in two ways, which
// fixes the order of the checks.
void tst_Deviation::refusals_data()
{
    using Code = roadbook::DeviationRefusal::Code;
    QTest::addColumn<QByteArray>("document");
    QTest::addColumn<int>("points");
    QTest::addColumn<Code>("code");
    // Counted from 0 in the notes array; it is other than 0 only in the last row, whose third note
    // has no usable number.
    QTest::addColumn<int>("position");
    const QByteArray track = R"("track": [{"lat": 1, "lon": 1}, {"lat": 2, "lon": 2}])";
    QTest::newRow("no start note")
        << QByteArray("{" + track + R"(, "notes": [{"num": 3, "idx": 1}]})") << 2
        << Code::StartMissing << 0;
    QTest::newRow("the start note is checked before the final one")
        << QByteArray("{" + track + R"(, "notes": [{"num": 9, "idx": 1}]})") << 2
        << Code::StartMissing << 0;
    QTest::newRow("no final note")
        << QByteArray("{" + track + R"(, "notes": [{"num": 1, "idx": 1}]})") << 2
        << Code::FinalMissing << 0;
    QTest::newRow("empty track before too few points")
        << QByteArray(R"({"track": [], "notes": [{"num": 1, "idx": 0}, {"num": 3, "idx": 0}]})")
        << 1 << Code::EmptyTrack << 0;
    QTest::newRow("one GPX point")
        << QByteArray("{" + track + R"(, "notes": [{"num": 1, "idx": 0}, {"num": 3, "idx": 1}]})")
        << 1 << Code::TooFewPoints << 0;
    // Index 2 is the first one past a track of two points. The final index, 1, is also lower than
    // the start's, so the index itself must be checked before the order of the two.
    QTest::newRow("start idx past the track")
        << QByteArray("{" + track + R"(, "notes": [{"num": 1, "idx": 2}, {"num": 3, "idx": 1}]})")
        << 2 << Code::StartIndexInvalid << 0;
    // 1.0 equals a valid index in value, but written with a fraction it is refused.
    QTest::newRow("final idx not an integer")
        << QByteArray("{" + track + R"(, "notes": [{"num": 1, "idx": 0}, {"num": 3, "idx": 1.0}]})")
        << 2 << Code::FinalIndexInvalid << 0;
    QTest::newRow("final note before the start note")
        << QByteArray("{" + track + R"(, "notes": [{"num": 1, "idx": 1}, {"num": 3, "idx": 0}]})")
        << 2 << Code::FinalBeforeStart << 0;
    QTest::newRow("a note without a number, after both")
        << QByteArray("{" + track +
                      R"(, "notes": [{"num": 1, "idx": 0}, {"num": 3, "idx": 1}, {"num": "x"}]})")
        << 2 << Code::NoteWithoutNumber << 2;
}

void tst_Deviation::refusals()
{
    QFETCH(QByteArray, document);
    QFETCH(int, points);
    QFETCH(roadbook::DeviationRefusal::Code, code);
    QFETCH(int, position);
    // The points are all well formed, so only their count can cause a refusal.
    json::Value gpx = json::Value::array();
    for (int i = 0; i < points; ++i)
        gpx.push_back(point(1, 1 + i));
    // The parse result is dereferenced directly: each row must be well-formed JSON, wrong only in
    // what it holds.
    const roadbook::DeviationAnswer a =
        roadbook::deviate(*json::parse(std::string_view(document.constData(),
                                                        static_cast<std::size_t>(document.size()))),
                          json::Value(1), json::Value(3), gpx);
    QVERIFY(a.refusal);
    QCOMPARE(a.refusal->code, code);
    QCOMPARE(a.refusal->position, static_cast<std::size_t>(position));
    // Past the lookups, both notes' idx are known for the diagnostic lines.
    QCOMPARE(a.notesFound, code != roadbook::DeviationRefusal::Code::StartMissing &&
                               code != roadbook::DeviationRefusal::Code::FinalMissing);
}

// The road's last point is at 0.039. A GPX track whose end, not its start, lies there has to be
// turned round before it is joined.
void tst_Deviation::extensionFacts_data()
{
    QTest::addColumn<double>("from"); // the GPX track's ends, degrees of latitude above 45
    QTest::addColumn<double>("to");
    QTest::addColumn<bool>("reversed");
    QTest::newRow("from the road's end onwards") << 0.039 << 0.060 << false;
    QTest::newRow("starting 1 km past the road's end") << 0.048 << 0.070 << false;
    QTest::newRow("run backwards, ending at the road's end") << 0.060 << 0.039 << true;
}

// The length added and the new note's distance from the last one are what the saved track
// shows.
void tst_Deviation::extensionFacts()
{
    QFETCH(double, from);
    QFETCH(double, to);
    QFETCH(bool, reversed);
    // The last note stands at index 30, short of the road's end at 39, so the distance from it and
    // the length added are different figures.
    const json::Value document = roadbookOf(40, {0, 20, 30});
    const json::Value gpx = detour(from, to, 9, 0.0, 0.0);
    const roadbook::ExtensionAnswer a = roadbook::extend(document, gpx);
    QVERIFY(!a.refusal);
    const roadbook::Extension &e = a.done;
    const json::Value &input = *document.find("track");
    // One point fewer than the two tracks together, 40 + 9 - 1 = 48, even when the GPX track
    // starts 1 km past the road's end.
    QCOMPARE(e.track.size(), input.size() + gpx.size() - 1);
    QCOMPARE(e.reversed, reversed);
    QVERIFY(e.added && e.fromLastNote);
    // The gap before the GPX track counts as added: from 0.048 to 0.070, the road still grows from
    // 0.039, by 0.031 degrees rather than 0.022.
    const double added = *roadbook::pathLength(e.track, 0, e.track.size() - 1) -
                         *roadbook::pathLength(input, 0, input.size() - 1);
    QVERIFY(qAbs(*e.added - added) < 1e-6);
    const auto idx = indices(e.notes);
    // The new note takes number 4, one above the highest, and stands at the last point, index 47.
    QCOMPARE(idx.at(4), static_cast<std::int64_t>(e.track.size() - 1));
    QVERIFY(qAbs(*e.fromLastNote - (along(e.track, idx.at(4)) - along(e.track, idx.at(3)))) < 1e-6);
    // This is the last number before the extension, not the new note's.
    QCOMPARE(*e.lastNumber->asInt64(), 3);
}

QTEST_GUILESS_MAIN(tst_Deviation)
#include "tst_deviation.moc"
