/*
 * Drives the deviation page of the real window and checks what a click on PROCEDI shows, prints
 * and writes. The data rows give input files and field texts; the page is filled, clicked once,
 * and the message box is compared together with the folder and the roadbook's bytes. Two cases
 * compare the saved file with stored fixtures and one overwrites an earlier result. The last case
 * skips the click and calls the note renumbering directly, so its arithmetic can be tried on
 * numbers no real track would reach.
 */
#include "app/finestra.h"
#include "support/window.h"

#include <QLineEdit>
#include <QPushButton>
#include <QStackedLayout>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Notes 1 to 5 at the indices 0, 3, 5, 7 and 9 of a ten-point track.
const QByteArray kNotes = R"([{"num": 1, "idx": 0}, {"num": 2, "idx": 3}, {"num": 3, "idx": 5},
                              {"num": 4, "idx": 7}, {"num": 5, "idx": 9}])";

// Three points are fewer than the five they replace between notes 2 and 4 (indices 3 to 7), so a
// successful row shortens the track: 10 - 5 + 3 = 8 points.
QByteArray threePoints()
{
    return gpx11({"45.1 9.1", "45.2 9.2", "45.3 9.3"});
}

} // namespace

// Qt Test pairs a slot with the slot of the same name plus _data and runs it once per row, so
// renaming one of a pair without the other breaks the link.
class tst_Deviazione : public QObject
{
    Q_OBJECT

private slots:
    void handler_data();
    void handler();
    void workedExample();
    void resultOfAResult();
    void replacesExistingResult();
    void notesUpdate_data();
    void notesUpdate();
};

