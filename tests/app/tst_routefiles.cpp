/*
 * Checks how the window reads and writes its files: loading a roadbook, judging its format,
 * finding a note by number, testing and reading a GPX track, naming the result and saving it. Most
 * tests are tables whose rows pair an input with the exact warning or value expected. Loading and
 * the GPX test report by message box, which boxesDuring gathers, while the format check and the
 * saves hand their refusal back as a value. The loader and GPX rows share one temporary directory;
 * each save test makes its own, because it compares the full list of files.
 */
#include "app/finestra.h"
#include "roadbook/deviation.h"
#include "roadbook/roadbook.h"
#include "support/gpxreaders.h"
#include "support/window.h"

#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

namespace {

// Comparing values as text is stricter than comparing numbers: the order of members counts, and
// 1.0 differs from 1.
QString compact(const json::Value &v)
{
    return QString::fromStdString(json::writeCompact(v));
}

// Only for text that is known to parse: the result is dereferenced without a test.
json::Value doc(const char *text)
{
    return *json::parse(text);
}

} // namespace

class tst_RouteFiles : public QObject
{
    Q_OBJECT

private slots:
    void loader_data();
    void loader();
    void format_data();
    void format();
    void emptyValues_data();
    void emptyValues();
    void noteLookup_data();
    void noteLookup();
    void gpx_data();
    void gpx();
    void oneReadPerClick();
    void outputPath_data();
    void outputPath();
    void saveReplacesExistingFile();
    void saveRefuses_data();
    void saveRefuses();

private:
    // Qt Test runs all slots on one object, so this directory lasts for the whole run. Files are
    // named after their row, and the GPX test adds .gpx, which keeps rows such as "zero bytes",
    // present in both tables, from sharing a file.
    QTemporaryDir dir;
};

void tst_RouteFiles::loader_data()
{
    QTest::addColumn<QByteArray>("content"); // "<missing>" or "<dir>" for no file
    QTest::addColumn<QString>("warning");
    QTest::newRow("valid") << QByteArray(R"({"track": [], "notes": []})") << "";
    QTest::newRow("valid with surrounding space") << QByteArray(" \n{}\n ") << "";
    QTest::newRow("missing file") << QByteArray("<missing>") << "Roadbook non trovato";
    // A path that exists but is a directory gets the same warning as one that does not exist.
    QTest::newRow("directory") << QByteArray("<dir>") << "Roadbook non trovato";
    // An empty file does exist, so it is reported as invalid JSON and not as missing.
    QTest::newRow("zero bytes") << QByteArray() << "File JSON non valido";
    // The mark is refused although a valid document follows it.
    QTest::newRow("byte-order mark") << QByteArray("\xEF\xBB\xBF{}") << "File JSON non valido";
    // The byte E9 starts a longer sequence in UTF-8, and the quote after it cannot continue one.
    QTest::newRow("not UTF-8") << QByteArray("{\"a\": \"\xE9\"}") << "File JSON non valido";
    QTest::newRow("syntax error") << QByteArray("{\"a\": }") << "File JSON non valido";
    QTest::newRow("text after the document") << QByteArray("{} {}") << "File JSON non valido";
}

void tst_RouteFiles::loader()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, warning);
    // The tag of the row serves as the file name, so rows need distinct tags.
    QString path = dir.filePath(QString::fromLatin1(QTest::currentDataTag()));
    if (content == "<dir>")
        QVERIFY(QDir().mkpath(path));
    else if (content != "<missing>")
        QVERIFY(writeFile(path, content));
    MainWindow w;
    std::optional<json::Value> result;
    // The call runs inside boxesDuring, which hands back the boxes shown meanwhile; the loaded
    // value leaves the lambda by reference.
    const QList<Box> boxes = boxesDuring([&] { result = w.controlla_json_valido(path); });
    // A value and a warning exclude each other: success shows no box, and a refusal shows exactly
    // one.
    QCOMPARE(result.has_value(), warning.isEmpty());
    QCOMPARE(boxes.size(), warning.isEmpty() ? 0 : 1);
    if (!warning.isEmpty()) {
        QCOMPARE(boxes[0].title, QStringLiteral("Errore"));
        QCOMPARE(boxes[0].text, warning);
    }
}

