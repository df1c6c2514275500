/*
 * Checks how the main window loads a JSON roadbook, reads the track points of a GPX file and
 * writes its result beside the input. Most rows feed a text through a temporary file or straight
 * into the parsing functions, then compare the value returned, the message boxes shown and the
 * files left behind. The GPX half leans on one idea: a text is selected twice, by the fast scanner
 * backed by expat and by the full parser alone, and any difference in verdict, error or points is
 * a failure. Rows that write files share one temporary directory and are kept apart by their
 * names.
 */
#include "mainwindow.h"
#include "roadbook.h"
#include "testutil.h"

#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

namespace {

// Values are compared as text, so key order and the sign of a floating zero count as differences.
QString compact(const json::Value &v)
{
    return QString::fromStdString(json::writeCompact(v));
}

// What the fast scanner in front of expat and expat alone disagree on for `text`: the
// verdict, its explanation, the track points selected and their coordinates; "" when nothing.
QString readersPart(const QByteArray &text)
{
    const gpx::Selection fast = gpx::select(text, gpx::Reader::Fast);
    const gpx::Selection full = gpx::select(text, gpx::Reader::Full);
    QStringList parts;
    // The error texts are compared even when both verdicts agree, so two refusals that give
    // different reasons or places are reported too.
    if (fast.wellFormed != full.wellFormed || fast.error != full.error)
        parts << "verdict: " + fast.error + " | " + full.error;
    if (fast.elements != full.elements)
        parts << QStringLiteral("elements: %1 | %2").arg(fast.elements).arg(full.elements);
    if (fast.unreadableCoordinates != full.unreadableCoordinates)
        parts << QStringLiteral("unreadable coordinates");
    // The element counts can agree while a coordinate differs, for instance when one reader misses
    // a default from a DTD, so the points are compared on their own.
    if (compact(fast.points) != compact(full.points))
        parts << QStringLiteral("points");
    return parts.join(QStringLiteral("; "));
}

// Dereferences the parse result without a check, so the text has to be valid JSON. Rows that need
// broken JSON go through a file and controlla_json_valido() instead.
json::Value doc(const char *text)
{
    return *json::parse(text);
}

} // namespace

// The slots ending in _data fill the table that the slot of the same name is then run over, once
// per row. A QVERIFY or QCOMPARE that fails leaves the slot at once, which is why many of them
// stand just before an index or a dereference.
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
    void readersAgree_data();
    void readersAgree();
    void readersAgreeOnEdges();
    void refusalsAlike_data();
    void refusalsAlike();
    void oneReadPerClick();
    void entityBound_data();
    void entityBound();
    void outputPath_data();
    void outputPath();
    void saveReplacesExistingFile();
    void saveRefuses_data();
    void saveRefuses();

private:
    // Lives as long as the test object, so files of earlier rows are still there in later ones.
    // loader() names its files after the row, gpx() and entityBound() after the row plus ".gpx": a
    // row name must be usable as a file name, and must not be shared by those last two.
    QTemporaryDir dir;
};

void tst_RouteFiles::loader_data()
{
    QTest::addColumn<QByteArray>("content"); // "<missing>" or "<dir>" for no file
    QTest::addColumn<QString>("warning");
    QTest::newRow("valid") << QByteArray(R"({"track": [], "notes": []})") << "";
    // White space around the document is allowed, line ends included; a second value after it is
    // not, as the last row shows.
    QTest::newRow("valid with surrounding space") << QByteArray(" \n{}\n ") << "";
    QTest::newRow("missing file") << QByteArray("<missing>") << "Roadbook non trovato";
    // A path that exists but is a directory gets the same warning as a missing file.
    QTest::newRow("directory") << QByteArray("<dir>") << "Roadbook non trovato";
    // An empty file is found, so the complaint is about its JSON and not about the path.
    QTest::newRow("zero bytes") << QByteArray() << "File JSON non valido";
    // The mark is refused in front of JSON, while the GPX readers accept it in front of XML.
    QTest::newRow("byte-order mark") << QByteArray("\xEF\xBB\xBF{}") << "File JSON non valido";
    // The byte E9 opens a sequence of three bytes in UTF-8, and the quote after it cannot continue
    // one.
    QTest::newRow("not UTF-8") << QByteArray("{\"a\": \"\xE9\"}") << "File JSON non valido";
    QTest::newRow("syntax error") << QByteArray("{\"a\": }") << "File JSON non valido";
    QTest::newRow("text after the document") << QByteArray("{} {}") << "File JSON non valido";
}

void tst_RouteFiles::loader()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, warning);
    // For "<missing>" nothing is created at this path, so the row works only if no other test
    // wrote a file of that name.
    QString path = dir.filePath(QString::fromLatin1(QTest::currentDataTag()));
    if (content == "<dir>")
        QVERIFY(QDir().mkpath(path));
    else if (content != "<missing>")
        QVERIFY(writeFile(path, content));
    MainWindow w;
    std::optional<json::Value> result;
    // The window is called inside boxesDuring() so that the warning can be examined as data:
    // title, text and how many there were.
    const QList<Box> boxes = boxesDuring([&] { result = w.controlla_json_valido(path); });
    QCOMPARE(result.has_value(), warning.isEmpty());
    // Exactly one box for a refusal and none for success. Checking the number first also makes
    // boxes[0] valid below.
    QCOMPARE(boxes.size(), warning.isEmpty() ? 0 : 1);
    if (!warning.isEmpty()) {
        QCOMPARE(boxes[0].title, QStringLiteral("Errore"));
        QCOMPARE(boxes[0].text, warning);
    }
}

// The two keys follow different rules. A track may be an array or an empty value of another kind,
// such as 0, null or false; notes may be an array or an empty string or object, but null, false
// and 0 are refused. Either key may be missing.
void tst_RouteFiles::format_data()
{
    QTest::addColumn<QByteArray>("document");
    QTest::addColumn<bool>("valid");
    QTest::newRow("track and notes") << QByteArray(R"({"track": [1], "notes": [{}]})") << true;
    QTest::newRow("no track, no notes") << QByteArray("{}") << true;
    QTest::newRow("empty forms of track") << QByteArray(R"({"track": 0, "notes": ""})") << true;
    QTest::newRow("track null, notes {}") << QByteArray(R"({"track": null, "notes": {}})") << true;
    QTest::newRow("track false") << QByteArray(R"({"track": false})") << true;
    // Only an object will do at the top level, even though an empty array would be a harmless
    // value for either key.
    QTest::newRow("top level null") << QByteArray("null") << false;
    QTest::newRow("top level array") << QByteArray("[]") << false;
    QTest::newRow("track a number") << QByteArray(R"({"track": 5})") << false;
    QTest::newRow("track true") << QByteArray(R"({"track": true})") << false;
    QTest::newRow("track a string") << QByteArray(R"({"track": "abc"})") << false;
    QTest::newRow("track an object") << QByteArray(R"({"track": {"a": 1}})") << false;
    QTest::newRow("notes null") << QByteArray(R"({"notes": null})") << false;
    QTest::newRow("notes false") << QByteArray(R"({"notes": false})") << false;
    QTest::newRow("notes zero") << QByteArray(R"({"notes": 0})") << false;
    QTest::newRow("notes a string") << QByteArray(R"({"notes": "x"})") << false;
    QTest::newRow("notes an object") << QByteArray(R"({"notes": {"a": 1}})") << false;
    // The first note is a proper object and the second is not, so a check that looked only at the
    // first would let this pass.
    QTest::newRow("a note not an object") << QByteArray(R"({"notes": [{}, 3]})") << false;
}

void tst_RouteFiles::format()
{
    QFETCH(QByteArray, document);
    QFETCH(bool, valid);
    // The result is a refusal: no value means that the format was accepted. The call is static, so
    // it needs no window.
    const std::optional<MainWindow::Rifiuto> rifiuto =
        MainWindow::controlla_formato_roadbook(doc(document.constData()));
    // Fails before the text is read when a refusal was expected and none came.
    QCOMPARE(!rifiuto, valid);
    if (!valid)
        QCOMPARE(rifiuto->testo, QStringLiteral("Il roadbook non ha un formato valido"));
}

