// What the boxes say below their fixed texts, through the real window: junction distances
// after a success, why a file was refused, where a roadbook is broken. The fixed texts, the
// icons and the single OK button are checked by verifyOutcome as everywhere else.
#include "app/finestra.h"
#include "support/window.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTest>

#include <cmath>
#include <numbers>

namespace {

// In metres. By this radius one hundredth of a degree of latitude is about 1,111.95 m, the spacing
// of the road's points.
constexpr double kEarthRadius = 6371000.0;

// Along a meridian the great circle is the meridian itself: the distance is the radius
// times the angle, so this many degrees north lie `metres` away.
double degreesNorth(double metres)
{
    // 1,200 m come to about 0.0108°. A negative length gives a place to the south.
    return metres / kEarthRadius * 180.0 / std::numbers::pi;
}

// Along a parallel a short distance east is the parallel's radius times the angle; for the
// few hundred metres used here that is the great-circle distance to well under a millimetre.
double degreesEast(double metres, double lat)
{
    // At 45.03° the cosine is about 0.707, so 700 m take about 0.0089° of longitude against
    // 0.0063° of latitude.
    return degreesNorth(metres) / std::cos(lat * std::numbers::pi / 180.0);
}

// The metres that this many degrees along a meridian span.
double degreesToMetres(double degrees)
{
    // The inverse of degreesNorth(), used to work out expected lengths from the road's latitudes.
    return degrees * std::numbers::pi / 180.0 * kEarthRadius;
}

// A distance as the details show it, worked out from the Italian way of writing numbers:
// whole metres below 1 km, else km with one decimal and a decimal comma.
QString distanceText(double metres)
{
    // The unit is chosen on the rounded value: 999.4 gives "999 m", while 999.6 rounds to 1000 and
    // is written "1,0 km".
    if (std::round(metres) < 1000)
        return QString::number(std::lround(metres)) + " m";
    // QString::number writes a decimal point whatever the locale, so the comma is put in by hand.
    return QString::number(metres / 1000.0, 'f', 1).replace('.', ',') + " km";
}

QByteArray num(double v)
{
    // Nine decimals of a degree are about a tenth of a millimetre on the ground, far finer than
    // the metre the details show.
    return QByteArray::number(v, 'f', 9);
}

// The road: ten points northwards along the meridian 9° E, 0.01° (about 1.1 km) apart.
double roadLat(int i)
{
    // Used all through the rows: point 3 (note 2) lies at 45.03°, point 7 (note 4) at 45.07° and
    // point 9, the road's end, at 45.09°.
    return 45.0 + 0.01 * i;
}

// One track point as JSON text, its coordinates written as numbers.
QByteArray point(double lat, double lon = 9.0)
{
    return "{\"lat\": " + num(lat) + ", \"lon\": " + num(lon) + "}";
}

// Notes 1 to 5 at the indices 0, 3, 5, 7 and 9.
const QByteArray kNotes = R"([{"num": 1, "idx": 0}, {"num": 2, "idx": 3}, {"num": 3, "idx": 5},
                              {"num": 4, "idx": 7}, {"num": 5, "idx": 9}])";

// The road as a roadbook, with point `changed` (if any) written as `replacement`.
QByteArray road(const QByteArray &notes = kNotes, int changed = -1,
                const QByteArray &replacement = {})
{
    // The default -1 matches no index, so the road stays whole. A replacement is put in as raw
    // JSON and may be something that is no point at all.
    QByteArrayList points;
    for (int i = 0; i < 10; ++i)
        points << (i == changed ? replacement : point(roadLat(i)));
    return "{\"track\": [" + points.join(", ") + "], \"notes\": " + notes + "}";
}

// Latitude and longitude in one string parted by a space, the form in which the rows hand points
// to gpx11().
QString gpxPoint(double lat, double lon = 9.0)
{
    return QString::fromLatin1(num(lat) + ' ' + num(lon));
}

// A GPX track that starts `startNorth` metres north of the road's point `from` and ends
// `endNorth` metres north of its point `to`, through a point off the road between them.
QByteArray gpxBetween(int from, double startNorth, int to, double endNorth)
{
    // The middle point lies 0.003° east of the meridian, about 236 m, so between points 3 and 7
    // this track is some 25 m longer than the road.
    return gpx11({gpxPoint(roadLat(from) + degreesNorth(startNorth)),
                  gpxPoint((roadLat(from) + roadLat(to)) / 2, 9.003),
                  gpxPoint(roadLat(to) + degreesNorth(endNorth))});
}

// How far along `track` its point `idx` lies from the first, on the sphere.
double along(const QJsonArray &track, int idx)
{
    auto radians = [](double degrees) { return degrees * std::numbers::pi / 180.0; };
    double metres = 0;
    for (int i = 0; i < idx; ++i) {
        const QJsonObject a = track[i].toObject(), b = track[i + 1].toObject();
        const double lat1 = radians(a["lat"].toDouble()), lat2 = radians(b["lat"].toDouble());
        const double h =
            std::pow(std::sin((lat2 - lat1) / 2), 2) +
            std::cos(lat1) * std::cos(lat2) *
                std::pow(std::sin(radians(b["lon"].toDouble() - a["lon"].toDouble()) / 2), 2);
        metres += 2 * kEarthRadius * std::asin(std::sqrt(h));
    }
    return metres;
}

// A track in the GPX 1.0 namespace, whose points the application is expected to recognise and
// still refuse. The counter is written as the decimals of the latitude: 45.0, 45.1, 45.2.
QByteArray gpx10(int points)
{
    QByteArray out = "<?xml version=\"1.0\"?>\n<gpx version=\"1.0\" creator=\"x\" "
                     "xmlns=\"http://www.topografix.com/GPX/1/0\"><trk><trkseg>\n";
    for (int i = 0; i < points; ++i)
        out += "<trkpt lat=\"45." + QByteArray::number(i) + "\" lon=\"9\"><ele>1</ele></trkpt>\n";
    return out + "</trkseg></trk></gpx>\n";
}

QByteArray gpxBody(const QByteArray &body,
                   const QByteArray &ns = "http://www.topografix.com/GPX/1/1")
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<gpx version=\"1.1\" xmlns=\"" + ns +
           "\">\n" + body + "\n</gpx>\n";
}

// "Riga L, colonna C" of the first `marker` in `text`, worked out by splitting the text
// before it into lines and counting the code points of the last one.
QString whereIs(const QByteArray &text, const QByteArray &marker)
{
    // A marker that is not there would give an offset of -1 and a meaningless expectation, so the
    // run is stopped instead.
    const qsizetype at = text.indexOf(marker);
    if (at < 0)
        qFatal("marker not in text");
    // The CR LF alternative must come first: the pair would otherwise split twice and count as two
    // line ends.
    const QStringList lines =
        QString::fromUtf8(text.left(at)).split(QRegularExpression("\r\n|\r|\n"));
    // Counted in code points, since a character beyond U+FFFF takes two units of a QString but one
    // column.
    return QStringLiteral("Riga %1, colonna %2")
        .arg(lines.size())
        .arg(lines.last().toUcs4().size() + 1);
}