// The rules for the two members differ. A track may be a list or an empty value of another type,
// such as null, false, 0 or {}. For notes only the empty string and the empty object are let
// through beside a list, and null, false and 0 are refused. Either member may be missing.
void tst_RouteFiles::format_data()
{
    QTest::addColumn<QByteArray>("document");
    QTest::addColumn<bool>("valid");
    QTest::newRow("track and notes") << QByteArray(R"({"track": [1], "notes": [{}]})") << true;
    QTest::newRow("no track, no notes") << QByteArray("{}") << true;
    QTest::newRow("empty forms of track") << QByteArray(R"({"track": 0, "notes": ""})") << true;
    QTest::newRow("track null, notes {}") << QByteArray(R"({"track": null, "notes": {}})") << true;
    QTest::newRow("track false") << QByteArray(R"({"track": false})") << true;
    QTest::newRow("top level null") << QByteArray("null") << false;
    QTest::newRow("top level array") << QByteArray("[]") << false;
    QTest::newRow("track a number") << QByteArray(R"({"track": 5})") << false;
    QTest::newRow("track true") << QByteArray(R"({"track": true})") << false;
    QTest::newRow("track a string") << QByteArray(R"({"track": "abc"})") << false;
    // An object is accepted as track only when it is empty; with a member in it, it is neither a
    // list nor an empty value.
    QTest::newRow("track an object") << QByteArray(R"({"track": {"a": 1}})") << false;
    QTest::newRow("notes null") << QByteArray(R"({"notes": null})") << false;
    QTest::newRow("notes false") << QByteArray(R"({"notes": false})") << false;
    QTest::newRow("notes zero") << QByteArray(R"({"notes": 0})") << false;
    QTest::newRow("notes a string") << QByteArray(R"({"notes": "x"})") << false;
    QTest::newRow("notes an object") << QByteArray(R"({"notes": {"a": 1}})") << false;
    // The check has to go through the whole list: the first note here is fine and the second is
    // not.
    QTest::newRow("a note not an object") << QByteArray(R"({"notes": [{}, 3]})") << false;
}

void tst_RouteFiles::format()
{
    QFETCH(QByteArray, document);
    QFETCH(bool, valid);
    // The check is static and returns its refusal, so it needs neither a window nor boxesDuring.
    // An empty optional means the document is accepted.
    const std::optional<MainWindow::Rifiuto> rifiuto =
        MainWindow::controlla_formato_roadbook(doc(document.constData()));
    QCOMPARE(!rifiuto, valid);
    if (!valid)
        QCOMPARE(rifiuto->testo, QStringLiteral("Il roadbook non ha un formato valido"));
}

// The forms that the format check lets through as empty must also be treated as empty by the
// functions that use the document; otherwise later code would take, say, a 0 for a list of points.
void tst_RouteFiles::emptyValues_data()
{
    QTest::addColumn<QByteArray>("document");
    QTest::addColumn<bool>("emptyTrack");
    QTest::addColumn<bool>("hasNotes");
    QTest::newRow("missing") << QByteArray("{}") << true << false;
    QTest::newRow("null") << QByteArray(R"({"track": null, "notes": []})") << true << false;
    QTest::newRow("false") << QByteArray(R"({"track": false, "notes": ""})") << true << false;
    QTest::newRow("zero") << QByteArray(R"({"track": 0, "notes": {}})") << true << false;
    // Negative zero equals zero, so it counts as empty too.
    QTest::newRow("floating zero") << QByteArray(R"({"track": -0.0})") << true << false;
    QTest::newRow("empty string") << QByteArray(R"({"track": ""})") << true << false;
    QTest::newRow("empty object") << QByteArray(R"({"track": {}})") << true << false;
    // Emptiness goes by the length of the list, not by what is in it: a single null still makes a
    // track.
    QTest::newRow("one point, one note")
        << QByteArray(R"({"track": [null], "notes": [{}]})") << false << true;
}