// The documents are ones the format check lets through, with the different empty forms of both
// keys; they must all be treated as no track and no notes.
void tst_RouteFiles::emptyValues_data()
{
    QTest::addColumn<QByteArray>("document");
    QTest::addColumn<bool>("emptyTrack");
    QTest::addColumn<bool>("hasNotes");
    QTest::newRow("missing") << QByteArray("{}") << true << false;
    QTest::newRow("null") << QByteArray(R"({"track": null, "notes": []})") << true << false;
    QTest::newRow("false") << QByteArray(R"({"track": false, "notes": ""})") << true << false;
    QTest::newRow("zero") << QByteArray(R"({"track": 0, "notes": {}})") << true << false;
    // Negative zero equals zero, so a track of -0.0 is empty as well, although it is written
    // differently from 0.
    QTest::newRow("floating zero") << QByteArray(R"({"track": -0.0})") << true << false;
    QTest::newRow("empty string") << QByteArray(R"({"track": ""})") << true << false;
    QTest::newRow("empty object") << QByteArray(R"({"track": {}})") << true << false;
    // An array with one null in it is not empty: the length decides, not what the element holds.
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
    // notes() answers with a pointer, null both when the key is missing and when its value is one
    // of the empty forms.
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
    // Numbers match by value, so 5.0 in the file is found by the integer 5 that the user's text
    // gives.
    QTest::newRow("floating num found as integer")
        << QByteArray(R"([{"num": 5.0, "idx": 7}])") << "5" << true << "7";
    // Both notes have number 3; the idx must be 1, from the one that stands first in the array.
    QTest::newRow("first match wins")
        << QByteArray(R"([{"num": 3, "idx": 1}, {"num": 3, "idx": 2}])") << "3" << true << "1";
    // The idx is passed on whatever its type. The expected text keeps its JSON quotes, because the
    // value is a string and not a bare x.
    QTest::newRow("idx given unchanged")
        << QByteArray(R"([{"num": 3, "idx": "x"}])") << "3" << true << "\"x\"";
    // The note exists but has nothing to give for idx, so existence and idx have to be tested
    // separately.
    QTest::newRow("note without idx") << QByteArray(R"([{"num": 3}])") << "3" << true << "";
    // A boolean never stands for a number here, so true must not match 1.
    QTest::newRow("true is not note 1")
        << QByteArray(R"([{"num": true, "idx": 0}])") << "1" << false << "";
    QTest::newRow("string num never matches")
        << QByteArray(R"([{"num": "2", "idx": 0}])") << "2" << false << "";
    // A missing num must not be taken for 0.
    QTest::newRow("note without num") << QByteArray(R"([{"idx": 0}])") << "0" << false << "";
    QTest::newRow("no notes") << QByteArray("[]") << "1" << false << "";
    QTest::newRow("notes an empty string") << QByteArray("\"\"") << "1" << false << "";
    // This number is beyond a signed 64-bit integer, whose largest value is about 9.2 * 10^18.
    QTest::newRow("twenty digits") << QByteArray(R"([{"num": 12345678901234567890, "idx": 9}])")
                                   << "12345678901234567890" << true << "9";
    // Near 1.2 * 10^19 neighbouring doubles lie 2048 apart, so 12345678901234567890 and
    // 12345678901234567891 become the same double. Comparing through double would find a note that
    // is not there.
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
    // The row gives only the array, which is wrapped into a document here. The joined text is a
    // temporary, but it lives until doc() has returned its parsed value.
    const json::Value d = doc(("{\"notes\": " + notes + "}").constData());
    // Dereferenced at once, so the number of a row must be a text that leggi_numero_nota()
    // accepts.
    const json::Value n = *MainWindow::leggi_numero_nota(number);
    QCOMPARE(w.nota_esiste(d, n), exists);
    std::optional<json::Value> got = w.get_idx_nota(d, n);
    // A missing note and a note without idx both give an empty text here; the existence check
    // above tells them apart.
    QCOMPARE(got ? compact(*got) : QString(), idx);
    // The deviation's walk finds each of its two notes by the same rule, whichever it is.
    const json::Value other = parsed("-1");
    // The number sought is passed once as the start and once as the final note. No row has a note
    // numbered -1, so the other place stays empty and whichever is filled is the one looked for.
    for (const roadbook::NotePair &pair :
         {roadbook::findNotes(d, n, other), roadbook::findNotes(d, other, n)}) {
        const std::optional<roadbook::FoundNote> &found = pair.start ? pair.start : pair.final;
        QCOMPARE(found.has_value(), exists);
        // An absent note is turned into an absent idx, to be compared in the same way as the
        // result of get_idx_nota().
        const std::optional<json::Value> foundIdx = found ? found->idx() : std::nullopt;
        QCOMPARE(foundIdx ? compact(*foundIdx) : QString(), idx);
    }
}