// Many rows are wrong in one way only, so the message names the check that caught them. A few are
// wrong in two ways and pin the order of the checks: empty fields, then numbers, then their order,
// then the roadbook, then the GPX file. Moving a check in the program changes which message these
// rows get.
void tst_Deviazione::handler_data()
{
    QTest::addColumn<QByteArray>("roadbook"); // "<missing>" for no file
    QTest::addColumn<QByteArray>("gpx");      // "<missing>" for no file
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("final");
    QTest::addColumn<QString>("message"); // the one box's text; "OK" for success

    const QByteArray rb = roadbookJson(kNotes);
    const QByteArray gpx = threePoints();
    // The texts go through fromUtf8 because one start value is a digit outside ASCII.
    auto row = [](const char *name, const QByteArray &r, const QByteArray &g, const char *s,
                  const char *f, const char *m) {
        QTest::newRow(name) << r << g << QString::fromUtf8(s) << QString::fromUtf8(f)
                            << QString::fromUtf8(m);
    };
    const char *fill = "Compila tutti i campi";
    const char *notNumbers = "Start note e Final note devono essere numeri";
    const char *order = "La nota finale deve essere maggiore della iniziale";

    row("success", rb, gpx, "2", "4", "OK");
    row("blanks only count as empty", rb, gpx, "  ", "4", fill);
    // Both fields are tested for emptiness before either is read as a number; otherwise "abc"
    // would give the message about numbers.
    row("empty field before a non-number", rb, gpx, "abc", "", fill);
    row("start 2.0 does not read", rb, gpx, "2.0", "4", notNumbers);
    row("final with letters", rb, gpx, "2", "4a", notNumbers);
    // Read leniently this would be 10, which is below 40, and the click would go on to complain of
    // a missing note instead.
    row("digit-group underscore", rb, gpx, "1_0", "40", notNumbers);
    row("non-ASCII digit", rb, gpx, "\u0662", "4", notNumbers);
    row("equal numbers", rb, gpx, "3", "3", order);
    row("reversed numbers", rb, gpx, "4", "2", order);
    // The roadbook does not exist here, yet the message is about the order of 4 and 2: the fields
    // are judged before a file is looked for.
    row("numbers are checked before files", "<missing>", gpx, "4", "2", order);
    row("plus sign and spaces read", rb, gpx, " +2 ", "4 ", "OK");
    row("missing roadbook", "<missing>", gpx, "2", "4", "Roadbook non trovato");
    row("roadbook not JSON", "{\"track\": [", gpx, "2", "4", "File JSON non valido");
    row("roadbook with a byte-order mark", "\xEF\xBB\xBF" + rb, gpx, "2", "4",
        "File JSON non valido");
    row("roadbook not an object", "[1, 2]", gpx, "2", "4", "Il roadbook non ha un formato valido");
    row("notes null", R"({"track": [1, 2], "notes": null})", gpx, "2", "4",
        "Il roadbook non ha un formato valido");
    // The text null is valid JSON but no object, and the GPX file is missing too. The roadbook's
    // message has to win.
    row("roadbook checked before the GPX", "null", "<missing>", "2", "4",
        "Il roadbook non ha un formato valido");
    row("missing GPX", rb, "<missing>", "2", "4", "Traccia GPX non trovata");
    row("GPX 1.0", rb,
        "<gpx xmlns=\"http://www.topografix.com/GPX/1/0\"><trkpt lat=\"1\" lon=\"1\"/>"
        "<trkpt lat=\"2\" lon=\"2\"/></gpx>",
        "2", "4", "GPX non valido o senza punti traccia");
    row("malformed GPX", rb, "<gpx><trkpt lat=\"1\" lon=\"1\">", "2", "4", "File GPX non valido");
    row("no start note", rb, gpx, "0", "4", "Non esiste la nota iniziale specificata");
    row("no notes at all", roadbookJson("[]"), gpx, "1", "2",
        "Non esiste la nota iniziale specificata");
    row("no notes member", "{\"track\": [1]}", gpx, "1", "2",
        "Non esiste la nota iniziale specificata");
    // Both numbers are past the signed 64-bit range, and they must still read as numbers in the
    // right order. The refusal is that no such note exists, not that the text is no number.
    row("twenty-digit start", rb, gpx, "12345678901234567890", "99999999999999999999",
        "Non esiste la nota iniziale specificata");
    row("no final note", rb, gpx, "2", "6", "Non esiste la nota finale specificata");
    // A JSON true must not count as the number 1, or note 1 would be found and the click would go
    // further.
    row("boolean num is no note",
        roadbookJson(R"([{"num": true, "idx": 0}, {"num": 2, "idx": 1}])"), gpx, "1", "2",
        "Non esiste la nota iniziale specificata");
    // Both notes exist, so the search for them succeeds. Their idx 0 is out of range in an empty
    // track as well, but the message has to blame the track.
    row("empty track", R"({"track": [], "notes": [{"num": 1, "idx": 0}, {"num": 2, "idx": 0}]})",
        gpx, "1", "2", "Il roadbook non contiene una track valida");
    row("missing track", R"({"notes": [{"num": 1, "idx": 0}, {"num": 2, "idx": 0}]})", gpx, "1",
        "2", "Il roadbook non contiene una track valida");
    // The added point has no lon, so only one of the two can be read, and a deviation needs at
    // least two.
    row("one readable GPX point", rb,
        gpx11({"1 1"}).replace("</trkseg>", "<trkpt lat=\"2\"/></trkseg>"), "2", "4",
        "Il GPX non contiene abbastanza punti");
    // The decimal comma spoils the middle point. The two good points around it do not rescue the
    // file, although two would be enough on their own.
    row("unreadable GPX coordinate", rb, gpx11({"1 1", "2,5 2", "3 3"}), "2", "4",
        "Il GPX non contiene abbastanza punti");
    row("start idx missing", roadbookJson(R"([{"num": 1}, {"num": 2, "idx": 3}])"), gpx, "1", "2",
        "La nota iniziale non ha un indice valido");
    row("start idx boolean", roadbookJson(R"([{"num": 1, "idx": true}, {"num": 2, "idx": 3}])"),
        gpx, "1", "2", "La nota iniziale non ha un indice valido");
    // An index has to be written as an integer: 3.0 is refused although its value is whole.
    row("start idx floating", roadbookJson(R"([{"num": 1, "idx": 3.0}, {"num": 2, "idx": 5}])"),
        gpx, "1", "2", "La nota iniziale non ha un indice valido");
    row("start idx negative", roadbookJson(R"([{"num": 1, "idx": -1}, {"num": 2, "idx": 5}])"), gpx,
        "1", "2", "La nota iniziale non ha un indice valido");
    // With ten points the valid indices are 0 to 9, so 10 is the first one too large.
    row("start idx at the track's length",
        roadbookJson(R"([{"num": 1, "idx": 10}, {"num": 2, "idx": 5}])"), gpx, "1", "2",
        "La nota iniziale non ha un indice valido");
    row("start idx huge",
        roadbookJson(
            R"([{"num": 1, "idx": 123456789012345678901234567890}, {"num": 2, "idx": 5}])"),
        gpx, "1", "2", "La nota iniziale non ha un indice valido");
    row("final idx beyond the track",
        roadbookJson(R"([{"num": 1, "idx": 0}, {"num": 2, "idx": 10}])"), gpx, "1", "2",
        "La nota finale non ha un indice valido");
    row("final idx a string", roadbookJson(R"([{"num": 1, "idx": 0}, {"num": 2, "idx": "5"}])"),
        gpx, "1", "2", "La nota finale non ha un indice valido");
    // The note numbers are in order, 1 before 2, but their places are not, 6 after 5. Passing the
    // check on the fields therefore does not settle the check on the indices.
    row("final before start in the track",
        roadbookJson(R"([{"num": 1, "idx": 6}, {"num": 2, "idx": 5}])"), gpx, "1", "2",
        "La nota finale precede la nota iniziale nella track");
    // One point, index 4, is replaced by three. Equal indices are fine although equal note numbers
    // are not.
    row("equal indices are allowed",
        roadbookJson(R"([{"num": 1, "idx": 4}, {"num": 2, "idx": 4}])"), gpx, "1", "2", "OK");
    // The nameless note is neither the start nor the final one, and both of those are found. It is
    // refused all the same, because renumbering has to compare its num with theirs.
    row("a note without num",
        roadbookJson(R"([{"num": 1, "idx": 0}, {"idx": 2}, {"num": 2, "idx": 5}])"), gpx, "1", "2",
        "Il roadbook contiene note senza un numero valido");
    row("a note with a boolean num",
        roadbookJson(R"([{"num": 1, "idx": 0}, {"num": 2, "idx": 5}, {"num": false}])"), gpx, "1",
        "2", "Il roadbook contiene note senza un numero valido");
    // A note of another kind is refused before any step looks into it, in either layout.
    const char *notAnObject = R"([{"num": 1, "idx": 0}, ["num", 2], {"num": 2, "idx": 5}])";
    row("a note that is a number",
        roadbookJson(R"([{"num": 1, "idx": 0}, 7, {"num": 2, "idx": 5}])"), gpx, "1", "2",
        "Il roadbook non ha un formato valido");
    row("a note that is an array, kept as text",
        QByteArray::fromStdString(*json::write(parsed(roadbookJson(notAnObject)))), gpx, "1", "2",
        "Il roadbook non ha un formato valido");
    // In a raw string the escape reaches the file as six ASCII characters. The roadbook parses and
    // passes the checks, and the failure appears only when the result has to be written as UTF-8.
    row("unpaired surrogate cannot be saved",
        roadbookJson(R"([{"num": 1, "idx": 0, "testo": "\ud800"}, {"num": 2, "idx": 5}])"), gpx,
        "1", "2", "Errore durante il salvataggio del nuovo JSON");
    row("GPX of exactly two points", rb, gpx11({"1 1", "2 2"}), "2", "4", "OK");
}