void tst_RouteFiles::emptyValues()
{
    QFETCH(QByteArray, document);
    QFETCH(bool, emptyTrack);
    QFETCH(bool, hasNotes);
    const json::Value d = doc(document.constData());
    QCOMPARE(roadbook::trackIsEmpty(d), emptyTrack);
    // A null pointer stands for missing notes and for empty ones alike, so a caller needs just one
    // test.
    QCOMPARE(roadbook::notes(d) != nullptr, hasNotes);
}

void tst_RouteFiles::noteLookup_data()
{
    QTest::addColumn<QByteArray>("notes");
    QTest::addColumn<QString>("number");
    QTest::addColumn<bool>("exists");
    QTest::addColumn<QString>("idx"); // compact JSON, empty for none

    QTest::newRow("plain") << QByteArray(R"([{"num": 1, "idx": 0}, {"num": 2, "idx": 4}])") << "2"
                           << true << "4";
    // Numbers are compared by value across the two kinds: the typed 5 finds 5.0.
    QTest::newRow("floating num found as integer")
        << QByteArray(R"([{"num": 5.0, "idx": 7}])") << "5" << true << "7";
    QTest::newRow("first match wins")
        << QByteArray(R"([{"num": 3, "idx": 1}, {"num": 3, "idx": 2}])") << "3" << true << "1";
    // The lookup passes idx on as it stands, without asking for a number, so checking its type is
    // left to the caller.
    QTest::newRow("idx given unchanged")
        << QByteArray(R"([{"num": 3, "idx": "x"}])") << "3" << true << "\"x\"";
    // The note exists and yet there is no idx, so an empty answer from get_idx_nota does not mean
    // that the note is missing.
    QTest::newRow("note without idx") << QByteArray(R"([{"num": 3}])") << "3" << true << "";
    // A boolean is not treated as a number, so true does not match 1.
    QTest::newRow("true is not note 1")
        << QByteArray(R"([{"num": true, "idx": 0}])") << "1" << false << "";
    QTest::newRow("string num never matches")
        << QByteArray(R"([{"num": "2", "idx": 0}])") << "2" << false << "";
    // A missing num is not read as 0.
    QTest::newRow("note without num") << QByteArray(R"([{"idx": 0}])") << "0" << false << "";
    QTest::newRow("no notes") << QByteArray("[]") << "1" << false << "";
    QTest::newRow("notes an empty string") << QByteArray("\"\"") << "1" << false << "";
    // This number is larger than the int64 maximum, 9223372036854775807, and must still be found.
    QTest::newRow("twenty digits") << QByteArray(R"([{"num": 12345678901234567890, "idx": 9}])")
                                   << "12345678901234567890" << true << "9";
    // The two numbers differ by one in the last digit. As doubles they would be equal, since
    // neighbouring doubles of this size lie 2048 apart, so the comparison has to be exact.
    QTest::newRow("twenty digits, one off")
        << QByteArray(R"([{"num": 12345678901234567890, "idx": 9}])") << "12345678901234567891"
        << false << "";
}