void tst_RouteFiles::gpx_data()
{
    QTest::addColumn<QByteArray>("content"); // "<missing>" for no file
    QTest::addColumn<QString>("warning");    // of the test; empty when it passes
    // Separate from the warning because the test and the read follow different rules: a file can
    // pass the test and give no points, or be refused and still give one.
    QTest::addColumn<QString>("points");     // what the read gives, compact JSON

    const QByteArray ns = "xmlns=\"http://www.topografix.com/GPX/1/1\"";
    // Hides the JSON helper of the same name for the rest of this function; here it builds a GPX
    // text with the given root attributes.
    auto doc = [&](const QByteArray &body, const QByteArray &attrs) {
        return "<?xml version=\"1.0\"?><gpx " + attrs + ">" + body + "</gpx>";
    };
    // The second point checks a negative latitude, an exponent (2e1 is 20.0) and a point with a
    // child element.
    const QByteArray two = "<trk><trkseg><trkpt lat=\"45\" lon=\"9.5\"/>"
                           "<trkpt lat=\"-1.25\" lon=\"2e1\"><ele>3</ele></trkpt></trkseg></trk>";
    const QString twoPoints = R"([{"lat": 45.0, "lon": 9.5}, {"lat": -1.25, "lon": 20.0}])";

    QTest::newRow("GPX 1.1 namespace") << doc(two, ns) << "" << twoPoints;
    QTest::newRow("no namespace") << doc(two, "version=\"1.1\"") << "" << twoPoints;
    QTest::newRow("prefix-bound namespace")
        << QByteArray("<g:gpx xmlns:g=\"http://www.topografix.com/GPX/1/1\"><g:trk><g:trkseg>"
                      "<g:trkpt lat=\"1\" lon=\"2\"/><g:trkpt lat=\"3\" lon=\"4\"/>"
                      "</g:trkseg></g:trk></g:gpx>")
        << ""
        << R"([{"lat": 1.0, "lon": 2.0}, {"lat": 3.0, "lon": 4.0}])";
    // Once there are points in the GPX 1.1 namespace, those without one are left out, at whatever
    // level they stand: 9,9 and 8,8 are absent from the result.
    QTest::newRow("namespaced taken, plain ignored")
        << QByteArray("<gpx xmlns:g=\"http://www.topografix.com/GPX/1/1\"><trkpt lat=\"9\" "
                      "lon=\"9\"/><g:trkpt lat=\"1\" lon=\"2\"/><trk><g:trkpt lat=\"3\" "
                      "lon=\"4\"/><trkpt lat=\"8\" lon=\"8\"/></trk></gpx>")
        << ""
        << R"([{"lat": 1.0, "lon": 2.0}, {"lat": 3.0, "lon": 4.0}])";
    // Points are joined in document order across segments and tracks. The route point 7,7 between
    // the tracks and the waypoint 6,6 at the end are not taken.
    QTest::newRow("segments and tracks run together")
        << doc("<trk><trkseg><trkpt lat=\"1\" lon=\"1\"/></trkseg><trkseg><trkpt lat=\"2\" "
               "lon=\"2\"/></trkseg></trk><rte><rtept lat=\"7\" lon=\"7\"/></rte><trk><trkseg>"
               "<trkpt lat=\"3\" lon=\"3\"/></trkseg></trk><wpt lat=\"6\" lon=\"6\"/>",
               ns)
        << ""
        << R"([{"lat": 1.0, "lon": 1.0}, {"lat": 2.0, "lon": 2.0}, {"lat": 3.0, "lon": 3.0}])";
    QTest::newRow("GPX 1.0 namespace") << doc(two, "xmlns=\"http://www.topografix.com/GPX/1/0\"")
                                       << "GPX non valido o senza punti traccia"
                                       << "[]";
    // The test wants at least two points. The read has no such limit and gives the single one.
    QTest::newRow("one trkpt") << doc("<trk><trkseg><trkpt lat=\"1\" lon=\"1\"/></trkseg></trk>",
                                      ns)
                               << "GPX non valido o senza punti traccia"
                               << R"([{"lat": 1.0, "lon": 1.0}])";
    // The text has two trkpt elements, but the outer one is the root and does not count, which
    // leaves one and so a refusal.
    QTest::newRow("root trkpt not taken")
        << QByteArray("<trkpt lat=\"1\" lon=\"1\"><trkpt lat=\"2\" lon=\"2\"/></trkpt>")
        << "GPX non valido o senza punti traccia"
        << R"([{"lat": 2.0, "lon": 2.0}])";
    // The test counts elements and not coordinates, so two points pass. The read then drops the
    // one that lacks lon and keeps the other.
    QTest::newRow("missing lon passes the test, read gives one")
        << doc("<trkpt lat=\"1\" lon=\"1\"/><trkpt lat=\"2\"/>", ns) << ""
        << R"([{"lat": 1.0, "lon": 1.0}])";
    // A coordinate that is present but cannot be read empties the whole list, unlike a missing
    // one, which costs only its own point.
    QTest::newRow("letters in lat")
        << doc("<trkpt lat=\"1\" lon=\"1\"/><trkpt lat=\"abc\" lon=\"2\"/>", ns) << ""
        << "[]";
    QTest::newRow("decimal comma")
        << doc("<trkpt lat=\"45,5\" lon=\"1\"/><trkpt lat=\"2\" lon=\"2\"/>", ns) << ""
        << "[]";
    QTest::newRow("nan word") << doc("<trkpt lat=\"nan\" lon=\"1\"/><trkpt lat=\"2\" lon=\"2\"/>",
                                     ns)
                              << ""
                              << "[]";
    // The two bytes are U+0663, a digit in Unicode but not one that a coordinate may use.
    QTest::newRow("non-ASCII digit")
        << doc("<trkpt lat=\"\xD9\xA3\" lon=\"1\"/><trkpt lat=\"2\" lon=\"2\"/>", ns) << ""
        << "[]";
    // Surrounding spaces, a bare leading or trailing point, a plus sign and a capital E are all
    // read. The last value keeps its sign as -0.0.
    QTest::newRow("forms that read")
        << doc("<trkpt lat=\" 5. \" lon=\".5\"/><trkpt lat=\"+1E2\" lon=\"-0\"/>", ns) << ""
        << R"([{"lat": 5.0, "lon": 0.5}, {"lat": 100.0, "lon": -0.0}])";
    // Cutting three characters leaves the end tag as "</g", so the points are complete but the
    // document is not.
    QTest::newRow("malformed XML") << doc(two, ns).chopped(3) << "File GPX non valido"
                                   << "[]";
    QTest::newRow("not XML") << QByteArray("ciao") << "File GPX non valido"
                             << "[]";
    QTest::newRow("zero bytes") << QByteArray() << "File GPX non valido"
                                << "[]";
    // A missing file has its own warning, different from that of an empty one just above.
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
    // Overwritten by the call inside the lambda; it is declared out here so that the answer
    // outlives boxesDuring().
    bool valid = warning.isEmpty();
    const QList<Box> boxes = boxesDuring([&] { valid = w.controlla_gpx_valido(path); });
    QCOMPARE(valid, warning.isEmpty());
    QCOMPARE(boxes.size(), warning.isEmpty() ? 0 : 1);
    if (!warning.isEmpty()) {
        QCOMPARE(boxes[0].title, QStringLiteral("Errore"));
        QCOMPARE(boxes[0].text, warning);
    }
    // The read is called even after a refusal: it must cope with malformed and missing files by
    // giving an empty array.
    QCOMPARE(compact(w.leggi_punti_gpx(path)), points);
    // The full XML parser alone gives the same selection as the fast scanner in front of it.
    if (content != "<missing>")
        QCOMPARE(readersPart(content), QString());
}