void tst_Deviazione::handler()
{
    QFETCH(QByteArray, roadbook);
    QFETCH(QByteArray, gpx);
    QFETCH(QString, start);
    QFETCH(QString, final);
    QFETCH(QString, message);

    Inputs in;
    QVERIFY(in.write(roadbook, gpx));
    const QTemporaryDir &dir = in.dir;
    const QString &rbPath = in.roadbook;
    const QString &gpxPath = in.gpx;
    // The listing is taken after the inputs are written, so a later difference can come only from
    // the click.
    const QStringList before = entries(dir.path());

    MainWindow w;
    w.show();
    // When the start field has text, the roadbook's path is typed with blanks around it. The rows
    // that expect OK thus also show that the path is trimmed before use.
    fillDeviation(w, start.trimmed().isEmpty() ? rbPath : "  " + rbPath + " ", gpxPath, start,
                  final);
    const QList<Box> boxes = clickProcedi(w.pagina_deviazione).boxes;

    const QString output = dir.filePath("DEV_rally.json");
    verifyOutcome(boxes, message, output, dir.path(), before);
    // A failed check inside a helper returns from the helper alone, so the test has to stop here
    // itself.
    if (QTest::currentTestFailed())
        return;
    if (message == "OK")
        QVERIFY(json::parse(readFile(output).toStdString()));
    if (roadbook != "<missing>")
        QCOMPARE(readFile(rbPath), roadbook);
    // The page stays open with its fields as they were.
    QCOMPARE(w.stack->currentWidget(), w.pagina_deviazione);
    // The field keeps the text as typed, blanks included: " +2 " is read as 2 but not rewritten.
    QCOMPARE(w.campo_start_dev->text(), start);
}