// The offset of `marker` counted from 0 and from 1, as the details give a byte's place.
QString byteAt(const QByteArray &text, const QByteArray &marker)
{
    // In {"track": [1], followed by a space and the byte 0xFF, that byte has offset 15 and is the
    // 16th of the file.
    const qsizetype at = text.indexOf(marker);
    return QStringLiteral("all'offset %1 (il %2° byte del file)").arg(at).arg(at + 1);
}

} // namespace

class tst_Details : public QObject
{
    Q_OBJECT

private slots:
    void successes_data();
    void successes();
    void refusals_data();
    void refusals();
    void pathNotFound_data();
    void pathNotFound();
    void emptyFieldsOfTheExtension();
    void movedNotesAsSaved_data();
    void movedNotesAsSaved();
};

// The values streamed into a row must follow the columns in order and type. Unless a row changes
// it, the road is the ten points with notes 1 to 5.
void tst_Details::successes_data()
{
    QTest::addColumn<QByteArray>("roadbook");
    QTest::addColumn<QByteArray>("gpx");
    QTest::addColumn<QString>("start"); // empty for an extension
    QTest::addColumn<QString>("final");
    QTest::addColumn<QStringList>("lines");  // each a whole line of the details
    QTest::addColumn<QStringList>("absent"); // none of these anywhere in them

    // For rows in which no warning of any kind may appear.
    const QStringList noWarning{"Attenzione"};
    // Notes 2 and 4 stand at 3 and 7, so points 3 to 7 go, five in all, and with them note 3 at
    // point 5. Three GPX points come in.
    QTest::newRow("clean junctions")
        << road() << gpxBetween(3, 0, 7, 0) << "2"
        << "4"
        << QStringList{"Sostituiti 5 punti della track con 3 punti del GPX.", "Nota rimossa: 3.",
                       "Il primo punto del GPX è a 0 m dal punto della nota 2.",
                       "L'ultimo punto del GPX è a 0 m dal punto della nota 4."}
        << noWarning;
    // The warning takes the place of the plain line about the first point, hence its entry among
    // the absent texts. The 20 m at the other end stay a plain fact.
    QTest::newRow("start 1.2 km away warns")
        << road() << gpxBetween(3, -1200, 7, 20) << "2"
        << "4"
        << QStringList{"Attenzione: il GPX inizia a 1,2 km dalla nota 2.",
                       "L'ultimo punto del GPX è a 20 m dal punto della nota 4."}
        << QStringList{"Il primo punto", "finisce", "contrario"};
    // The mirror of the row before: only the end is far away, so only the end may warn.
    QTest::newRow("end 350 m away warns")
        << road() << gpxBetween(3, 0, 7, 350) << "2"
        << "4" << QStringList{"Attenzione: il GPX finisce a 350 m dalla nota 4."}
        << QStringList{"L'ultimo punto", "inizia", "contrario"};
    // If longitude were not scaled by the cosine of the latitude, these 700 m would come out as
    // about 990 m.
    QTest::newRow("junction east of the note: longitude scaled by latitude")
        << road()
        << gpx11({gpxPoint(roadLat(3), 9.0 + degreesEast(700, roadLat(3))), gpxPoint(roadLat(7))})
        << "2"
        << "4" << QStringList{"Attenzione: il GPX inizia a 700 m dalla nota 2."}
        << QStringList{"Il primo punto", "finisce"};
    // The limit applies to the distance as shown: 50.2 m is written 50 and stays a fact, 50.7 m is
    // written 51 and warns. The minus sign only puts the end south of the note.
    QTest::newRow("50 m as shown does not warn, 51 m does")
        << road() << gpxBetween(3, 50.2, 7, -50.7) << "2"
        << "4"
        << QStringList{"Il primo punto del GPX è a 50 m dal punto della nota 2.",
                       "Attenzione: il GPX finisce a 51 m dalla nota 4."}
        << QStringList{"inizia a", "L'ultimo punto"};
    // Both sides of the change of unit: 999.6 m rounds up into kilometres, 999.4 m stays in
    // metres. "1.000 m" must not appear.
    QTest::newRow("999.6 m is already 1,0 km")
        << road() << gpxBetween(3, 999.6, 7, 999.4) << "2"
        << "4"
        << QStringList{"Attenzione: il GPX inizia a 1,0 km dalla nota 2.",
                       "Attenzione: il GPX finisce a 999 m dalla nota 4."}
        << QStringList{"1.000 m"};
    // The track runs from note 4 to note 2. Each end is 4,448 - 5 = 4,443 m from its own note but
    // 5 m from the other, which is what makes it look reversed.
    QTest::newRow("reversed GPX")
        << road() << gpxBetween(7, -5, 3, 5) << "2"
        << "4"
        << QStringList{"Attenzione: il GPX sembra percorso al contrario.",
                       "Attenzione: il GPX inizia a 4,4 km dalla nota 2.",
                       "Attenzione: il GPX finisce a 4,4 km dalla nota 4."}
        << QStringList{"Il primo punto", "L'ultimo punto"};
    // Both ends at the stretch's middle: far from both notes, but no closer the other way.
    QTest::newRow("far ends are not a reversal")
        << road() << gpxBetween(5, 0, 5, 0) << "2"
        << "4" << QStringList{"Attenzione: il GPX inizia a 2,2 km dalla nota 2."}
        << QStringList{"contrario"};
    // Notes 2 and 3 stand at 3 and 5 with no note between them, so points 3, 4 and 5 are replaced
    // and nothing is removed.
    QTest::newRow("no note removed")
        << road() << gpxBetween(3, 0, 5, 0) << "2"
        << "3"
        << QStringList{"Sostituiti 3 punti della track con 3 punti del GPX.",
                       "Nessuna nota rimossa."}
        << noWarning;
    // The removed notes are listed in the order of the file, 4.5 before 2, and not by number or by
    // idx. The stretch is the whole road, hence ten points.
    QTest::newRow("notes removed listed by number")
        << road(R"([{"num": 1, "idx": 0}, {"num": 4.5, "idx": 7}, {"num": 2, "idx": 3},
                   {"num": 5, "idx": 9}])")
        << gpxBetween(0, 0, 9, 0) << "1"
        << "5"
        << QStringList{"Sostituiti 10 punti della track con 3 punti del GPX.",
                       "Note rimosse: 4.5, 2."}
        << noWarning;
    // Sixty notes: 1 at the start, 60 at the end, and 2 to 59 all on point 5, so 58 are removed.
    QByteArray sixty = R"([{"num": 1, "idx": 0})";
    for (int n = 2; n < 60; ++n)
        sixty += ", {\"num\": " + QByteArray::number(n) + ", \"idx\": 5}";
    sixty += R"(, {"num": 60, "idx": 9}])";
    // Collects the numbers 2 to 11 as the list expected in the details, in the same loop that
    // writes those notes.
    QStringList ten;
    // Ten notes, 2 to 11, between the first and note 12, which is the final one of this roadbook.
    QByteArray eleven = R"([{"num": 1, "idx": 0})";
    for (int n = 2; n < 12; ++n) {
        eleven += ", {\"num\": " + QByteArray::number(n) + ", \"idx\": 5}";
        ten << QString::number(n);
    }
    eleven += R"(, {"num": 12, "idx": 9}])";
    // Ten removed notes are still written out one by one.
    QTest::newRow("ten removed notes are listed")
        << road(eleven) << gpxBetween(0, 0, 9, 0) << "1"
        << "12" << QStringList{"Note rimosse: " + ten.join(", ") + "."} << noWarning;
    // With 58 removed the details give the lowest and highest number and the count instead of a
    // list.
    QTest::newRow("many removed notes are given as their range and count")
        << road(sixty) << gpxBetween(0, 0, 9, 0) << "1"
        << "60" << QStringList{"Note rimosse: da 2 a 59, 58 note."} << noWarning;
    // Two notes on the same point make a stretch of a single point, which calls for the singular
    // "Sostituito 1 punto".
    QTest::newRow("one point replaced")
        << road(R"([{"num": 1, "idx": 4}, {"num": 2, "idx": 4}])") << gpxBetween(4, 0, 4, 0) << "1"
        << "2" << QStringList{"Sostituito 1 punto della track con 3 punti del GPX."} << noWarning;
    // 1,001 points spread evenly from point 3 to point 7: i / 1000 runs from 0 to 1, both ends
    // included.
    QStringList many;
    for (int i = 0; i < 1001; ++i)
        many << gpxPoint(roadLat(3) + (roadLat(7) - roadLat(3)) * i / 1000);
    // The count needs four digits to show the Italian dot between the thousands.
    QTest::newRow("counts in the Italian form")
        << road() << gpx11(many) << "2"
        << "4" << QStringList{"Sostituiti 5 punti della track con 1.001 punti del GPX."}
        << noWarning;
    // The latitude is a string, not a number, so note 2 has no place. The GPX starts 2 km off, yet
    // no distance can be given and so no warning either; the end is measured as usual.
    QTest::newRow("a note's point without coordinates leaves its line out")
        << road(kNotes, 3, R"({"lat": "45.03", "lon": 9})") << gpxBetween(3, 2000, 7, 0) << "2"
        << "4" << QStringList{"L'ultimo punto del GPX è a 0 m dal punto della nota 4."}
        << QStringList{"Il primo punto", "inizia", "contrario", "misurava"};
    // Point 5 is a list without coordinates. The junctions at 3 and 7 can still be measured, but
    // the length of the stretch runs through the gap and is left out.
    QTest::newRow("a point inside the stretch without coordinates leaves the lengths out")
        << road(kNotes, 5, "[1, 2]") << gpxBetween(3, 0, 7, 0) << "2"
        << "4"
        << QStringList{"Il primo punto del GPX è a 0 m dal punto della nota 2.",
                       "L'ultimo punto del GPX è a 0 m dal punto della nota 4."}
        << QStringList{"misurava"};
    // Point 8 lies outside the replaced points 3 to 7, so the lengths are still given: 4,448 m for
    // the road and about 4,473 m for the GPX with its bend to the east, 25 m more.
    QTest::newRow("a GPX point off the stretch is left out of no length")
        << road(kNotes, 8, "[1, 2]") << gpxBetween(3, 0, 7, 0) << "2"
        << "4"
        << QStringList{"Il tratto sostituito misurava 4,4 km, il GPX 4,5 km: la track si "
                       "allunga di 25 m."}
        << QStringList{};
    // A number too large for a double reads as infinity, which is no place either.
    QTest::newRow("a GPX point at infinity leaves the lengths out")
        << road() << gpx11({gpxPoint(roadLat(3)), "1e999 9.003", gpxPoint(roadLat(7))}) << "2"
        << "4"
        << QStringList{"Il primo punto del GPX è a 0 m dal punto della nota 2.",
                       "L'ultimo punto del GPX è a 0 m dal punto della nota 4."}
        << QStringList{"misurava", "si allunga", "si accorcia"};
    // The longitude of the first point overflows to minus infinity. Everything that needs the
    // start is left out: its distance, the question of a reversal and the lengths.
    QTest::newRow("a GPX start at infinity leaves its line out")
        << road() << gpx11({"45.03 -1e999", "45.05 9.003", gpxPoint(roadLat(7))}) << "2"
        << "4" << QStringList{"L'ultimo punto del GPX è a 0 m dal punto della nota 4."}
        << QStringList{"Il primo punto", "inizia", "contrario", "misurava"};
    // Coordinates written as JSON integers are numbers like the others. Point 3 now lies at 45°,
    // 0.03° or about 3,336 m from the GPX start.
    QTest::newRow("integer coordinates count")
        << road(kNotes, 3, R"({"lat": 45, "lon": 9})") << gpxBetween(3, 0, 7, 0) << "2"
        << "4" << QStringList{"Attenzione: il GPX inizia a 3,3 km dalla nota 2."} << QStringList{};

    // The stretch from note 2 to note 4 runs 0.04° along the meridian: 4,447.98 m.
    const double stretch = degreesToMetres(roadLat(7) - roadLat(3));
    // A GPX track 300 m north of note 4 and back: 600 m longer than the stretch.
    const QByteArray longer = gpx11(
        {gpxPoint(roadLat(3)), gpxPoint(roadLat(7) + degreesNorth(300)), gpxPoint(roadLat(7))});
    // The track passes note 4 by 300 m and comes back, so it measures 4,448 + 600 = 5,048 m: "4,4
    // km" against "5,0 km". The change itself is shown in metres.
    QTest::newRow("GPX longer than the stretch")
        << road() << longer << "2"
        << "4"
        << QStringList{"Il tratto sostituito misurava " + distanceText(stretch) + ", il GPX " +
                       distanceText(stretch + 600) + ": la track si allunga di 600 m."}
        << noWarning;
    // The GPX track ends half way along the stretch, on the road: the saved track runs on from
    // there along the road to the point after the stretch, so it is as long as before, and
    // only the final note, now at the GPX track's end, lies nearer the start.
    QTest::newRow("GPX shorter than the stretch")
        << road() << gpx11({gpxPoint(roadLat(3)), gpxPoint(roadLat(5))}) << "2"
        << "4"
        << QStringList{"Il tratto sostituito misurava " + distanceText(stretch) + ", il GPX " +
                           distanceText(stretch / 2) + ": la lunghezza della track non cambia.",
                       "La nota 4 ora dista " + distanceText(stretch / 2) +
                           " in meno dall'inizio della track. Le distanze scritte nel roadbook "
                           "(km) non sono state cambiate."}
        << QStringList{"si allunga", "si accorcia", "le note"};
    // The notes from the final one on lie as much nearer or farther along the track as the
    // track's length changed; their distances in the roadbook are left as they were.
    const QString unchanged = " Le distanze scritte nel roadbook (km) non sono state cambiate.";
    // Notes 4 and 5, at points 7 and 9, both move by the 600 m added. The closing sentence is
    // joined to the same string because successes() compares whole lines.
    QTest::newRow("notes from the final one on moved farther")
        << road() << longer << "2"
        << "4"
        << QStringList{"Le note da 4 a 5 ora distano 600 m in più dall'inizio della track." +
                       unchanged}
        << noWarning;
    // The GPX ends 20 m short of note 5, the road's last note: that note now stands there.
    QTest::newRow("the one note from the final one on moved nearer")
        << road() << gpx11({gpxPoint(roadLat(3)), gpxPoint(roadLat(9) - degreesNorth(20))}) << "2"
        << "5"
        << QStringList{"La nota 5 ora dista 20 m in meno dall'inizio della track." + unchanged}
        << noWarning;
    // Only notes whose idx the deviation shifts, and which stood from the stretch's end on,
    // moved by the change in length: one whose idx is not an integer, or has none, stays; one
    // numbered above the final note but standing before the stretch lands elsewhere.
    QTest::newRow("a note whose idx stays is not said to move")
        << road(R"([{"num": 1, "idx": 0}, {"num": 2, "idx": 3}, {"num": 4, "idx": 7},
                    {"num": 5, "idx": 9.0}, {"num": 6}])")
        << longer << "2"
        << "4"
        << QStringList{"La nota 4 ora dista 600 m in più dall'inizio della track." + unchanged}
        << QStringList{"Le note"};
    // Note 6 has the highest number but stands at point 1, before the stretch. The range must
    // therefore end at 5, and "a 6" may not appear.
    QTest::newRow("a note standing before the stretch is not said to move")
        << road(R"([{"num": 1, "idx": 0}, {"num": 2, "idx": 3}, {"num": 4, "idx": 7},
                    {"num": 5, "idx": 9}, {"num": 6, "idx": 1}])")
        << longer << "2"
        << "4"
        << QStringList{"Le note da 4 a 5 ora distano 600 m in più dall'inizio della track." +
                       unchanged}
        << QStringList{"a 6"};
    // Two points straight along the meridian are as long as the five they replace. "ora dist"
    // matches both "ora dista" and "ora distano", so neither form of the line about moved notes
    // may appear.
    QTest::newRow("GPX as long as the stretch")
        << road() << gpx11({gpxPoint(roadLat(3)), gpxPoint(roadLat(7))}) << "2"
        << "4"
        << QStringList{"Il tratto sostituito misurava " + distanceText(stretch) + ", il GPX " +
                       distanceText(stretch) + ": la lunghezza della track non cambia."}
        << QStringList{"si allunga", "si accorcia", "ora dist"};

    // Extensions: the road ends at its point 9.
    QTest::newRow("extension meeting the road's end")
        << road() << gpxBetween(9, 0, 9, 300) << ""
        << ""
        << QStringList{"Aggiunti 2 punti alla track.", "Nuova nota finale: 6.",
                       "Il primo punto del GPX, escluso, è a 0 m dall'ultimo punto della "
                       "track."}
        << noWarning;
    // Both ends lie to the north, the last one farther off than the first, so the start warns
    // without the track being taken for a reversed one.
    QTest::newRow("extension starting 1.2 km away warns")
        << road() << gpxBetween(9, 1200, 9, 5000) << ""
        << "" << QStringList{"Attenzione: il GPX inizia a 1,2 km dalla fine della track."}
        << QStringList{"escluso", "contrario"};
    // The first GPX point coincides with the road's end and is not added; the length grows by the
    // 500 m and 700 m legs, 1,200 m together.
    QTest::newRow("extension length along the meridian")
        << road()
        << gpx11({gpxPoint(roadLat(9)), gpxPoint(roadLat(9) + degreesNorth(500)),
                  gpxPoint(roadLat(9) + degreesNorth(1200))})
        << ""
        << "" << QStringList{"La track si allunga di 1,2 km."} << noWarning;
    // The length added runs from the road's end to the second GPX point, not from the first.
    QTest::newRow("extension length from the road's end")
        << road()
        << gpx11({gpxPoint(roadLat(9) + degreesNorth(1200)),
                  gpxPoint(roadLat(9) + degreesNorth(300)),
                  gpxPoint(roadLat(9) + degreesNorth(800))})
        << ""
        << "" << QStringList{"La track si allunga di 800 m."} << QStringList{"contrario"};
    // The new note lies from the last one along the track: from that note's point to the
    // road's end, then the length added.
    QTest::newRow("new note's distance from the last note at the road's end")
        << road()
        << gpx11({gpxPoint(roadLat(9)), gpxPoint(roadLat(9) + degreesNorth(500)),
                  gpxPoint(roadLat(9) + degreesNorth(1200))})
        << ""
        << ""
        << QStringList{"La nuova nota finale è a 1,2 km dalla nota 5 lungo la track." + unchanged}
        << noWarning;
    // Note 2 stands at point 7, so 0.02° of road, about 2,224 m, come before the 1,200 m added:
    // 3,424 m, shown as "3,4 km".
    QTest::newRow("new note's distance from a last note before the road's end")
        << road(R"([{"num": 1, "idx": 0}, {"num": 2, "idx": 7}])")
        << gpx11({gpxPoint(roadLat(9)), gpxPoint(roadLat(9) + degreesNorth(1200))}) << ""
        << ""
        << QStringList{"La nuova nota finale è a " +
                       distanceText(degreesToMetres(roadLat(9) - roadLat(7)) + 1200) +
                       " dalla nota 2 lungo la track." + unchanged}
        << noWarning;
    // The road has the indices 0 to 9, so idx 10 names no point. The length added does not depend
    // on it and is still given.
    QTest::newRow("a last note without a valid idx leaves the new note's distance out")
        << road(R"([{"num": 1, "idx": 0}, {"num": 2, "idx": 10}])")
        << gpx11({gpxPoint(roadLat(9)), gpxPoint(roadLat(9) + degreesNorth(1200))}) << ""
        << "" << QStringList{"La track si allunga di 1,2 km."} << QStringList{"La nuova nota"};
    // The last GPX point is 10 m from the road's end and the first 2,000 m: it would fit the other
    // way round, so both warnings appear.
    QTest::newRow("extension run backwards")
        << road()
        << gpx11({gpxPoint(roadLat(9) + degreesNorth(2000)),
                  gpxPoint(roadLat(9) + degreesNorth(1000)),
                  gpxPoint(roadLat(9) + degreesNorth(10))})
        << ""
        << ""
        << QStringList{"Attenzione: il GPX sembra percorso al contrario.",
                       "Attenzione: il GPX inizia a 2,0 km dalla fine della track."}
        << QStringList{"escluso"};
    // The first point is not added in any case, so its infinity only removes the line about its
    // distance. The other two still count, up to 800 m from the road's end.
    QTest::newRow("extension from a GPX point at infinity")
        << road()
        << gpx11({"1e999 9", gpxPoint(roadLat(9) + degreesNorth(300)),
                  gpxPoint(roadLat(9) + degreesNorth(800))})
        << ""
        << "" << QStringList{"Aggiunti 2 punti alla track.", "La track si allunga di 800 m."}
        << QStringList{"escluso", "Attenzione"};
    // The new note continues the last number in the form it was written in: 7.0 leads to 8.0, not
    // 8. One added point takes the singular.
    QTest::newRow("extension by one point")
        << road(R"([{"num": 1, "idx": 0}, {"num": 7.0, "idx": 9}])")
        << gpx11({gpxPoint(roadLat(9)), gpxPoint(roadLat(9) + 0.001)}) << ""
        << "" << QStringList{"Aggiunto 1 punto alla track.", "Nuova nota finale: 8.0."}
        << noWarning;
    // With no place for the road's end, neither the distance to the GPX start nor the added length
    // can be given, and only the count of points remains.
    QTest::newRow("extension from a road end without coordinates")
        << road(kNotes, 9, "[1, 2]") << gpxBetween(9, 1200, 9, 0) << ""
        << "" << QStringList{"Aggiunti 2 punti alla track."}
        << QStringList{"escluso", "Attenzione", "si allunga"};
}