void tst_RouteFiles::readersAgree_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("wellFormed");
    // The number of trkpt elements selected, whether or not their coordinates can be read; 0 for a
    // text that is refused.
    QTest::addColumn<int>("trkpt");

    // One point in single quotes and closed in its tag, one in double quotes with an end tag. They
    // account for 2 of the expected number in the rows that use them.
    const QByteArray pts = "<trkpt lat='1' lon='2'/><trkpt lat=\"3\" lon=\"4\"></trkpt>";
    // The attributes are appended right after the namespace, so a row has to start them with a
    // space.
    auto gpx = [&](const QByteArray &inner, const QByteArray &attrs = "") {
        return "<gpx xmlns=\"http://www.topografix.com/GPX/1/1\"" + attrs + ">" + inner + "</gpx>";
    };
    auto row = [](const char *name, const QByteArray &c, bool ok, int n) {
        QTest::newRow(name) << c << ok << n;
    };
    // The trkpt inside CDATA is text, so only the two of pts count.
    row("declaration, comments, instruction, CDATA",
        "<?xml version='1.0' encoding='utf-8' standalone='no'?>\n<!-- c --><?pi x?>" +
            gpx("<!-- in -->" + pts + "<desc><![CDATA[<trkpt lat='9' lon='9'/>]]></desc>") +
            "\n<!-- after -->\n",
        true, 2);
    row("schema attributes and references in text",
        gpx("<name>a &amp; b &#233; &#x10FFFF; \xC3\xA9</name>" + pts,
            " xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
            "xsi:schemaLocation=\"x y\" xml:lang=\"it\""),
        true, 2);
    // Inside trk the points are in no namespace, although the root declares one. Both are still
    // taken, since no point in the GPX 1.1 namespace is there to displace them.
    row("default namespace undeclared below", gpx("<trk xmlns=''>" + pts + "</trk>"), true, 2);
    row("byte-order mark", "\xEF\xBB\xBF" + gpx(pts), true, 2);
    row("Latin-1 declaration",
        "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>" + gpx("<name>\xE9</name>" + pts), true,
        2);
    row("non-ASCII element name", gpx("<n\xC3\xA9>x</n\xC3\xA9>" + pts), true, 2);
    // &#49; is the digit 1, so the first point is an ordinary one and makes three with pts.
    row("entity reference in an attribute", gpx("<trkpt lat='&#49;' lon='2'/>" + pts), true, 3);
    row("tab in an attribute", gpx("<trkpt lat='\t1' lon='2'/>"), true, 1);
    row("duplicate attribute", gpx("<trkpt lat='1' lat='2' lon='3'/>" + pts), false, 0);
    // The names a:x and b:x look different, but both prefixes are bound to u, so the two
    // attributes have the same expanded name. XML namespaces forbid that.
    row("same attribute by two prefixes", gpx("<t a:x='1' b:x='2'/>", " xmlns:a='u' xmlns:b='u'"),
        false, 0);
    row("unbound prefix", gpx("<q:trkpt lat='1' lon='2'/>" + pts), false, 0);
    row("mismatched end tag", gpx("<trk></trkseg>" + pts), false, 0);
    row("two roots", gpx(pts) + "<gpx/>", false, 0);
    row("text after the root", gpx(pts) + "x", false, 0);
    row("CDATA end in text", gpx("]]>" + pts), false, 0);
    row("character reference to NUL", gpx("&#0;" + pts), false, 0);
    row("U+FFFF in text", gpx("\xEF\xBF\xBF" + pts), false, 0);
    row("double hyphen in a comment", gpx("<!-- a -- b -->" + pts), false, 0);
    // An XML declaration is allowed only as the very first thing; one space before it is enough
    // for a refusal.
    row("declaration not at the start", " <?xml version='1.0'?>" + gpx(pts), false, 0);
    row("control character", gpx("\x01" + pts), false, 0);
    row("truncated tag", gpx(pts).chopped(2), false, 0);
    row("attribute without space", gpx("<trkpt lat='1'lon='2'/>"), false, 0);
    row("less-than in an attribute", gpx("<trkpt lat='<1' lon='2'/>"), false, 0);

    // Forms that exporters write, which the fast scanner reads itself.
    row("schema location over several lines",
        gpx(pts, " xmlns:xsi='http://www.w3.org/2001/XMLSchema-instance'\n"
                 " xsi:schemaLocation='http://www.topografix.com/GPX/1/1\r\n\t"
                 "http://www.topografix.com/GPX/1/1/gpx.xsd'"),
        true, 2);
    row("coordinates padded with line ends and tabs",
        gpx("<trkpt lat='\n\t45.5\r\n' lon=' 9\t'/><trkpt lat='1\r' lon='\r\n2'/>"), true, 2);
    // The line end becomes a space and leaves "4 5", which is no number. The text is well-formed
    // all the same, and the element is counted.
    row("line end inside a coordinate", gpx("<trkpt lat='4\n5' lon='9'/>" + pts), true, 3);
    row("references in other attributes", gpx("<link href='a?b=1&amp;c=&#50;&#x33;&quot;'/>" + pts),
        true, 2);
    // A character reference must give the same value as the character itself: " 1" here, with the
    // space in front.
    row("space reference in a coordinate", gpx("<trkpt lat='&#32;1' lon='2'/>" + pts), true, 3);
    // A tab written as a reference stays a tab, while a literal one is normalised to a space. The
    // scanner has to keep both straight to agree with the parser.
    row("tab reference in a coordinate", gpx("<trkpt lat='1&#9;' lon='2'/>" + pts), true, 3);
    row("unknown entity in an attribute", gpx("<a x='&e;'/>" + pts), false, 0);
    // Normalised, both namespace names are "u v": one attribute given twice.
    row("line end in a namespace name",
        gpx("<t a:x='1' b:x='2'/>", " xmlns:a='u\nv' xmlns:b='u v'"), false, 0);
    row("byte-order mark and UTF-8 declaration",
        "\xEF\xBB\xBF<?xml version='1.0' encoding='UTF-8'?>" + gpx(pts), true, 2);
    // What an editor leaves when it saves a Latin-1 file as UTF-8: the mark wins.
    row("byte-order mark and Latin-1 declaration",
        "\xEF\xBB\xBF<?xml version='1.0' encoding='ISO-8859-1'?>" + gpx(pts), true, 2);
    row("version 10 in the declaration", "<?xml version='10'?>" + gpx(pts), true, 2);
    row("version 1.1 in the declaration", "<?xml version='1.1'?>" + gpx(pts), true, 2);
    // A "<" may not get into an attribute value by way of an entity either, so the declaration is
    // fine and its use is refused.
    row("entity holding '<' in an attribute value",
        "<!DOCTYPE gpx [<!ENTITY e '<b/>'>]>" + gpx("<a x='&e;'/>" + pts), false, 0);
    // Characters XML forbids in names.
    row("NUL in an element name", gpx(QByteArray("<a\0b/>", 6) + pts), false, 0);
    row("U+0001 in an attribute name", gpx("<a b\x01='1'/>" + pts), false, 0);
    row("U+FFFE in an element name", gpx("<a\xEF\xBF\xBE/>" + pts), false, 0);
    row("Latin-1 in text, attributes and comments",
        "<?xml version='1.0' encoding='iso-8859-1'?>" +
            gpx("<name>Citt\xE0 \x80\x9F\xFF</name><a n='\xE9\xA0'/><!-- \xB0 -->" + pts),
        true, 2);
    // The literal is split because a hexadecimal escape takes in all the hex digits that follow:
    // "\xB11" would be one escape and not a byte and a 1.
    row("Latin-1 byte in a coordinate",
        "<?xml version='1.0' encoding='ISO-8859-1'?>" + gpx("<trkpt lat='\xB1"
                                                            "1' lon='2'/>"),
        true, 1);
    // The last byte of the namespace name is not the digit 1, so the points are in a foreign
    // namespace: the text is well-formed and none of them is selected.
    row("Latin-1 in the namespace name",
        "<?xml version='1.0' encoding='ISO-8859-1'?><gpx "
        "xmlns='http://www.topografix.com/GPX/1/\xB9'>" +
            pts + "</gpx>",
        true, 0);
    row("Latin-1 control character",
        "<?xml version='1.0' encoding='ISO-8859-1'?>" + gpx("<a>\x01</a>" + pts), false, 0);
    // The byte C3 announces a second byte, but "<" follows. The mark at the start must not exempt
    // the rest from being checked.
    row("UTF-8 byte order mark, then invalid UTF-8", "\xEF\xBB\xBF" + gpx("<a>\xC3</a>" + pts),
        false, 0);
    // The markup characters in the CDATA section are plain text, and the line ends in the comment
    // must not upset the place of the next point.
    row("CRLF and a comment and CDATA between points",
        gpx("\r\n<trkpt lat='1' lon='2'/>\r\n<!-- lap\r\n -->\r\n<![CDATA[ <x> & ]]>\r\n"
            "<trkpt lat='3' lon='4'/>\r\n"),
        true, 2);

    // Other encodings that the first bytes show are read decoded, as the parser decodes them.
    auto in = [](const QByteArray &utf8, QStringConverter::Encoding e, bool bom = true) {
        // Converted to a QByteArray before the statement ends, because what encode() returns
        // refers to the temporary encoder.
        return QByteArray(QStringEncoder(e, bom ? QStringConverter::Flag::WriteBom
                                                : QStringConverter::Flag::Default)
                              .encode(QString::fromUtf8(utf8)));
    };
    using C = QStringConverter;
    const QByteArray utf16 = "<?xml version='1.0' encoding='UTF-16'?>";
    row("UTF-16 LE, declared",
        in(utf16 + gpx("<name>\xC3\xA9 \xF0\x9F\x98\x80</name>" + pts), C::Utf16LE), true, 2);
    // Without a mark the encoding has to be told from the first bytes, 00 3C for "<".
    row("UTF-16 BE, undeclared, no mark", in(gpx(pts), C::Utf16BE, false), true, 2);
    // The mark of UTF-32 LE is FF FE 00 00 and begins with that of UTF-16 LE, so two bytes are not
    // enough to decide.
    row("UTF-32 LE", in(gpx(pts), C::Utf32LE), true, 2);
    // Decoded again as the declaration says, the text is no longer XML.
    row("UTF-16 declaring UTF-8",
        in("<?xml version='1.0' encoding='UTF-8'?>" + gpx(pts), C::Utf16LE), false, 0);
    // The mark says little-endian and the declaration big-endian; the text is refused instead of
    // one being preferred.
    row("UTF-16 LE declaring big-endian",
        in("<?xml version='1.0' encoding='UTF-16BE'?>" + gpx(pts), C::Utf16LE), false, 0);
    row("UTF-16 declaring no such encoding",
        in("<?xml version='1.0' encoding='x-none'?>" + gpx(pts), C::Utf16LE), false, 0);
    row("UTF-32 declaring UTF-8",
        in("<?xml version='1.0' encoding='UTF-8'?>" + gpx(pts), C::Utf32LE), false, 0);
    // The declared name says nothing of byte order, so it fits the mark and the text is read.
    row("UTF-32 BE declared", in("<?xml version='1.0' encoding='UTF-32'?>" + gpx(pts), C::Utf32BE),
        true, 2);
    // Encodings of one byte per character that expat does not know, and one of several.
    row("windows-1252 declared",
        "<?xml version='1.0' encoding='windows-1252'?>" + gpx("<name>\x80 \xE8</name>" + pts), true,
        2);
    // The byte 80 is a valid character in windows-1252, so the text is well-formed, but the
    // namespace is not a GPX one and no point is taken.
    row("windows-1252 namespace name",
        "<?xml version='1.0' encoding='windows-1252'?><gpx xmlns='urn:\x80'>" + pts + "</gpx>",
        true, 0);
    row("Shift_JIS declared",
        "<?xml version='1.0' encoding='Shift_JIS'?>" + gpx("<name>\x93\x8C\x8B\x9E</name>" + pts),
        true, 2);
    // 85 is the first byte of a pair in Shift_JIS and a space cannot be the second, so decoding
    // fails and the text is refused.
    row("Shift_JIS with a byte it cannot decode",
        "<?xml version='1.0' encoding='Shift_JIS'?>" + gpx("<name>\x85\x20</name>" + pts), false,
        0);
    row("US-ASCII declared", "<?xml version='1.0' encoding='US-ASCII'?>" + gpx(pts), true, 2);
    row("US-ASCII with a byte beyond it",
        "<?xml version='1.0' encoding='US-ASCII'?>" + gpx("<name>\xE9</name>" + pts), false, 0);
    // Each &p; adds one point to the two of pts, four in all. Only a reader that expands entities
    // sees them.
    row("points from an entity",
        "<!DOCTYPE gpx [<!ENTITY p '<trkpt lat=\"5\" lon=\"6\"/>'>]>" + gpx("&p;&p;" + pts), true,
        4);

    // Behind a document type declaration: the scanner passes over one that changes nothing.
    const QByteArray plainDtd = "<!DOCTYPE gpx [<!ELEMENT gpx ANY>]>\n";
    row("DTD that changes nothing", plainDtd + gpx(pts), true, 2);
    row("DTD that changes nothing, then a body not well-formed", plainDtd + gpx(pts + "<a>"), false,
        0);
    // The first point gets lat 7 from the DTD. The count is 2 with or without the default, so a
    // reader that ignored it would show up only in the comparison of the points.
    row("DTD defaulting lat",
        "<!DOCTYPE gpx [<!ATTLIST trkpt lat CDATA '7'>]>" +
            gpx("<trkpt lon='2'/><trkpt lat='3' lon='4'/>"),
        true, 2);
    // The ">" that ends the element declaration is missing, while in the next row it is the
    // closing "]>" of the DTD.
    row("DTD not well-formed", "<!DOCTYPE gpx [<!ELEMENT gpx ANY]>" + gpx(pts), false, 0);
    row("DTD cut short", "<!DOCTYPE gpx [<!ELEMENT gpx ANY>" + gpx(pts), false, 0);
    row("two DTDs", "<!DOCTYPE gpx><!DOCTYPE gpx>" + gpx(pts), false, 0);
    row("DTD after the root", gpx(pts) + "<!DOCTYPE gpx>", false, 0);
    row("DTD before the declaration", "<!DOCTYPE gpx><?xml version='1.0'?>" + gpx(pts), false, 0);

    // Names of any length are names.
    const QByteArray longName(5000, 'n');
    // With 5000 characters a name is longer than a small fixed buffer would hold; the points after
    // it must still be found.
    row("long element name", gpx("<" + longName + "/>" + pts), true, 2);
    row("long attribute name", gpx("<a " + longName + "='1'/>" + pts), true, 2);
    row("long prefix", gpx("<" + longName + ":a/>" + pts, " xmlns:" + longName + "='u'"), true, 2);

    // Elements of many attributes and namespace bindings, past the few compared one by one.
    QByteArray many, bindings;
    // Forty prefixes share twenty namespace names: p1 and p21 are both bound to u1, p7 to u7 alone
    // among p0 to p19. The rows below rely on these pairs.
    for (int i = 0; i < 40; ++i) {
        many += " a" + QByteArray::number(i) + "='" + QByteArray::number(i) + "'";
        bindings += " xmlns:p" + QByteArray::number(i) + "='u" + QByteArray::number(i % 20) + "'";
    }
    row("many attributes", gpx("<trkpt" + many + " lat='1' lon='2'/><trkpt lat='3' lon='4'/>"),
        true, 2);
    // a17 is already among the forty, so its second appearance must be found however far back the
    // first one is.
    row("many attributes, one repeated", gpx("<trkpt" + many + " a17='x' lat='1' lon='2'/>"), false,
        0);
    // p7 and p8 stand for different names, so p7:x and p8:x may share an element. The trkpt with
    // prefix p39 is in u19 and is not counted, which leaves the two of pts.
    row("many bindings",
        gpx("<p3:t p7:x='1' p8:x='2'/><p39:trkpt lat='1' lon='2'/>" + pts, bindings), true, 2);
    // Both attributes resolve to x in u1, so the clash shows only after the prefixes are looked
    // up.
    row("many bindings, one name twice by two prefixes",
        gpx("<t p1:x='1' p21:x='2'/>" + pts, bindings), false, 0);
    // A namespace declaration is an attribute too: given twice, it is a repeated attribute.
    row("many bindings, one prefix bound twice", gpx("<t" + bindings + " xmlns:p7='w'/>" + pts),
        false, 0);
    row("many attributes, the default namespace twice",
        gpx("<t" + many + " xmlns='a' xmlns='b'/>" + pts), false, 0);
    // The same prefixes may be declared again on an inner element; the rule against repeats holds
    // within one tag.
    row("many bindings, all bound again inside", gpx("<t" + bindings + "/>" + pts, bindings), true,
        2);
    // The last prefix bound is p39, so p40 is the nearest one that has to be found missing.
    row("many bindings, an unbound prefix", gpx("<p40:t/>" + pts, bindings), false, 0);
    // Inside t the prefix p5 means GPX 1.1 and its point counts. After t it means u5 again and the
    // second point does not, hence 1.
    row("many bindings, one rebound inside",
        gpx("<t xmlns:p5='http://www.topografix.com/GPX/1/1'><p5:trkpt lat='1' lon='2'/></t>"
            "<p5:trkpt lat='3' lon='4'/>",
            bindings),
        true, 1);
    // The binding of q has to vanish with its empty element, or the next one would be accepted.
    row("many bindings, a binding gone after its element",
        gpx("<t xmlns:q='u'/><q:t/>" + pts, bindings), false, 0);
}