// The detour's 6 points replace indices 3 to 7, which are 5 points, so the new track has 10 - 5 +
// 6 = 11. The roadbook is copied to a temporary folder first because the result is written beside
// it.
void tst_Deviazione::workedExample()
{
    QTemporaryDir dir;
    const QString rbPath = dir.filePath("deviazione_rally.json");
    const QByteArray input = readFile(fixture("deviazione_rally.json"));
    QVERIFY(QFile::copy(fixture("deviazione_rally.json"), rbPath));
    MainWindow w;
    fillDeviation(w, rbPath, fixture("deviazione.gpx"), "2", "4");
    const auto [boxes, out] = clickProcedi(w.pagina_deviazione);

    const QString result = dir.filePath("DEV_deviazione_rally.json");
    QCOMPARE(boxes.size(), 1);
    QCOMPARE(boxes[0].text, "File salvato correttamente:\n" + result);
    QCOMPARE(readFile(result), readFile(fixture("DEV_deviazione_rally.json")));
    QCOMPARE(readFile(rbPath), input);
    QCOMPARE(out,
             std::string("Start note idx: 3\n"
                         "End note idx: 7\n"
                         "Primo punto GPX: {\"lat\": 45.5, \"lon\": 9.5}\n"
                         "Ultimo punto GPX: {\"lat\": 45.505, \"lon\": 9.51}\n"
                         "Punto originale start: {\"lat\": 45.03, \"lon\": 9.03, \"ele\": 103}\n"
                         "Punto originale end: {\"lat\": 45.07, \"lon\": 9.07, \"ele\": 107}\n"
                         "Punti track originale: 10\n"
                         "Punti GPX deviazione: 6\n"
                         "Punti nuova track: 11\n"));
}

// A roadbook already in the result layout (the result of an earlier deviation) comes out
// byte for byte as an independent writer lays it out.
void tst_Deviazione::resultOfAResult()
{
    // The prefix is added again rather than recognised, so the input that already starts with DEV_
    // gives DEV_DEV_ and is not overwritten.
    QTemporaryDir dir;
    const QString rbPath = dir.filePath("DEV_deviazione_rally.json");
    QVERIFY(QFile::copy(fixture("DEV_deviazione_rally.json"), rbPath));
    MainWindow w;
    fillDeviation(w, rbPath, fixture("deviazione.gpx"), "1", "4");
    const QList<Box> boxes = clickProcedi(w.pagina_deviazione).boxes;
    QCOMPARE(boxes.size(), 1);
    QCOMPARE(boxes[0].title, QStringLiteral("OK"));
    QCOMPARE(readFile(dir.filePath("DEV_DEV_deviazione_rally.json")),
             readFile(fixture("DEV_DEV_deviazione_rally.json")));
    QCOMPARE(readFile(rbPath), readFile(fixture("DEV_deviazione_rally.json")));
}