// Runs the window on one row and checks the form of the details first, then their content.
void tst_Details::successes()
{
    QFETCH(QByteArray, roadbook);
    QFETCH(QByteArray, gpx);
    QFETCH(QString, start);
    QFETCH(QString, final);
    QFETCH(QStringList, lines);
    QFETCH(QStringList, absent);

    Inputs in;
    QVERIFY(in.write(roadbook, gpx));
    // An empty start note selects the extension page, whose output file has another prefix than
    // that of a deviation.
    const Outcome o = start.isEmpty() ? runExtension(in) : runDeviation(in, start, final);
    const QString output = in.dir.filePath(start.isEmpty() ? "PRL_rally.json" : "DEV_rally.json");
    verifyOutcome(o.boxes, "OK", output, in.dir.path(), {});
    // A failed check inside verifyOutcome() returns only from that function. Without this test the
    // code would go on to boxes[0], which may not exist.
    if (QTest::currentTestFailed())
        return;
    const QString details = o.boxes[0].informative;
    const QStringList shown = details.split(u'\n');
    // Each line a sentence, none twice, the warnings before everything else.
    bool warnings = true;
    // indexOf() finds the first equal line, so a line that occurs twice fails at its second place.
    for (qsizetype i = 0; i < shown.size(); ++i) {
        QVERIFY2(shown[i].endsWith(u'.'), qPrintable(shown[i]));
        QVERIFY2(shown.indexOf(shown[i]) == i, qPrintable("twice: " + shown[i]));
        const bool warning = shown[i].startsWith("Attenzione");
        QVERIFY2(!warning || warnings, qPrintable("warning after the facts: " + shown[i]));
        // Turns false at the first line that is no warning and cannot become true again, so a
        // later warning fails the check above.
        warnings = warnings && warning;
    }
    // Here a whole line has to match, while the absent texts below are searched as fragments
    // anywhere in the details.
    for (const QString &line : lines)
        QVERIFY2(shown.contains(line), qPrintable(line + "\n--- in ---\n" + details));
    for (const QString &text : absent)
        QVERIFY2(!details.contains(text), qPrintable(text + "\n--- in ---\n" + details));
}