// The fast scanner and the full XML parser agree on every text, and on the verdict expected.
void tst_RouteFiles::readersAgree()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, wellFormed);
    QFETCH(int, trkpt);
    const gpx::Selection full = gpx::select(content, gpx::Reader::Full);
    // Only the full parser is held to the expected verdict and count directly. The fast reader is
    // tied to them by the comparison in the last line.
    QCOMPARE(full.wellFormed, wellFormed);
    QCOMPARE(full.elements, std::size_t(trkpt));
    QCOMPARE(readersPart(content), QString());
}

// Corners of XML where the two readers could part: each text gets the same selection.
void tst_RouteFiles::readersAgreeOnEdges()
{
    // No verdict is written down for these texts: some are well-formed and some are not, and only
    // the agreement of the two readers is checked.
    const char *const texts[] = {
        "<gpx><a>\xC2\x85</a><trkpt lat='1' lon='2'/></gpx>",
        "<gpx><a x='\xC2\x85'/><trkpt lat='1' lon='2'/></gpx>",
        "<gpx><a>&#x85;</a><trkpt lat='1' lon='2'/></gpx>",
        "<gpx><a>\xEF\xB7\x90</a><trkpt lat='1' lon='2'/></gpx>",
        "<gpx><a>\x7f</a><trkpt lat='1' lon='2'/></gpx>",
        "<gpx><a>&#xFFFE;</a><trkpt lat='1' lon='2'/></gpx>",
        "<gpx><a>&#xD800;</a><trkpt lat='1' lon='2'/></gpx>",
        "<gpx><a>&#1114111;</a><trkpt lat='1' lon='2'/></gpx>",
        "<gpx><a>&#x110000;</a><trkpt lat='1' lon='2'/></gpx>",
        "<gpx><_a.b-c>x</_a.b-c><trkpt lat='1' lon='2'/></gpx>",
        "<gpx><a:b xmlns:a='u'/><trkpt lat='1' lon='2'/></gpx>",
        "<gpx xmlns:a=''><trkpt lat='1' lon='2'/></gpx>",
        "<gpx><xmlns:a/><trkpt lat='1' lon='2'/></gpx>",
        "<gpx><a xmlns:xml='http://www.w3.org/XML/1998/namespace'/><trkpt lat='1' lon='2'/></gpx>",
        "<gpx><?pi?><?pi ?><?pi x ?><?xml-stylesheet a?><trkpt lat='1' lon='2'/></gpx>",
        "<gpx><?XmL x?><trkpt lat='1' lon='2'/></gpx>",
        "<gpx><!----><trkpt lat='1' lon='2'/></gpx>",
        "<gpx><!-- - --><trkpt lat='1' lon='2'/></gpx>",
        "<?xml version='1.0'?><gpx><trkpt lat='1' lon='2'/></gpx>",
        "<?xml version='1.0' ?><gpx><trkpt lat='1' lon='2'/></gpx>",
        "<?xml version = '1.0' encoding = 'UTF-8' standalone = 'yes' ?><gpx/>",
        "<?xml version='1.0'encoding='UTF-8'?><gpx/>",
        "<?xml version='1.1'?><gpx><trkpt lat='1' lon='2'/></gpx>",
        "<gpx><trkpt lat='1' lon='2' ></trkpt ><trkpt lat = '3' lon= '4'/></gpx >",
        "<gpx>\r\n<trkpt lat='1' lon='2'/></gpx>",
        "<gpx><trkpt lat='1' lon='2'/></gpx>\r\n\t ",
        "<gpx><trkpt lat='1' lon='2'/><trkpt a:lat='1' xmlns:a='u' lat='5' lon='6'/></gpx>",
        "<gpx><t xmlns:a='u' xmlns:b='u' a:x='1' b:y='2'/></gpx>",
        "<gpx><a>]]</a><a>]></a></gpx>",
        "<gpx><![CDATA[x]]></gpx>",
        "<gpx>text<trkpt lat='1' lon='2'/>tail</gpx>",
        "<gpx><trkpt lat='1' lon='2'></gpx>",
        "<gpx/><!-- after --><?pi after?>",
        "<gpx:gpx xmlns:gpx='http://www.topografix.com/GPX/1/1'><gpx:trkpt lat='1' "
        "lon='2'/></gpx:gpx>",
        "<gpx xmlns='http://www.topografix.com/GPX/1/1'><trkpt xmlns='' lat='1' lon='2'/><trkpt "
        "lat='3' lon='4'/></gpx>",
        "<gpx><trkpt lat=\"1\" lon='2\"'/></gpx>",
        "<gpx><trkpt lat='&lt;' lon='2'/></gpx>",
        "<a:gpx xmlns:a='x'><a:b/></a:gpx>",
        "<gpx><a x='1' x ='2'/></gpx>",
        "<gpx><a\xC3\xA9/></gpx>",
        "<gpx><a b\xC3\xA9='1'/></gpx>",
        "<gpx><a>\xF4\x8F\xBF\xBF</a></gpx>",
        "<gpx><a>\xEF\xBF\xBD</a></gpx>",
    };
    // UTF-16 texts with what UTF-8 cannot hold, or XML does not allow.
    const char16_t *const utf16[] = {
        u"\xFEFF<gpx><a>\xD800</a><trkpt lat='1' lon='2'/></gpx>",
        u"\xFEFF<gpx><a x='\xDC00'/><trkpt lat='1' lon='2'/></gpx>",
        u"\xFEFF<gpx><?pi \xD800?><trkpt lat='1' lon='2'/></gpx>",
        u"\xFEFF<gpx><a>\xFFFE</a><trkpt lat='1' lon='2'/></gpx>",
        u"\xFEFF\xFEFF<gpx><trkpt lat='1' lon='2'/></gpx>",
        u"\xFEFF<?xml version='1.0' encoding='utf-16le'?><gpx><trkpt lat='1' lon='2'/></gpx>",
    };
    QList<QByteArray> contents;
    for (const char *text : texts)
        contents.append(QByteArray(text));
    for (const char16_t *text : utf16) {
        // The length in bytes is twice the number of 16-bit units, and the units are copied in the
        // byte order of the machine. The text declaring utf-16le therefore fits a little-endian
        // one.
        const QStringView v(text);
        contents.append(QByteArray(reinterpret_cast<const char *>(v.data()), v.size() * 2));
    }
    // The failing text is shown in hexadecimal, since it can hold NUL bytes, which would cut the
    // message short, or bytes that do not print.
    for (const QByteArray &content : contents)
        QVERIFY2(readersPart(content).isEmpty(), content.toHex().constData());
}