void tst_Deviazione::replacesExistingResult()
{
    QTemporaryDir dir;
    const QString rbPath = dir.filePath("rally.json");
    QVERIFY(writeFile(rbPath, roadbookJson(kNotes)));
    QVERIFY(writeFile(dir.filePath("traccia.gpx"), threePoints()));
    // The earlier result is far longer than the new one. Were it overwritten without being cut,
    // leftover x bytes would follow the JSON and it would no longer parse.
    QVERIFY(writeFile(dir.filePath("DEV_rally.json"), QByteArray(100000, 'x')));
    MainWindow w;
    fillDeviation(w, rbPath, dir.filePath("traccia.gpx"), "1", "5");
    const auto [boxes, out] = clickProcedi(w.pagina_deviazione);
    QCOMPARE(boxes.size(), 1);
    QCOMPARE(boxes[0].title, QStringLiteral("OK"));
    // Start at index 0, final at the last index: the new track is the GPX track alone.
    const json::Value result = parsed(readFile(dir.filePath("DEV_rally.json")));
    QCOMPARE(
        json::writeCompact(*result.find("track")),
        std::string(
            R"([{"lat": 45.1, "lon": 9.1}, {"lat": 45.2, "lon": 9.2}, {"lat": 45.3, "lon": 9.3}])"));
    // Notes 2 to 4 lie strictly between and are gone. Note 5 moves to the last of the three new
    // points, 0 + 3 - 1 = 2.
    QCOMPARE(json::writeCompact(*result.find("notes")),
             std::string(R"([{"num": 1, "idx": 0}, {"num": 5, "idx": 2}])"));
    QVERIFY(out.find("Punti nuova track: 3\n") != std::string::npos);
    // The exact list also shows that no temporary file of the save is left behind.
    QCOMPARE(entries(dir.path()), QStringList({"DEV_rally.json", "rally.json", "traccia.gpx"}));
}