void tst_RouteFiles::noteLookup()
{
    QFETCH(QByteArray, notes);
    QFETCH(QString, number);
    QFETCH(bool, exists);
    QFETCH(QString, idx);
    MainWindow w;
    const json::Value d = doc(("{\"notes\": " + notes + "}").constData());
    // Each row gives plain digits, so the optional holds a number and can be dereferenced.
    const json::Value n = *MainWindow::leggi_numero_nota(number);
    QCOMPARE(w.nota_esiste(d, n), exists);
    std::optional<json::Value> got = w.get_idx_nota(d, n);
    // No idx becomes an empty string, which differs from any idx in the rows, since even an empty
    // JSON string is written with its two quotes.
    QCOMPARE(got ? compact(*got) : QString(), idx);
    // The deviation's walk finds each of its two notes by the same rule, whichever it is: as
    // both notes at once, then as the start note and as the final one beside a number no note
    // has.
    using Code = roadbook::DeviationRefusal::Code;
    const json::Value other = parsed("-1");
    const json::Value points = parsed(R"([{"lat": 1, "lon": 1}, {"lat": 2, "lon": 2}])");
    // The same number is given as start and as final note, so a single walk has to fill both
    // places from one note.
    const roadbook::DeviationAnswer both = roadbook::deviate(d, n, n, points);
    QCOMPARE(both.notesFound, exists);
    // The idx values are read whether or not the deviation itself was refused; the document has no
    // track, and only the lookup matters here.
    QCOMPARE(both.idxStart ? compact(*both.idxStart) : QString(), idx);
    QCOMPARE(both.idxFinal ? compact(*both.idxFinal) : QString(), idx);
    // The start note is judged first. If n exists, the refusal is about the final note, -1; if n
    // is missing as well, it is about the start note. Either way there is a refusal to
    // dereference, because no row has a note -1.
    QCOMPARE(roadbook::deviate(d, n, other, points).refusal->code,
             exists ? Code::FinalMissing : Code::StartMissing);
    // Here the start note is the missing one, so the code stays the same whether or not the final
    // note exists.
    QCOMPARE(roadbook::deviate(d, other, n, points).refusal->code, Code::StartMissing);
}