void tst_RouteFiles::refusalsAlike_data()
{
    QTest::addColumn<QByteArray>("content");
    // Puts line ends of all three kinds, characters of two and four bytes, a namespace reset and
    // rebound by prefix, a comment, a reference, CDATA and an instruction close together, so that
    // a cut or a wrong byte falls inside each of them.
    const QByteArray body =
        "<gpx xmlns='http://www.topografix.com/GPX/1/1' xmlns:x='urn:x'>\r\n"
        "<trk><name>Citt\xC3\xA0 \xF0\x9F\x98\x80</name><x:e a='1'/>\n"
        "<trkseg xmlns=''><!-- giro --><trkpt lat='1' lon='2'><ele>3</ele></trkpt>\r"
        "<x:trkpt x:k='&amp;'/><![CDATA[ <a> ]]><?pi x?>\n"
        "<trkpt lat='3' lon='4'/></trkseg></trk>\n</gpx>\n<!-- fine -->\n";
    QTest::newRow("UTF-8") << "<?xml version='1.0' encoding='UTF-8'?>\n" + body;
    QTest::newRow("UTF-8 with a byte-order mark") << "\xEF\xBB\xBF" + body;
    QTest::newRow("UTF-8 on one line") << "<?xml version='1.0' encoding='UTF-8'?>" +
                                              QByteArray(body).replace("\r", "").replace("\n", "");
    QTest::newRow("UTF-8 on one line with a byte-order mark")
        << "\xEF\xBB\xBF" + QByteArray(body).replace("\r", "").replace("\n", "");
    // The seven bytes of the accented letter, the space and the emoji become two Latin-1 bytes.
    // They are replaced in a copy, since replace() changes the array it is called on.
    QTest::newRow("ISO-8859-1 on one line")
        << "<?xml version='1.0' encoding='ISO-8859-1'?>" +
               QByteArray(body).replace("\r", "").replace("\n", "").replace(
                   "\xC3\xA0 \xF0\x9F\x98\x80", "\xE0\xFF");
    QTest::newRow("UTF-8 behind a DTD")
        << "<?xml version='1.0' encoding='UTF-8'?>\n<!DOCTYPE gpx [\n<!ELEMENT gpx ANY>\n"
           "<!-- n -->\n]>\n" +
               body;
    // The non-ASCII letter stands in a comment of the DTD, so bytes and characters already differ
    // in number before the root begins.
    QTest::newRow("UTF-8 with a byte-order mark behind a DTD")
        << "\xEF\xBB\xBF<!DOCTYPE gpx [\n<!ELEMENT gpx ANY>\n<!-- citt\xC3\xA0 -->\n]>\n" + body;
    QTest::newRow("ISO-8859-1 behind a DTD")
        << "<?xml version='1.0' encoding='ISO-8859-1'?>\n<!DOCTYPE gpx [<!-- citt\xE0 -->]>" +
               QByteArray(body).replace("\xC3\xA0 \xF0\x9F\x98\x80", "\xE0\xFF");
    QTest::newRow("ISO-8859-1") << "<?xml version='1.0' encoding='ISO-8859-1'?>\n" +
                                       QByteArray(body).replace("\xC3\xA0 \xF0\x9F\x98\x80",
                                                                "\xE0\xFF");
}