// The rules behind the expected texts: notes numbered strictly between start and final go, the
// final note gets idxStart + gpx - 1, and notes numbered above it shift by gpx - (idxEnd -
// idxStart + 1). Notes up to the start keep their idx.
void tst_Deviazione::notesUpdate_data()
{
    QTest::addColumn<QByteArray>("notes");
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("final");
    QTest::addColumn<qint64>("idxStart");
    QTest::addColumn<qint64>("idxEnd");
    QTest::addColumn<qint64>("gpx");
    QTest::addColumn<QByteArray>("expected");

    // The shift is 6 - (7 - 3 + 1) = 1. Note 4 lands on 3 + 6 - 1 = 8 and note 5 goes from 9 to
    // 10.
    QTest::newRow("worked example")
        << kNotes << "2"
        << "4" << qint64(3) << qint64(7) << qint64(6)
        << QByteArray(
               R"([{"num": 1, "idx": 0}, {"num": 2, "idx": 3}, {"num": 4, "idx": 8}, {"num": 5, "idx": 10}])");
    // Removal looks at num alone. Notes 3.5, 4 and 3 go whatever their idx or place in the list,
    // and the two that stay keep their order.
    QTest::newRow("removal strictly between, wherever it stands")
        << QByteArray(
               R"([{"num": 3.5, "idx": 1}, {"num": 5, "idx": 9}, {"num": 2, "idx": 3}, {"num": 4, "idx": 2}, {"num": 3, "idx": 9}])")
        << "2"
        << "5" << qint64(3) << qint64(9) << qint64(2)
        << QByteArray(R"([{"num": 5, "idx": 4}, {"num": 2, "idx": 3}])");
    // 2.0 equals 2, so both notes are the final one and get 0 + 3 - 1 = 2. The second is not
    // shifted from its own 9, and its spelling and extra member survive.
    QTest::newRow("two notes with the final number")
        << QByteArray(
               R"([{"num": 1, "idx": 0}, {"num": 2, "idx": 4}, {"num": 2.0, "idx": 9, "x": 1}])")
        << "1"
        << "2" << qint64(0) << qint64(4) << qint64(3)
        << QByteArray(
               R"([{"num": 1, "idx": 0}, {"num": 2, "idx": 2}, {"num": 2.0, "idx": 2, "x": 1}])");
    // The shift is 10 - 3 = 7, which takes note 6 from 20 to 27. An idx that is not an integer is
    // left as it stands.
    QTest::newRow("later idx floating, missing or boolean stays")
        << QByteArray(
               R"([{"num": 1, "idx": 0}, {"num": 2, "idx": 2}, {"num": 3, "idx": 12.0}, {"num": 4}, {"num": 5, "idx": true}, {"num": 6, "idx": 20}])")
        << "1"
        << "2" << qint64(0) << qint64(2) << qint64(10)
        << QByteArray(
               R"([{"num": 1, "idx": 0}, {"num": 2, "idx": 9}, {"num": 3, "idx": 12.0}, {"num": 4}, {"num": 5, "idx": true}, {"num": 6, "idx": 27}])");
    QTest::newRow("low note inside the stretch keeps its idx")
        << QByteArray(R"([{"num": 1, "idx": 5}, {"num": 2, "idx": 2}, {"num": 3, "idx": 8}])")
        << "2"
        << "3" << qint64(2) << qint64(8) << qint64(2)
        << QByteArray(R"([{"num": 1, "idx": 5}, {"num": 2, "idx": 2}, {"num": 3, "idx": 3}])");
    QTest::newRow("final note without idx gets it at the end")
        << QByteArray(R"([{"num": 1, "idx": 0}, {"num": 2, "testo": "t"}])") << "1"
        << "2" << qint64(0) << qint64(0) << qint64(4)
        << QByteArray(R"([{"num": 1, "idx": 0}, {"num": 2, "testo": "t", "idx": 3}])");
    // The shift is 7 - 2 = 5 and must not pass through a 64-bit or floating type, which would
    // overflow or round. Note 4 shows that num decides who shifts: its idx is far below the
    // stretch and still grows by 5.
    QTest::newRow("exact sums on huge indices")
        << QByteArray(
               R"([{"num": 1, "idx": 0}, {"num": 2, "idx": 1}, {"num": 3, "idx": 123456789012345678901234567890}, {"num": 4, "idx": -9223372036854775808}])")
        << "1"
        << "2" << qint64(0) << qint64(1) << qint64(7)
        << QByteArray(
               R"([{"num": 1, "idx": 0}, {"num": 2, "idx": 6}, {"num": 3, "idx": 123456789012345678901234567895}, {"num": 4, "idx": -9223372036854775803}])");
    QTest::newRow("shrinking shifts back")
        << kNotes << "1"
        << "5" << qint64(0) << qint64(9) << qint64(2)
        << QByteArray(R"([{"num": 1, "idx": 0}, {"num": 5, "idx": 1}])");
    // Doubles of this size are 16384 apart, so the three numbers would look equal. Compared
    // exactly, only the middle one lies strictly between and goes.
    QTest::newRow("huge note numbers compare exactly")
        << QByteArray(
               R"([{"num": 100000000000000000000, "idx": 0}, {"num": 100000000000000000001, "idx": 1}, {"num": 100000000000000000002, "idx": 2}, {"num": 1e30, "idx": 3}])")
        << "100000000000000000000"
        << "100000000000000000002" << qint64(0) << qint64(2) << qint64(3)
        << QByteArray(
               R"([{"num": 100000000000000000000, "idx": 0}, {"num": 100000000000000000002, "idx": 2}, {"num": 1e+30, "idx": 3}])");
    QTest::newRow("no notes") << QByteArray("[]") << "1"
                              << "2" << qint64(0) << qint64(1) << qint64(2) << QByteArray("[]");
}

void tst_Deviazione::notesUpdate()
{
    QFETCH(QByteArray, notes);
    QFETCH(QString, start);
    QFETCH(QString, final);
    QFETCH(qint64, idxStart);
    QFETCH(qint64, idxEnd);
    QFETCH(qint64, gpx);
    QFETCH(QByteArray, expected);

    const json::Value document = parsed("{\"notes\": " + notes + "}");
    const std::string before = json::writeCompact(document);
    MainWindow w;
    // The two results are dereferenced without a test, so a row's start and final must be texts
    // that read as numbers.
    const json::Value result =
        w.aggiorna_note_deviazione(document, *MainWindow::leggi_numero_nota(start),
                                   *MainWindow::leggi_numero_nota(final), idxStart, idxEnd, gpx);
    QCOMPARE(QByteArray::fromStdString(json::writeCompact(result)), expected);
    // The update returns a new document and leaves the one it was given unchanged.
    QCOMPARE(json::writeCompact(document), before);
}

QTEST_MAIN(tst_Deviazione)
#include "tst_deviazione.moc"