void tst_Details::movedNotesAsSaved_data()
{
    QTest::addColumn<QByteArray>("gpx");
    const double east = 9.0 + degreesEast(240, roadLat(3));
    QTest::newRow("GPX starting 240 m east of its note")
        << gpx11({gpxPoint(roadLat(3), east), gpxPoint(roadLat(5), 9.003), gpxPoint(roadLat(7))});
    QTest::newRow("GPX starting 2 km off") << gpxBetween(3, -2000, 7, 0);
    QTest::newRow("GPX run backwards") << gpxBetween(7, 0, 3, 0);
}

// Every kept note whose distance from the track's start changed, along the saved track against
// the input's, is named with its figure: the start note, which keeps its idx, in a clause of its
// own, then notes 4 and 5, together when their figures read the same. Notes 1 to 5 stand at
// points 0, 3, 5, 7 and 9; the deviation runs from note 2 to note 4 and removes note 3.
void tst_Details::movedNotesAsSaved()
{
    QFETCH(QByteArray, gpx);
    Inputs in;
    QVERIFY(in.write(road(), gpx));
    const Outcome o = runDeviation(in, "2", "4");
    const QString output = in.dir.filePath("DEV_rally.json");
    verifyOutcome(o.boxes, "OK", output, in.dir.path(), {});
    if (QTest::currentTestFailed())
        return;
    const QJsonArray before = QJsonDocument::fromJson(road())["track"].toArray();
    const QJsonObject saved = QJsonDocument::fromJson(readFile(output)).object();
    const QJsonArray after = saved["track"].toArray();
    QMap<int, QString> moved; // note number: its change as the details give it
    for (const QJsonValue note : saved["notes"].toArray()) {
        const int number = note["num"].toInt();
        const int oldIdx = QJsonDocument::fromJson(kNotes)[number - 1]["idx"].toInt();
        const double change = along(after, note["idx"].toInt()) - along(before, oldIdx);
        if (std::lround(std::abs(change)) > 0)
            moved[number] = distanceText(std::abs(change)) + (change > 0 ? " in più" : " in meno");
    }
    QVERIFY2(moved.contains(2) && moved.contains(4) && moved.contains(5) && !moved.contains(1),
             qPrintable(QStringList(moved.values()).join(", ")));
    const QString later = moved[4] == moved[5]
                              ? "le note da 4 a 5, " + moved[4]
                              : "la nota 4, " + moved[4] + "; la nota 5, " + moved[5];
    const QString sentence =
        "La nota 2 ora dista " + moved[2] + " dall'inizio della track; " + later + ". ";
    QVERIFY2(o.boxes[0].informative.contains(sentence),
             qPrintable(sentence + "\n--- in ---\n" + o.boxes[0].informative));
}