// A file reads the same whichever pass reads it, cut short anywhere or with a wrong byte
// anywhere: the fast scanner hands a file it stops on to expat, which reads on from there and
// must find the same points, or the same first error in the same place, as when it reads
// the whole file.
void tst_RouteFiles::refusalsAlike()
{
    QFETCH(QByteArray, content);
    auto alike = [](const QByteArray &text) { return readersPart(text).isEmpty(); };
    int refused = 0;
    // For each position one text is cut there and five have that byte replaced. The first cut, at
    // 0, is the empty text.
    for (qsizetype n = 0; n < content.size(); ++n) {
        QVERIFY2(alike(content.left(n)), qPrintable(QStringLiteral("cut at %1").arg(n)));
        for (const char wrong : {'<', '&', '\x01', '\xC3', '>'}) {
            QByteArray changed = content;
            // The byte written may be the one already there, as with "<" over "<". The text is
            // then unchanged and the readers simply have to agree on it.
            changed[n] = wrong;
            // The cast makes the byte C3 print as 195 where char is signed, and not as a negative
            // number.
            QVERIFY2(alike(changed), qPrintable(QStringLiteral("byte %1 at %2")
                                                    .arg(int(static_cast<unsigned char>(wrong)))
                                                    .arg(n)));
            // Counts the refusals among the changed texts alone; the cut ones are not included.
            refused += !gpx::select(changed).wellFormed;
        }
    }
    // Five changes are made at each position, so this asks for more than one refusal in five.
    // Below that the loop would mostly be comparing texts that read without error.
    QVERIFY(refused > content.size()); // the changes reach the refusals, not only declines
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
        // The click lasts as long as this object, and the inner block is there to end it before
        // the next read.
        const MainWindow::GpxDelClic clic(w);
        QVERIFY(w.controlla_gpx_valido(path));
        // Replaces the file between the test and the read, so the points returned show which of
        // the two contents was used.
        QVERIFY(writeFile(path, second));
        QCOMPARE(compact(w.leggi_punti_gpx(path)),
                 QStringLiteral(R"([{"lat": 1.0, "lon": 2.0}, {"lat": 3.0, "lon": 4.0}])"));
        // The other file was not tested in this click, so it is read from disk: what is kept for
        // one path must not be handed out for another.
        QCOMPARE(compact(w.leggi_punti_gpx(other)),
                 QStringLiteral(R"([{"lat": 5.0, "lon": 6.0}, {"lat": 7.0, "lon": 8.0}])"));
    }
    // The same path now gives the second content, so the kept read went away with the click.
    QCOMPARE(compact(w.leggi_punti_gpx(path)),
             QStringLiteral(R"([{"lat": 5.0, "lon": 6.0}, {"lat": 7.0, "lon": 8.0}])"));
    // Without a click, the test keeps nothing for a later read.
    QVERIFY(w.controlla_gpx_valido(other));
    // Changed after a test made outside a click; the read below must see the new content.
    QVERIFY(writeFile(other, first));
    QCOMPARE(compact(w.leggi_punti_gpx(other)),
             QStringLiteral(R"([{"lat": 1.0, "lon": 2.0}, {"lat": 3.0, "lon": 4.0}])"));
}

void tst_RouteFiles::entityBound_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("valid");

    // An entity of 100,000 characters: referenced 2,000 times it would add 200 million, far
    // past the bound of about a million; 5 references add half a million. In ISO-8859-1 its
    // bytes would read as 50,000 characters of UTF-8: the count must use the declared encoding.
    const QString big = QStringLiteral("\u00C3\u00A9").repeated(50000);
    // The references take the place of %1 in the last argument, which lets a row put them in a
    // comment, in CDATA or in an attribute while the rest of the document stays the same.
    auto text = [&](const QString &declaration, int references, const QString &around = "%1") {
        QString refs;
        for (int i = 0; i < references; ++i)
            refs += u"&e;";
        return declaration + "<!DOCTYPE gpx [<!ENTITY e \"" + big +
               "\">]><gpx xmlns=\"http://www.topografix.com/GPX/1/1\"><desc>" + around.arg(refs) +
               "</desc><trkpt lat=\"1\" lon=\"2\"/><trkpt lat=\"3\" lon=\"4\"/></gpx>";
    };
    // Writes a mark so that the rows without a declaration can still be recognised as UTF-16.
    auto encoded = [](const QString &t, QStringConverter::Encoding e) {
        return QByteArray(QStringEncoder(e, QStringConverter::Flag::WriteBom).encode(t));
    };
    const QString utf16 = "<?xml version=\"1.0\" encoding=\"UTF-16\"?>";
    const QString latin1 = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>";
    using C = QStringConverter;
    QTest::newRow("UTF-8, within") << text("", 5).toUtf8() << true;
    QTest::newRow("UTF-8, past") << text("", 2000).toUtf8() << false;
    QTest::newRow("UTF-16 LE, within") << encoded(text(utf16, 5), C::Utf16LE) << true;
    QTest::newRow("UTF-16 LE, past") << encoded(text(utf16, 2000), C::Utf16LE) << false;
    QTest::newRow("UTF-16 BE, within") << encoded(text("", 5), C::Utf16BE) << true;
    QTest::newRow("UTF-16 BE, past") << encoded(text("", 2000), C::Utf16BE) << false;
    // Converts the text to the encoding it declares; each character of the entity has to become
    // one byte for the count to be the intended one.
    QTest::newRow("ISO-8859-1, within") << text(latin1, 5).toLatin1() << true;
    QTest::newRow("ISO-8859-1, past") << text(latin1, 2000).toLatin1() << false;
    // References the parser does not expand add nothing.
    QTest::newRow("references in a comment") << text("", 2000, "<!-- %1 -->").toUtf8() << true;
    QTest::newRow("references in CDATA") << text("", 2000, "<![CDATA[%1]]>").toUtf8() << true;
    // The reference in the comment adds nothing, but those after it do: skipping must stop where
    // the comment ends.
    QTest::newRow("references after a comment")
        << text("", 2000, "<!-- &e; -->%1").toUtf8() << false;
    // The inserted text closes the desc element and opens another with the references in its
    // attribute, so the end tag that follows still matches.
    QTest::newRow("references in an attribute")
        << text("", 2000, "</desc><desc a=\"%1\">").toUtf8() << false;
    QTest::newRow("references in an attribute, within")
        << text("", 5, "</desc><desc a=\"%1\">").toUtf8() << true;
    // arg() fills both places marked %1, so there are 12 references and 1.2 million characters.
    // Either place alone would add 600,000 and stay within the bound, so the two must be added up.
    QTest::newRow("references in content and attributes, past together")
        << text("", 6, "</desc><desc a=\"%1\">%1").toUtf8() << false;
    // Each level holds ten references to the one below: 10^7 characters from a short text.
    QString nested = "<!DOCTYPE gpx [<!ENTITY a0 \"xxxxxxxxxx\">";
    // a0 is 10 characters long, a1 100, and so on up to a6 with 10^7. One reference to a6 is
    // enough to pass the bound.
    for (int level = 1; level <= 6; ++level)
        nested += QString("<!ENTITY a%1 \"%2\">")
                      .arg(level)
                      .arg(QString("&a%1;").arg(level - 1).repeated(10));
    nested += "]><gpx><trkpt lat=\"1\" lon=\"2\"/><trkpt lat=\"3\" lon=\"4\"/>&a6;</gpx>";
    QTest::newRow("nested entities") << nested.toUtf8() << false;
    // Empty entities add no characters, but a million expansions of them cost the parser as
    // much time as a bomb: expat's own guard on amplification refuses them as one.
    QString empty = "<!DOCTYPE gpx [<!ENTITY z \"\"><!ENTITY a \"" + QString("&z;").repeated(1000) +
                    "\"><!ENTITY b \"" + QString("&a;").repeated(1000) + "\">]><gpx><desc>" +
                    QString("&b;").repeated(10) +
                    "</desc><trkpt lat=\"1\" lon=\"2\"/><trkpt lat=\"3\" lon=\"4\"/></gpx>";
    // Ten references to b, each holding 1000 of a, each holding 1000 of z, make 10^7 expansions
    // without one character of text.
    QTest::newRow("ten million expansions of an empty entity") << empty.toUtf8() << false;
    QString few = "<!DOCTYPE gpx [<!ENTITY z \"\"><!ENTITY a \"" + QString("&z;").repeated(10) +
                  "\">]><gpx><desc>" + QString("&a;").repeated(10) +
                  "</desc><trkpt lat=\"1\" lon=\"2\"/><trkpt lat=\"3\" lon=\"4\"/></gpx>";
    // Ten times ten expansions are harmless, so empty entities are not refused as such.
    QTest::newRow("a hundred expansions of an empty entity") << few.toUtf8() << true;
    // The first declaration of a name is the one expanded; a later one is never used.
    auto twice = [&](const QString &first, const QString &second) {
        QString refs;
        for (int i = 0; i < 2000; ++i)
            refs += u"&e;";
        return ("<!DOCTYPE gpx [<!ENTITY e \"" + first + "\"><!ENTITY e \"" + second +
                "\">]><gpx xmlns=\"http://www.topografix.com/GPX/1/1\"><desc>" + refs +
                "</desc><trkpt lat=\"1\" lon=\"2\"/><trkpt lat=\"3\" lon=\"4\"/></gpx>")
            .toUtf8();
    };
    // The declarations are the same two in reverse order. With the large one first the 2000
    // references are far past the bound; with "y" first they add only 2000 characters.
    QTest::newRow("declared twice, large first") << twice(big, "y") << false;
    QTest::newRow("declared twice, large second") << twice("y", big) << true;
}