// The warning and the points are separate expectations, because the test and the read ask
// different things. The test wants well-formed XML with at least two track points and does not
// look at their coordinates; the read turns the coordinates into numbers. A file can therefore
// pass the test and still give no points, as several rows below show.
void tst_RouteFiles::gpx_data()
{
    QTest::addColumn<QByteArray>("content"); // "<missing>" for no file
    QTest::addColumn<QString>("warning");    // of the test; empty when it passes
    QTest::addColumn<QString>("points");     // what the read gives, compact JSON

    const QByteArray ns = "xmlns=\"http://www.topografix.com/GPX/1/1\"";
    // Within this function the lambda hides the helper doc above; it wraps a body in a gpx root
    // with the given attributes.
    auto doc = [&](const QByteArray &body, const QByteArray &attrs) {
        return "<?xml version=\"1.0\"?><gpx " + attrs + ">" + body + "</gpx>";
    };
    // The second point has a sign, an exponent and a child element: 2e1 must read as 20.0, and ele
    // must not disturb the point.
    const QByteArray two = "<trk><trkseg><trkpt lat=\"45\" lon=\"9.5\"/>"
                           "<trkpt lat=\"-1.25\" lon=\"2e1\"><ele>3</ele></trkpt></trkseg></trk>";
    const QString twoPoints = R"([{"lat": 45.0, "lon": 9.5}, {"lat": -1.25, "lon": 20.0}])";

    QTest::newRow("GPX 1.1 namespace") << doc(two, ns) << "" << twoPoints;
    QTest::newRow("no namespace") << doc(two, "version=\"1.1\"") << "" << twoPoints;
    // The namespace is matched by its URI, so the prefix chosen in the file does not matter.
    QTest::newRow("prefix-bound namespace")
        << QByteArray("<g:gpx xmlns:g=\"http://www.topografix.com/GPX/1/1\"><g:trk><g:trkseg>"
                      "<g:trkpt lat=\"1\" lon=\"2\"/><g:trkpt lat=\"3\" lon=\"4\"/>"
                      "</g:trkseg></g:trk></g:gpx>")
        << ""
        << R"([{"lat": 1.0, "lon": 2.0}, {"lat": 3.0, "lon": 4.0}])";
    // Plain trkpt elements count only when there are none in the GPX 1.1 namespace: 9,9 and 8,8
    // are dropped here, while the "no namespace" row takes plain ones. The depth does not matter,
    // as one of the points taken sits directly under the root.
    QTest::newRow("namespaced taken, plain ignored")
        << QByteArray("<gpx xmlns:g=\"http://www.topografix.com/GPX/1/1\"><trkpt lat=\"9\" "
                      "lon=\"9\"/><g:trkpt lat=\"1\" lon=\"2\"/><trk><g:trkpt lat=\"3\" "
                      "lon=\"4\"/><trkpt lat=\"8\" lon=\"8\"/></trk></gpx>")
        << ""
        << R"([{"lat": 1.0, "lon": 2.0}, {"lat": 3.0, "lon": 4.0}])";
    // Points come in document order, across segments and tracks. Route points and waypoints are
    // left out, even when they stand between two tracks.
    QTest::newRow("segments and tracks run together")
        << doc("<trk><trkseg><trkpt lat=\"1\" lon=\"1\"/></trkseg><trkseg><trkpt lat=\"2\" "
               "lon=\"2\"/></trkseg></trk><rte><rtept lat=\"7\" lon=\"7\"/></rte><trk><trkseg>"
               "<trkpt lat=\"3\" lon=\"3\"/></trkseg></trk><wpt lat=\"6\" lon=\"6\"/>",
               ns)
        << ""
        << R"([{"lat": 1.0, "lon": 1.0}, {"lat": 2.0, "lon": 2.0}, {"lat": 3.0, "lon": 3.0}])";
    // Points in another namespace are neither GPX 1.1 points nor plain ones, so none are found.
    QTest::newRow("GPX 1.0 namespace") << doc(two, "xmlns=\"http://www.topografix.com/GPX/1/0\"")
                                       << "GPX non valido o senza punti traccia"
                                       << "[]";
    // The minimum of two belongs to the test alone; the read still gives the single point.
    QTest::newRow("one trkpt") << doc("<trk><trkseg><trkpt lat=\"1\" lon=\"1\"/></trkseg></trk>",
                                      ns)
                               << "GPX non valido o senza punti traccia"
                               << R"([{"lat": 1.0, "lon": 1.0}])";
    // Only elements below the root are searched. The outer trkpt is the root itself, which leaves
    // one point, too few for the test.
    QTest::newRow("root trkpt not taken")
        << QByteArray("<trkpt lat=\"1\" lon=\"1\"><trkpt lat=\"2\" lon=\"2\"/></trkpt>")
        << "GPX non valido o senza punti traccia"
        << R"([{"lat": 2.0, "lon": 2.0}])";
    // The test counts elements, so two are enough. The read skips the point without lon and keeps
    // the other.
    QTest::newRow("missing lon passes the test, read gives one")
        << doc("<trkpt lat=\"1\" lon=\"1\"/><trkpt lat=\"2\"/>", ns) << ""
        << R"([{"lat": 1.0, "lon": 1.0}])";
    // A coordinate that is present but unreadable costs the whole list, not just its own point:
    // the first point here is good and is still not given.
    QTest::newRow("letters in lat")
        << doc("<trkpt lat=\"1\" lon=\"1\"/><trkpt lat=\"abc\" lon=\"2\"/>", ns) << ""
        << "[]";
    QTest::newRow("decimal comma")
        << doc("<trkpt lat=\"45,5\" lon=\"1\"/><trkpt lat=\"2\" lon=\"2\"/>", ns) << ""
        << "[]";
    // Common number parsers, such as strtod, accept this word, so it has to be ruled out
    // explicitly.
    QTest::newRow("nan word") << doc("<trkpt lat=\"nan\" lon=\"1\"/><trkpt lat=\"2\" lon=\"2\"/>",
                                     ns)
                              << ""
                              << "[]";
    // The two bytes form one decimal digit of another script, and only ASCII digits are read.
    QTest::newRow("non-ASCII digit")
        << doc("<trkpt lat=\"\xD9\xA3\" lon=\"1\"/><trkpt lat=\"2\" lon=\"2\"/>", ns) << ""
        << "[]";
    // Spaces around the number, a bare point on either side, a plus sign and a capital E are all
    // accepted: +1E2 gives 100.0, and -0 keeps its sign.
    QTest::newRow("forms that read")
        << doc("<trkpt lat=\" 5. \" lon=\".5\"/><trkpt lat=\"+1E2\" lon=\"-0\"/>", ns) << ""
        << R"([{"lat": 5.0, "lon": 0.5}, {"lat": 100.0, "lon": -0.0}])";
    // The cut falls inside the closing gpx tag, after both points. Points met before the fault
    // must not be given, so the read returns an empty list.
    QTest::newRow("malformed XML") << doc(two, ns).chopped(3) << "File GPX non valido"
                                   << "[]";
    QTest::newRow("not XML") << QByteArray("ciao") << "File GPX non valido"
                             << "[]";
    QTest::newRow("zero bytes") << QByteArray() << "File GPX non valido"
                                << "[]";
    QTest::newRow("missing file") << QByteArray("<missing>") << "Traccia GPX non trovata"
                                  << "[]";
}