// The message column holds the fixed text of the box. The details are fragments that must all be
// present, and an empty list demands that nothing stands below the message.
void tst_Details::refusals_data()
{
    QTest::addColumn<QByteArray>("roadbook");
    QTest::addColumn<QByteArray>("gpx");
    QTest::addColumn<QString>("start"); // empty for an extension
    QTest::addColumn<QString>("final");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QStringList>("details"); // all in the details; none: no details at all

    // A valid pair of files, so that a row spoils only the one it is about.
    const QByteArray rb = road();
    const QByteArray gpx = gpxBetween(3, 0, 7, 0);
    // Qt Test turns a const char * streamed into a row into a QString, which suits this column.
    // The QByteArray columns need a QByteArray, hence the explicit constructors below.
    const char *noPoints = "GPX non valido o senza punti traccia";
    const char *badGpx = "File GPX non valido";
    const char *badJson = "File JSON non valido";
    const char *badFormat = "Il roadbook non ha un formato valido";

    // Why a GPX file gives no track.
    QTest::newRow("GPX 1.0 track")
        << rb << gpx10(3) << ""
        << "" << noPoints
        << QStringList{"è un GPX 1.0", "3 punti traccia", "di nuovo come GPX 1.1"};
    // The fast scanner refuses any DOCTYPE, so the two points have to be counted another way, with
    // the same explanation as a result.
    QTest::newRow("GPX 1.0 track with a DOCTYPE, counted by the full parser")
        << rb << gpx10(2).replace("<gpx ", "<!DOCTYPE gpx>\n<gpx ") << ""
        << "" << noPoints << QStringList{"GPX 1.0", "2 punti traccia"};
    // Points of a route are not track points: the details must say what the file holds and how
    // many.
    QTest::newRow("route only")
        << rb
        << gpxBody(R"(<rte><rtept lat="45" lon="9"/><rtept lat="45.1" lon="9"/>)"
                   R"(<rtept lat="45.2" lon="9"/></rte>)")
        << "2"
        << "4" << noPoints << QStringList{"un percorso (3 punti rtept)", "non una traccia"};
    QTest::newRow("waypoints only")
        << rb << gpxBody(R"(<wpt lat="45" lon="9"/><wpt lat="45.1" lon="9"><name>b</name></wpt>)")
        << ""
        << "" << noPoints << QStringList{"solo 2 waypoint", "non una traccia"};
    // Both kinds in one sentence, each with a count of one, for the singular forms.
    QTest::newRow("route and a waypoint")
        << rb << gpxBody(R"(<wpt lat="45" lon="9"/><rte><rtept lat="45" lon="9"/></rte>)") << ""
        << "" << noPoints << QStringList{"un percorso (1 punto rtept) e 1 waypoint"};
    QTest::newRow("one track point") << rb << gpx11({"45 9"}) << "2"
                                     << "4" << noPoints << QStringList{"un solo punto traccia"};
    // xmlns="" takes x and its content out of the GPX namespace. The details must speak of the
    // single proper point and not of the two that lie in no namespace.
    QTest::newRow("one GPX 1.1 point outweighs two in no namespace")
        << rb
        << gpxBody("<trk><trkseg><trkpt lat=\"1\" lon=\"1\"/></trkseg></trk>"
                   "<x xmlns=\"\"><trkpt lat=\"1\" lon=\"1\"/><trkpt lat=\"2\" lon=\"2\"/></x>")
        << ""
        << "" << noPoints << QStringList{"un solo punto traccia"};
    QTest::newRow("no track points") << rb << gpxBody("<metadata><name>x</name></metadata>") << ""
                                     << "" << noPoints << QStringList{"non contiene punti traccia"};
    // The element names are right and only the namespace differs, so the details have to quote the
    // namespace found.
    QTest::newRow("track points in another namespace")
        << rb
        << gpxBody("<trk><trkseg><trkpt lat=\"1\" lon=\"1\"/><trkpt lat=\"2\" lon=\"2\"/>"
                   "</trkseg></trk>",
                   "http://example.com/gpx")
        << ""
        << "" << noPoints << QStringList{"2 punti traccia", "«http://example.com/gpx»"};

    // Where and why a GPX file is not XML: a wrong closing tag is shown at its name.
    const QByteArray mismatch = gpxBody("<trk>\n  <name>\xC3\xA0</nome>\n</trk>");
    QTest::newRow("GPX closing tag mismatch")
        << rb << mismatch << ""
        << "" << badGpx
        << QStringList{whereIs(mismatch, "nome>"), "il tag di chiusura non corrisponde"};
    QTest::newRow("GPX cut short") << rb << gpx11({"45 9", "46 9"}).left(150) << ""
                                   << "" << badGpx << QStringList{"finisce prima"};
    QTest::newRow("GPX undeclared prefix") << rb << gpxBody("<p:trk/>") << ""
                                           << "" << badGpx << QStringList{"Riga 3", "«p»"};
    // 0xE0 would begin a three-byte sequence in UTF-8, but '<' follows it. The header declares
    // UTF-8, so the byte is an error.
    const QByteArray latin1 = gpxBody("<trk><name>Citt\xE0</name></trk>");
    QTest::newRow("GPX bytes not UTF-8")
        << rb << latin1 << ""
        << "" << badGpx
        << QStringList{whereIs(latin1, "\xE0"), byteAt(latin1, "\xE0"), "non sono UTF-8"};
    // The same byte is an ordinary letter once the header declares ISO-8859-1. The complaint about
    // a single point shows that the file was read to its end.
    QTest::newRow("GPX Latin-1 declared is read")
        << rb
        << QByteArray(gpx11({"45 9"})).replace("UTF-8", "ISO-8859-1").replace("<trk>", "<trk>\xE0")
        << ""
        << "" << noPoints << QStringList{"un solo punto traccia"};
    // Entity b repeats entity a 1,100 times, and a holds 1,000 characters, so the single &b; in
    // the name stands for 1,100,000 characters.
    QByteArray bomb = "<!ENTITY a \"" + QByteArray(1000, 'x') + "\"><!ENTITY b \"";
    for (int i = 0; i < 1100; ++i)
        bomb += "&a;";
    bomb += "\">";
    QTest::newRow("GPX entities expanding too far")
        << rb
        << "<?xml version=\"1.0\"?>\n<!DOCTYPE gpx [" + bomb +
               "]>\n<gpx xmlns=\"http://www.topografix.com/GPX/1/1\"><trk><name>&b;</name>"
               "<trkseg><trkpt lat=\"1\" lon=\"1\"/><trkpt lat=\"2\" lon=\"2\"/></trkseg></trk>"
               "</gpx>"
        << ""
        << "" << badGpx << QStringList{"entità che si espandono troppo"};

    // Where and why a roadbook is not JSON.
    const QByteArray comma = "{\n  \"track\": [1, 2],\n  \"notes\": [] \"x\": 1\n}";
    QTest::newRow("JSON missing comma")
        << comma << gpx << ""
        << "" << badJson << QStringList{whereIs(comma, "\"x\""), "virgola"};
    // The offending 1 stands at column 21 in characters. In bytes it would be 29, since each of
    // the six accented letters takes one more and the euro sign two.
    const QByteArray accents = "{\"track\": [1],\n \"città\": \"àèìòù €\" 1}";
    QTest::newRow("JSON column in characters")
        << accents << gpx << ""
        << "" << badJson << QStringList{whereIs(accents, "1}")};
    const QByteArray crlf = "{\r\n\"track\": [1],\r\n\r\n\"notes\" []\r\n}";
    QTest::newRow("JSON CR LF lines")
        << crlf << gpx << ""
        << "" << badJson << QStringList{whereIs(crlf, "[]"), "due punti"};
    const QByteArray cr = "{\r\"track\": [1],\r\r\"notes\": [}";
    QTest::newRow("JSON CR lines") << cr << gpx << ""
                                   << "" << badJson << QStringList{whereIs(cr, "}")};
    // The text is 25 characters long, so the place given is the one right after its end.
    QTest::newRow("JSON cut short")
        << QByteArray("{\"track\": [1], \"notes\": [") << gpx << ""
        << "" << badJson
        << QStringList{"Riga 1, colonna 26: il file è incompleto: finisce prima della fine del "
                       "documento."};
    // The roadbook behind the mark is valid; the mark alone gets it refused, and the details must
    // name it.
    QTest::newRow("JSON byte-order mark") << "\xEF\xBB\xBF" + rb << gpx << ""
                                          << "" << badJson << QStringList{"byte-order mark"};
    const QByteArray inString = "{\"track\": [1],\n \"nome\": \"Citt\xE0\"}";
    // Expects both ways of naming the place: line and column in characters, and the offset in
    // bytes.
    QTest::newRow("JSON bytes not UTF-8 in a string")
        << inString << gpx << ""
        << "" << badJson
        << QStringList{whereIs(inString, "\xE0"), byteAt(inString, "\xE0"), "non sono UTF-8"};
    const QByteArray outside = "{\"track\": [1], \xFF}";
    // The bad byte stands where a member name is due, and the complaint must still be about the
    // encoding.
    QTest::newRow("JSON bytes not UTF-8 outside strings")
        << outside << gpx << ""
        << "" << badJson << QStringList{byteAt(outside, "\xFF"), "non sono UTF-8"};
    const QByteArray trailing = rb + "\n\nZ";
    QTest::newRow("JSON text after the document")
        << trailing << gpx << ""
        << "" << badJson << QStringList{whereIs(trailing, "Z"), "dopo la fine del documento"};
    // 1,001 lists inside one another, all closed: the depth is the only thing wrong, one more than
    // the 1,000 levels the message names.
    QTest::newRow("JSON nested too deep")
        << QByteArray(1001, '[') + QByteArray(1001, ']') << gpx << ""
        << "" << badJson << QStringList{"annidato troppo", "1.000 livelli"};
    // The place is where the text ends inside the string, after the six characters of the second
    // line, and not where the string opened.
    QTest::newRow("JSON string left open")
        << QByteArray("{\"track\": [1],\n\"notes") << gpx << ""
        << "" << badJson << QStringList{"Riga 2, colonna 7", "stringa"};
    // A file of nothing but white space is called empty, not incomplete.
    QTest::newRow("JSON empty file") << QByteArray("  \n") << gpx << ""
                                     << "" << badJson << QStringList{"vuoto"};

    // Which member of the roadbook is wrong.
    QTest::newRow("top level a list")
        << QByteArray("[1]") << gpx << ""
        << "" << badFormat << QStringList{"non è un oggetto JSON: è una lista"};
    // The details name the member and the type found in it; the Italian article goes with the
    // type.
    QTest::newRow("track an object")
        << QByteArray(R"({"track": {"a": 1}, "notes": []})") << gpx << ""
        << "" << badFormat << QStringList{"\"track\" non è una lista: è un oggetto"};
    QTest::newRow("notes a number")
        << QByteArray(R"({"track": [1], "notes": 3})") << gpx << ""
        << "" << badFormat << QStringList{"\"notes\" non è una lista: è un numero"};
    // Positions count from 1, and the first entry that is no object is the one named. An empty
    // object, as at position 1, passes this check.
    QTest::newRow("note at position 3 a string")
        << QByteArray(R"({"track": [1], "notes": [{}, {"num": 1}, "n", 4]})") << gpx << ""
        << "" << badFormat << QStringList{"nota in posizione 3 non è un oggetto: è una stringa"};

    // The notes asked for.
    const QByteArray scattered = road(R"([{"num": 12, "idx": 9}, {"num": 3, "idx": 0},
                                          {"num": "1"}, {"num": 7.5, "idx": 4}])");
    // The string "1" is not the number 1, so note 1 does not exist. That note counts among the
    // four but not towards the lowest and highest number.
    QTest::newRow("no start note")
        << scattered << gpx << "1"
        << "3"
        << "Non esiste la nota iniziale specificata"
        << QStringList{"numero 1.", "4 note", "più basso 3", "più alto 12"};
    // The number is repeated as typed, without the dot that counts of points carry.
    QTest::newRow("no final note")
        << scattered << gpx << "3"
        << "1000"
        << "Non esiste la nota finale specificata"
        << QStringList{"numero 1000.", "4 note", "più basso 3", "più alto 12"};
    QTest::newRow("no notes at all")
        << road("[]") << gpx << "1"
        << "3"
        << "Non esiste la nota iniziale specificata" << QStringList{"non ha note"};
    // Neither a string nor true is a number, so there is no lowest or highest to report, only the
    // count.
    QTest::newRow("no note with a number") << road(R"([{"num": "1"}, {"num": true}])") << gpx << "1"
                                           << "3"
                                           << "Non esiste la nota iniziale specificata"
                                           << QStringList{"2 note", "nessuna con un numero"};
    // The final note is in order, so the message has to be about the start note; the details add
    // the range of valid indices.
    QTest::newRow("start idx missing")
        << road(R"([{"num": 1}, {"num": 2, "idx": 3}])") << gpx << "1"
        << "2"
        << "La nota iniziale non ha un indice valido"
        << QStringList{"nota 1 non ha idx", "10 punti", "da 0 a 9"};
    // One past the last index. The semicolon in the expected text makes sure the value ends after
    // "10".
    QTest::newRow("final idx beyond the track")
        << road(R"([{"num": 1, "idx": 0}, {"num": 2, "idx": 10}])") << gpx << "1"
        << "2"
        << "La nota finale non ha un indice valido"
        << QStringList{"nota 2 ha idx 10;", "10 punti", "da 0 a 9"};
    // The value is shown as JSON, with its quotes, which tells the string "5" from the number 5.
    QTest::newRow("final idx a string")
        << road(R"([{"num": 1, "idx": 0}, {"num": 2, "idx": "5"}])") << gpx << "1"
        << "2"
        << "La nota finale non ha un indice valido" << QStringList{"idx \"5\""};
    // Both indices are valid taken alone; only their order is wrong, so both have to be shown.
    QTest::newRow("final before start")
        << road(R"([{"num": 1, "idx": 6}, {"num": 2, "idx": 5}])") << gpx << "1"
        << "2"
        << "La nota finale precede la nota iniziale nella track"
        << QStringList{"iniziale 1 ha idx 6", "finale 2 ha idx 5"};
    // Notes 1 and 2 are found and usable, so the refusal comes from the other notes. Of the two
    // without a number, the one at position 3 is expected in the details.
    QTest::newRow("note without num at position 3")
        << road(R"([{"num": 1, "idx": 0}, {"num": 2, "idx": 5}, {"idx": 2}, {"num": false}])")
        << gpx << "1"
        << "2"
        << "Il roadbook contiene note senza un numero valido"
        << QStringList{"posizione 3 non ha num"};
    QTest::newRow("note with a boolean num")
        << road(R"([{"num": 1, "idx": 0}, {"num": 2, "idx": 5}, {"num": false}])") << gpx << "1"
        << "2"
        << "Il roadbook contiene note senza un numero valido"
        << QStringList{"posizione 3 ha num false"};

    // Boxes with nothing to add.
    // The empty fields, by their Italian names (the tooltips' words).
    QTest::newRow("empty field") << rb << gpx << "2"
                                 << " "
                                 << "Compila tutti i campi"
                                 << QStringList{"Campo vuoto: nota finale."};
    // The start is a tab and not an empty string because refusals() would take an empty one for an
    // extension; the application counts white space as an empty field.
    QTest::newRow("two empty fields")
        << rb << gpx << "\t"
        << ""
        << "Compila tutti i campi" << QStringList{"Campi vuoti: nota iniziale, nota finale."};
    QTest::newRow("missing GPX") << rb << QByteArray("<missing>") << ""
                                 << ""
                                 << "Traccia GPX non trovata" << QStringList{"non esiste"};
    // The decimal comma makes the latitude unreadable. The empty list demands a box with no
    // details.
    QTest::newRow("unreadable coordinate")
        << rb << gpx11({"45 9", "45,1 9"}) << ""
        << ""
        << "Il GPX non contiene abbastanza punti" << QStringList{};
}