// Entity references may add about a million characters in all, whatever the encoding;
// the refusal is the one for a text that is not well-formed.
void tst_RouteFiles::entityBound()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, valid);
    const gpx::Selection s = gpx::select(content);
    QCOMPARE(s.wellFormed, valid);
    // A refused text must report no elements, even if the reader had got some way before stopping.
    QCOMPARE(s.elements, valid ? std::size_t(2) : std::size_t(0));
    const QString path = dir.filePath(QString::fromLatin1(QTest::currentDataTag()) + ".gpx");
    QVERIFY(writeFile(path, content));
    MainWindow w;
    // Starts as the wrong answer, so the comparison can succeed only if the call ran and set it.
    bool accepted = !valid;
    const QList<Box> boxes = boxesDuring([&] { accepted = w.controlla_gpx_valido(path); });
    QCOMPARE(accepted, valid);
    QCOMPARE(boxes.size(), valid ? 0 : 1);
    if (!valid)
        QCOMPARE(boxes[0].text, QStringLiteral("File GPX non valido"));
}

void tst_RouteFiles::outputPath_data()
{
    using P = MainWindow::Piattaforma;
    QTest::addColumn<QString>("input");
    // The platform travels as an int and is cast back in outputPath(). It is an argument of the
    // function, so Windows paths can be checked on another system.
    QTest::addColumn<int>("platform");
    QTest::addColumn<QString>("output");
    QTest::newRow("posix absolute")
        << "/home/u/rally.json" << int(P::Posix) << "/home/u/DEV_rally.json";
    QTest::newRow("posix bare name") << "rally.json" << int(P::Posix) << "DEV_rally.json";
    QTest::newRow("posix relative") << "dir/rally.json" << int(P::Posix) << "dir/DEV_rally.json";
    QTest::newRow("posix root") << "/rally.json" << int(P::Posix) << "/DEV_rally.json";
    // The run of separators between directory and name shrinks to one.
    QTest::newRow("posix doubled separator")
        << "a//rally.json" << int(P::Posix) << "a/DEV_rally.json";
    // On POSIX a backslash is an ordinary character, so the whole text is the file name and the
    // prefix goes in front of it.
    QTest::newRow("posix backslash is a name")
        << "a\\rally.json" << int(P::Posix) << "DEV_a\\rally.json";
    // A prefix already there is neither recognised nor removed; a second run on its own output
    // adds another.
    QTest::newRow("posix prefix repeats")
        << "/x/DEV_rally.json" << int(P::Posix) << "/x/DEV_DEV_rally.json";
    // The directory part keeps the slashes it came with, and only the joint before the new name is
    // a backslash.
    QTest::newRow("windows forward slashes")
        << "C:/Users/u/rally.json" << int(P::Windows) << "C:/Users/u\\DEV_rally.json";
    QTest::newRow("windows backslashes")
        << "C:\\Users\\u\\rally.json" << int(P::Windows) << "C:\\Users\\u\\DEV_rally.json";
    // No separator is put after a bare drive: "C:name" is relative to the current directory of
    // that drive, and "C:\name" would be another file.
    QTest::newRow("windows bare drive") << "C:rally.json" << int(P::Windows) << "C:DEV_rally.json";
    // The root's own backslash already separates, so it must not be doubled.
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
    // A directory of its own, so that the listing at the end can be compared with an exact set of
    // names.
    QTemporaryDir here;
    const QString input = here.filePath("rally.json");
    const QByteArray original = R"({"a": 1, "track": [], "b": 2})";
    QVERIFY(writeFile(input, original));
    QVERIFY(writeFile(here.filePath("PRL_rally.json"), "old content that is longer than the new"));
    MainWindow w;
    const json::Value d = doc(original.constData());
    json::Value track = json::Value::array();
    track.push_back(json::Value(1));
    // Both arrays are new values for the saved file; the document passed in supplies the other
    // keys and their order.
    std::optional<QString> out = w.salva_json_prolungamento(d, input, track, json::Value::array());
    QCOMPARE(out.value_or(QString()), here.filePath("PRL_rally.json"));
    // The new track takes the place of the old one between a and b, while notes, which the
    // document lacks, goes to the end. The text is indented by two spaces, keeps an empty array on
    // one line and has no line end after the last brace.
    QCOMPARE(readFile(*out), QByteArray("{\n  \"a\": 1,\n  \"track\": [\n    1\n  ],\n  \"b\": 2,\n"
                                        "  \"notes\": []\n}"));
    QCOMPARE(readFile(input), original);
    // The document in memory must still have its empty track, so the new values went into a copy
    // or straight to the file.
    QCOMPARE(compact(d), QStringLiteral(R"({"a": 1, "track": [], "b": 2})"));
    // Nothing else may remain in the directory, such as a temporary file used while writing.
    QCOMPARE(entries(here.path()), QStringList({"PRL_rally.json", "rally.json"}));
}

void tst_RouteFiles::saveRefuses_data()
{
    QTest::addColumn<QString>("obstacle");
    QTest::addColumn<QByteArray>("document");
    const QByteArray plain = R"({"track": [1], "notes": []})";
    QTest::newRow("directory in the way") << "dir" << plain;
    // Writing through either kind of link would overwrite the input. A symbolic link can be
    // resolved to the input's path, but a hard link has a path of its own and is told only by the
    // file it leads to.
    QTest::newRow("symbolic link to the input") << "symlink" << plain;
    QTest::newRow("hard link to the input") << "hardlink" << plain;
    // JSON can spell half a surrogate pair as an escape, but UTF-8 has no form for it, so the
    // value can be parsed and not written. An empty obstacle means that nothing stands at the
    // output path.
    QTest::newRow("lone surrogate") << "" << QByteArray(R"({"s": "\ud800", "track": []})");
    // Keys are written as text too and need the same check as values.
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
    // The directory gets a child so that it is not empty, and its survival is checked at the end.
    if (obstacle == "dir")
        QVERIFY(QDir().mkpath(output + "/inside"));
    else if (obstacle == "symlink")
        QVERIFY(QFile::link(input, output));
    else if (obstacle == "hardlink")
        QCOMPARE(::link(input.toLocal8Bit().constData(), output.toLocal8Bit().constData()), 0);
    // Listed after the obstacle is made, so the obstacle itself has to be there afterwards as
    // well.
    const QStringList before = entries(here.path());

    MainWindow w;
    std::optional<QString> out = w.salva_json_deviazione(
        doc(document.constData()), input, json::Value::array(), json::Value::array());
    QVERIFY(!out);
    // For the two links this is the main point: the bytes of the input are the same after the
    // refused save.
    QCOMPARE(readFile(input), document);
    // A refusal leaves neither a partial output nor a temporary file, and does not remove what was
    // in the way.
    QCOMPARE(entries(here.path()), before);
    if (obstacle == "dir")
        QVERIFY(QFileInfo(output + "/inside").isDir());
}

QTEST_MAIN(tst_RouteFiles)
#include "tst_routefiles.moc"