void tst_RouteFiles::gpx()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, warning);
    QFETCH(QString, points);
    const QString path = dir.filePath(QString::fromLatin1(QTest::currentDataTag()) + ".gpx");
    if (content != "<missing>")
        QVERIFY(writeFile(path, content));
    MainWindow w;
    bool valid = warning.isEmpty();
    const QList<Box> boxes = boxesDuring([&] { valid = w.controlla_gpx_valido(path); });
    QCOMPARE(valid, warning.isEmpty());
    QCOMPARE(boxes.size(), warning.isEmpty() ? 0 : 1);
    if (!warning.isEmpty()) {
        QCOMPARE(boxes[0].title, QStringLiteral("Errore"));
        QCOMPARE(boxes[0].text, warning);
    }
    // The read is called whatever the test said: a missing or malformed file must give an empty
    // list.
    QCOMPARE(compact(w.leggi_punti_gpx(path)), points);
    // The full XML parser alone gives the same selection as the fast scanner in front of it.
    if (content != "<missing>")
        QCOMPARE(readersPart(content), QString());
}

// Within a click the points come from the read that tested the file, even when the file has
// changed since; once the click is over, nothing of it is kept.
void tst_RouteFiles::oneReadPerClick()
{
    auto track = [](const char *points) {
        return "<gpx xmlns=\"http://www.topografix.com/GPX/1/1\">" + QByteArray(points) + "</gpx>";
    };
    const QByteArray first = track("<trkpt lat=\"1\" lon=\"2\"/><trkpt lat=\"3\" lon=\"4\"/>");
    const QByteArray second = track("<trkpt lat=\"5\" lon=\"6\"/><trkpt lat=\"7\" lon=\"8\"/>");
    const QString path = dir.filePath("clic.gpx"), other = dir.filePath("altro.gpx");
    QVERIFY(writeFile(path, first));
    QVERIFY(writeFile(other, second));
    MainWindow w;
    {
        // The click lasts as long as this object, so the inner block sets the span in which a read
        // is kept.
        MainWindow::Clic clic(w);
        QVERIFY(w.controlla_gpx_valido(path));
        // The file changes between the test and the read; the points expected next are still the
        // old ones.
        QVERIFY(writeFile(path, second));
        QCOMPARE(compact(w.leggi_punti_gpx(path)),
                 QStringLiteral(R"([{"lat": 1.0, "lon": 2.0}, {"lat": 3.0, "lon": 4.0}])"));
        // What is kept belongs to one path. This file was not tested during the click, so its
        // points come from the disk.
        QCOMPARE(compact(w.leggi_punti_gpx(other)),
                 QStringLiteral(R"([{"lat": 5.0, "lon": 6.0}, {"lat": 7.0, "lon": 8.0}])"));
    }
    // The click has ended with the block above, so the new content is seen now.
    QCOMPARE(compact(w.leggi_punti_gpx(path)),
             QStringLiteral(R"([{"lat": 5.0, "lon": 6.0}, {"lat": 7.0, "lon": 8.0}])"));
    // Without a click, the test keeps nothing for a later read.
    QVERIFY(w.controlla_gpx_valido(other));
    QVERIFY(writeFile(other, first));
    QCOMPARE(compact(w.leggi_punti_gpx(other)),
             QStringLiteral(R"([{"lat": 1.0, "lon": 2.0}, {"lat": 3.0, "lon": 4.0}])"));
}