// Like successes(), but with no output file expected and with the folder's content compared.
void tst_Details::refusals()
{
    QFETCH(QByteArray, roadbook);
    QFETCH(QByteArray, gpx);
    QFETCH(QString, start);
    QFETCH(QString, final);
    QFETCH(QString, message);
    QFETCH(QStringList, details);

    Inputs in;
    QVERIFY(in.write(roadbook, gpx));
    // Listed before the window runs, so that verifyOutcome() can compare the folder after the
    // refusal with what it was.
    const QStringList before = entries(in.dir.path());
    const Outcome o = start.isEmpty() ? runExtension(in) : runDeviation(in, start, final);
    verifyOutcome(o.boxes, message, {}, in.dir.path(), before);
    if (QTest::currentTestFailed())
        return;
    const QString shown = o.boxes[0].informative;
    // An empty list would make the loop below pass without checking anything, so the absence of
    // details is tested on its own.
    if (details.isEmpty())
        QCOMPARE(shown, QString());
    for (const QString &text : details)
        QVERIFY2(shown.contains(text), qPrintable(text + "\n--- in ---\n" + shown));
}

// The paths are given as a user would type them. DIR is filled in by the test, since the folder is
// not known until the row runs.
void tst_Details::pathNotFound_data()
{
    QTest::addColumn<bool>("deviation");
    QTest::addColumn<QString>("roadbook"); // as typed, relative to the working directory
    QTest::addColumn<QString>("gpx");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("details"); // DIR: the working directory, in all three
    // The folder tappe exists but holds no such file. The details must show the full path although
    // a relative one was typed.
    QTest::newRow("roadbook typed relative") << true << "tappe/rally.json"
                                             << "traccia.gpx"
                                             << "Roadbook non trovato"
                                             << "Il file «DIR/tappe/rally.json» non esiste.";
    // The path does exist, but as a folder, which calls for a different sentence.
    QTest::newRow("roadbook a folder") << false << "tappe"
                                       << "traccia.gpx"
                                       << "Roadbook non trovato"
                                       << "«DIR/tappe» è una cartella, non un file.";
    // The tilde is not expanded to the home directory but taken as the name of a folder under the
    // working directory.
    QTest::newRow("GPX typed with a tilde, read as it is")
        << false << "rally.json"
        << "~/traccia.gpx"
        << "Traccia GPX non trovata"
        << "Il file «DIR/~/traccia.gpx» non esiste.";
    // The ".." must stay in the path shown, exactly as it was tried.
    QTest::newRow("GPX beside a missing folder") << true << "rally.json"
                                                 << "../x/traccia.gpx"
                                                 << "Traccia GPX non trovata"
                                                 << "Il file «DIR/../x/traccia.gpx» non esiste.";
    // The system looks for the folder before it goes back up: the file that "dir/.." leads
    // to exists, but was never reached.
    QTest::newRow("roadbook through a missing folder's parent")
        << true << "nessuna/../rally.json"
        << "traccia.gpx"
        << "Roadbook non trovato"
        << "Il file «DIR/nessuna/../rally.json» non esiste.";
    // The same with a path that is absolute from the start, so nothing may be put in front of it.
    QTest::newRow("GPX absolute through a missing folder's parent")
        << false << "rally.json"
        << "DIR/nessuna/../traccia.gpx"
        << "Traccia GPX non trovata"
        << "Il file «DIR/nessuna/../traccia.gpx» non esiste.";
}