// The platform is an argument, so the rules for both kinds of path can be tested on one system.
// The enum travels as an int, and outputPath turns it back.
void tst_RouteFiles::outputPath_data()
{
    using P = MainWindow::Piattaforma;
    QTest::addColumn<QString>("input");
    QTest::addColumn<int>("platform");
    QTest::addColumn<QString>("output");
    QTest::newRow("posix absolute")
        << "/home/u/rally.json" << int(P::Posix) << "/home/u/DEV_rally.json";
    QTest::newRow("posix bare name") << "rally.json" << int(P::Posix) << "DEV_rally.json";
    QTest::newRow("posix relative") << "dir/rally.json" << int(P::Posix) << "dir/DEV_rally.json";
    QTest::newRow("posix root") << "/rally.json" << int(P::Posix) << "/DEV_rally.json";
    // The directory part loses its trailing separators before one is put back, so a// becomes a/.
    QTest::newRow("posix doubled separator")
        << "a//rally.json" << int(P::Posix) << "a/DEV_rally.json";
    // On Posix a backslash is an ordinary character, so the whole text is one file name and the
    // prefix goes in front of it.
    QTest::newRow("posix backslash is a name")
        << "a\\rally.json" << int(P::Posix) << "DEV_a\\rally.json";
    // A prefix already there is not recognised, so working on an earlier result gives a new name
    // and leaves that result alone.
    QTest::newRow("posix prefix repeats")
        << "/x/DEV_rally.json" << int(P::Posix) << "/x/DEV_DEV_rally.json";
    // On Windows both kinds of slash separate. The one put before the file name is a backslash,
    // and those inside the directory part stay as they were.
    QTest::newRow("windows forward slashes")
        << "C:/Users/u/rally.json" << int(P::Windows) << "C:/Users/u\\DEV_rally.json";
    QTest::newRow("windows backslashes")
        << "C:\\Users\\u\\rally.json" << int(P::Windows) << "C:\\Users\\u\\DEV_rally.json";
    QTest::newRow("windows bare drive") << "C:rally.json" << int(P::Windows) << "C:DEV_rally.json";
    QTest::newRow("windows drive root")
        << "C:\\rally.json" << int(P::Windows) << "C:\\DEV_rally.json";
    QTest::newRow("windows bare name") << "rally.json" << int(P::Windows) << "DEV_rally.json";
    QTest::newRow("windows share")
        << "\\\\srv\\share\\rally.json" << int(P::Windows) << "\\\\srv\\share\\DEV_rally.json";
}

void tst_RouteFiles::outputPath()
{
    QFETCH(QString, input);
    QFETCH(int, platform);
    QFETCH(QString, output);
    QCOMPARE(MainWindow::percorso_risultato(input, QStringLiteral("DEV_"),
                                            MainWindow::Piattaforma(platform)),
             output);
}

void tst_RouteFiles::saveReplacesExistingFile()
{
    // A directory of its own lets the test demand an exact list of files at the end.
    QTemporaryDir here;
    const QString input = here.filePath("rally.json");
    const QByteArray original = R"({"a": 1, "track": [], "b": 2})";
    QVERIFY(writeFile(input, original));
    QVERIFY(writeFile(here.filePath("PRL_rally.json"), "old content that is longer than the new"));
    MainWindow w;
    const json::Value d = doc(original.constData());
    json::Value track = json::Value::array();
    track.push_back(json::Value(1));
    std::optional<QString> out = w.salva_json_prolungamento(d, input, track, json::Value::array());
    QCOMPARE(out.value_or(QString()), here.filePath("PRL_rally.json"));
    // The new track takes the place of the old one, between a and b, while notes, which the input
    // lacks, goes to the end. The bytes also fix the indent of two spaces and the absence of a
    // final newline.
    QCOMPARE(readFile(*out), QByteArray("{\n  \"a\": 1,\n  \"track\": [\n    1\n  ],\n  \"b\": 2,\n"
                                        "  \"notes\": []\n}"));
    QCOMPARE(readFile(input), original);
    // The save must not change the document in memory either, not just the input file.
    QCOMPARE(compact(d), QStringLiteral(R"({"a": 1, "track": [], "b": 2})"));
    // Nothing but the input and the result may remain, so a temporary file left behind would fail
    // here.
    QCOMPARE(entries(here.path()), QStringList({"PRL_rally.json", "rally.json"}));
}

void tst_RouteFiles::saveRefuses_data()
{
    QTest::addColumn<QString>("obstacle");
    QTest::addColumn<QByteArray>("document");
    const QByteArray plain = R"({"track": [1], "notes": []})";
    QTest::newRow("directory in the way") << "dir" << plain;
    // Through either link the output name leads to the input's own content, so writing there could
    // destroy the input.
    QTest::newRow("symbolic link to the input") << "symlink" << plain;
    QTest::newRow("hard link to the input") << "hardlink" << plain;
    // These escapes parse, but a lone surrogate cannot be written as UTF-8. Both strings and keys
    // have to be checked, hence the two rows.
    QTest::newRow("lone surrogate") << "" << QByteArray(R"({"s": "\ud800", "track": []})");
    QTest::newRow("lone surrogate in a key") << "" << QByteArray(R"({"\udc00": 1})");
}

void tst_RouteFiles::saveRefuses()
{
    QFETCH(QString, obstacle);
    QFETCH(QByteArray, document);
    QTemporaryDir here;
    const QString input = here.filePath("rally.json");
    const QString output = here.filePath("DEV_rally.json");
    QVERIFY(writeFile(input, document));
    // The directory is given a subdirectory, so it is not empty and cannot simply be removed or
    // replaced. QFile::link makes symbolic links on Posix, so the hard link needs the system call.
    if (obstacle == "dir")
        QVERIFY(QDir().mkpath(output + "/inside"));
    else if (obstacle == "symlink")
        QVERIFY(QFile::link(input, output));
    else if (obstacle == "hardlink")
        QCOMPARE(::link(input.toLocal8Bit().constData(), output.toLocal8Bit().constData()), 0);
    // Listed once the obstacle is in place, so that the later comparison covers it as well.
    const QStringList before = entries(here.path());

    MainWindow w;
    std::optional<QString> out = w.salva_json_deviazione(
        doc(document.constData()), input, json::Value::array(), json::Value::array());
    // The refusal is an empty optional. The checks after it make sure that the attempt left no
    // trace: same input, same list of files and, for the directory, the same content.
    QVERIFY(!out);
    QCOMPARE(readFile(input), document);
    QCOMPARE(entries(here.path()), before);
    if (obstacle == "dir")
        QVERIFY(QFileInfo(output + "/inside").isDir());
}

// Provides main() with an application object, which the windows made in these tests need before
// they can be constructed.
QTEST_MAIN(tst_RouteFiles)
#include "tst_routefiles.moc"