// A path that names no file shows, below the fixed text, the absolute path that was tried.
void tst_Details::pathNotFound()
{
    QFETCH(bool, deviation);
    QFETCH(QString, roadbook);
    QFETCH(QString, gpx);
    QFETCH(QString, message);
    QFETCH(QString, details);
    Inputs in;
    // Both files are valid and in place, so whatever goes wrong comes from the paths typed.
    QVERIFY(in.write(road(), gpxBetween(3, 0, 7, 0)));
    QVERIFY(QDir(in.dir.path()).mkdir("tappe"));
    // The working directory belongs to the whole process, so it is kept here and put back after
    // the click.
    const QString before = QDir::currentPath();
    QVERIFY(QDir::setCurrent(in.dir.path()));
    // Asked back from the system rather than taken from in.dir, because the two spellings can
    // differ where the temporary path contains a symbolic link.
    const QString dir = QDir::currentPath();
    roadbook.replace("DIR", dir);
    gpx.replace("DIR", dir);
    MainWindow w;
    w.show();
    // The comma operator fills the fields of the chosen page and then gives that page, whose
    // button is clicked next.
    QWidget *page = deviation ? (fillDeviation(w, roadbook, gpx, "2", "4"), w.pagina_deviazione)
                              : (fillExtension(w, roadbook, gpx), w.pagina_prolungamento);
    const Outcome o = clickProcedi(page);
    // Put back before any check: a failing one returns from the slot and would leave the following
    // rows in a folder that is removed with in.
    QDir::setCurrent(before);
    verifyOutcome(o.boxes, message, {}, in.dir.path(), {"rally.json", "tappe", "traccia.gpx"});
    if (QTest::currentTestFailed())
        return;
    // Compared as a whole and not as a fragment, so nothing may stand beside the sentence with the
    // path.
    QCOMPARE(o.boxes[0].informative, details.replace("DIR", dir));
}

// The extension page's two fields, by their Italian names, in the page's order.
void tst_Details::emptyFieldsOfTheExtension()
{
    MainWindow w;
    w.show();
    // One field holds a space and the other nothing; both have to be named as empty.
    fillExtension(w, " ", "");
    const QList<Box> boxes = clickProcedi(w.pagina_prolungamento).boxes;
    // Checked before boxes[0] is read; on failure the macro returns from the slot.
    QCOMPARE(boxes.size(), 1);
    QCOMPARE(boxes[0].text, QStringLiteral("Compila tutti i campi"));
    QCOMPARE(boxes[0].informative, QStringLiteral("Campi vuoti: roadbook, traccia GPX."));
}

// Supplies main() with the application object the widgets need. The moc file has to be included
// below because the class with Q_OBJECT is declared in this source and not in a header.
QTEST_MAIN(tst_Details)
#include "tst_details.moc"
