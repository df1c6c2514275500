/*
 * Exercises the lengthening of a roadbook's track with the points of a GPX file, at three depths.
 * newNote calls the builder of the new final note directly; handler fills in the page, clicks and
 * checks the message and the files left on disk; workedExample compares a whole result with a
 * stored one byte for byte. The input roadbook must come out of a click unchanged, so the click
 * tests work on files in a temporary directory and read the input again at the end.
 */
#include "app/finestra.h"
#include "support/window.h"

#include <QLineEdit>
#include <QPushButton>
#include <QStackedLayout>
#include <QTemporaryDir>
#include <QTest>

class tst_Prolungamento : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs a slot ending in _data first, then calls the slot of the same name once for
    // each row it made.
    void newNote_data();
    void newNote();
    void handler_data();
    void handler();
    void workedExample();
};

void tst_Prolungamento::newNote_data()
{
    QTest::addColumn<QByteArray>("notes");
    QTest::addColumn<QByteArray>("expected"); // compact JSON; empty for none

    // What the note takes from the new track in newNote: that track has three elements, so idx is
    // 3 - 1 = 2, and lat and lon are those of its last point.
    const QByteArray end = R"("idx": 2, "lat": 7.5, "lon": 8.25)";
    // The last note has num 3, so the new one gets 4, although an earlier note has 9. The unknown
    // member extra is copied, and members the model lacks are added at the end.
    QTest::newRow("model is the last by position")
        << QByteArray(R"([{"num": 9, "idx": 0}, {"num": 3, "idx": 1, "extra": [1]}])")
        << QByteArray(
               R"({"num": 4, "idx": 2, "extra": [1], "lat": 7.5, "lon": 8.25, "testo": "", "bivio": null, "icons": []})");
    // Members are overwritten where they stand, so the order of the model survives; the model's
    // idx 99 has no influence on the new idx.
    QTest::newRow("members keep their places")
        << QByteArray(
               R"([{"icons": ["a"], "testo": "t", "lon": 0, "bivio": {"x": 1}, "num": 1, "lat": 0, "idx": 99, "z": true}])")
        << QByteArray(
               R"({"icons": [], "testo": "", "lon": 8.25, "bivio": null, "num": 2, "lat": 7.5, "idx": 2, "z": true})");
    QTest::newRow("floating num stays floating")
        << QByteArray(R"([{"num": 5.0}])")
        << R"({"num": 6.0, )" + end + R"(, "testo": "", "bivio": null, "icons": []})";
    // The sum must be exact beyond 64 bits; going through a double would lose the last digits.
    QTest::newRow("huge integer num gets exactly one more")
        << QByteArray(R"([{"num": 99999999999999999999999999999}])")
        << R"({"num": 100000000000000000000000000000, )" + end +
               R"(, "testo": "", "bivio": null, "icons": []})";
    // One more than the largest int64 must not wrap round to a negative number.
    QTest::newRow("int64 max num") << QByteArray(R"([{"num": 9223372036854775807}])")
                                   << R"({"num": 9223372036854775808, )" + end +
                                          R"(, "testo": "", "bivio": null, "icons": []})";
    // A missing num counts as 0 + 1, while a num that is present but not a number, as in the last
    // rows, gives no note at all.
    QTest::newRow("model without num gives 1")
        << QByteArray(R"([{"testo": "x"}])")
        << R"({"testo": "", "num": 1, )" + end + R"(, "bivio": null, "icons": []})";
    QTest::newRow("no notes") << QByteArray("[]") << QByteArray();
    QTest::newRow("notes an empty object") << QByteArray("{}") << QByteArray();
    QTest::newRow("num a string") << QByteArray(R"([{"num": "5"}])") << QByteArray();
    QTest::newRow("num null") << QByteArray(R"([{"num": null}])") << QByteArray();
    QTest::newRow("num an array") << QByteArray(R"([{"num": [5]}])") << QByteArray();
    QTest::newRow("num an object") << QByteArray(R"([{"num": {}}])") << QByteArray();
    QTest::newRow("num a boolean") << QByteArray(R"([{"num": true}])") << QByteArray();
}

void tst_Prolungamento::newNote()
{
    QFETCH(QByteArray, notes);
    QFETCH(QByteArray, expected);
    // The document's own track has one element, so an idx of 2 can only come from the track passed
    // as the second argument.
    const json::Value document = parsed(R"({"track": [1], "notes": )" + notes + "}");
    const std::string before = json::writeCompact(document);
    const json::Value track = parsed(R"([1, {"lat": 0.5, "lon": 1.5}, {"lat": 7.5, "lon": 8.25}])");
    MainWindow w;
    std::optional<json::Value> note = w.crea_nota_finale_prolungamento(document, track);
    // No note becomes an empty array of bytes, which cannot be mistaken for a note, since an
    // object takes at least two characters.
    QCOMPARE(note ? QByteArray::fromStdString(json::writeCompact(*note)) : QByteArray(), expected);
    QCOMPARE(json::writeCompact(document), before);
    // An empty new track gives no note either.
    QVERIFY(!w.crea_nota_finale_prolungamento(document, json::Value::array()));
}

void tst_Prolungamento::handler_data()
{
    QTest::addColumn<QByteArray>("roadbook"); // "<missing>" for no file
    QTest::addColumn<QByteArray>("gpx");      // "<missing>" for no file
    QTest::addColumn<QString>("roadbookField");
    QTest::addColumn<QString>("message"); // the one box's text; "OK" for success

    const QByteArray rb = roadbookJson(R"([{"num": 1, "idx": 0}, {"num": 2, "idx": 9}])");
    const QByteArray gpx = gpx11({"45.1 9.1", "45.2 9.2", "45.3 9.3"});
    auto row = [](const char *name, const QByteArray &r, const QByteArray &g, const char *field,
                  const char *m) {
        QTest::newRow(name) << r << g << QString::fromUtf8(field) << QString::fromUtf8(m);
    };
    row("success", rb, gpx, "<path>", "OK");
    // Blanks alone count as an empty field, even though both files exist.
    row("empty roadbook field", rb, gpx, "   ", "Compila tutti i campi");
    row("missing roadbook", "<missing>", gpx, "<path>", "Roadbook non trovato");
    row("roadbook not JSON", "{", gpx, "<path>", "File JSON non valido");
    row("roadbook out of format", R"({"track": [1], "notes": [1]})", gpx, "<path>",
        "Il roadbook non ha un formato valido");
    row("missing GPX", rb, "<missing>", "<path>", "Traccia GPX non trovata");
    row("GPX without track points", rb,
        "<gpx xmlns=\"http://www.topografix.com/GPX/1/1\"><wpt lat=\"1\" lon=\"1\"/></gpx>",
        "<path>", "GPX non valido o senza punti traccia");
    row("malformed GPX", rb, "<gpx", "<path>", "File GPX non valido");
    // An empty object passes the format check as an empty track, so the refusal comes later and
    // has its own message.
    row("empty track", R"({"track": {}, "notes": [{"num": 1}]})", gpx, "<path>",
        "Il roadbook non contiene una track valida");
    // The file has two track points and passes the first check, but "x" is no number, so too few
    // points remain once they are read.
    row("one readable GPX point", rb, gpx11({"1 1", "x 2"}), "<path>",
        "Il GPX non contiene abbastanza punti");
    row("no notes", roadbookJson("[]"), gpx, "<path>", "Impossibile creare la nuova nota finale");
    row("no notes member", R"({"track": [1, 2]})", gpx, "<path>",
        "Impossibile creare la nuova nota finale");
    row("model num a string", roadbookJson(R"([{"num": "1"}])"), gpx, "<path>",
        "Impossibile creare la nuova nota finale");
    row("model num null", roadbookJson(R"([{"num": 1}, {"num": null}])"), gpx, "<path>",
        "Impossibile creare la nuova nota finale");
    // The escape is valid JSON and parses, but a lone surrogate has no UTF-8 form, so the failure
    // shows only on saving.
    row("unpaired surrogate cannot be saved", roadbookJson(R"([{"num": 1, "t": "\udfff"}])"), gpx,
        "<path>", "Errore durante il salvataggio del nuovo JSON");
    row("GPX of exactly two points", rb, gpx11({"1 1", "2 2"}), "<path>", "OK");
}

void tst_Prolungamento::handler()
{
    QFETCH(QByteArray, roadbook);
    QFETCH(QByteArray, gpx);
    QFETCH(QString, roadbookField);
    QFETCH(QString, message);

    // The three references below point into this object, so it has to live until the end of the
    // test.
    Inputs in;
    QVERIFY(in.write(roadbook, gpx));
    const QTemporaryDir &dir = in.dir;
    const QString &rbPath = in.roadbook;
    const QString &gpxPath = in.gpx;
    const QStringList before = entries(dir.path());

    MainWindow w;
    w.show();
    // The blank before the GPX path and the tab after it must be trimmed by the handler, or the
    // rows that expect OK would not find the file.
    fillExtension(w, roadbookField == "<path>" ? rbPath : roadbookField, " " + gpxPath + "\t");
    const QList<Box> boxes = clickProcedi(w.pagina_prolungamento).boxes;

    const QString output = dir.filePath("PRL_rally.json");
    verifyOutcome(boxes, message, output, dir.path(), before);
    // A failed check inside the helper returns only from the helper. Without this stop the code
    // below would go on to read a result that may not exist.
    if (QTest::currentTestFailed())
        return;
    if (message == "OK") {
        const json::Value result = parsed(readFile(output));
        const json::Value original = parsed(roadbook);
        // The input part of the track comes first, unchanged; the first GPX point is not added.
        const json::Value &track = *result.find("track");
        const json::Value &inputTrack = *original.find("track");
        for (std::size_t i = 0; i < inputTrack.size(); ++i)
            QVERIFY(identical(track.at(i), inputTrack.at(i)));
        // The first GPX point is left out: a GPX of two points lengthens the track by one.
        QCOMPARE(track.size(), inputTrack.size() + w.leggi_punti_gpx(gpxPath).size() - 1);
    }
    if (roadbook != "<missing>")
        QCOMPARE(readFile(rbPath), roadbook);
    QCOMPARE(w.stack->currentWidget(), w.pagina_prolungamento);
}

void tst_Prolungamento::workedExample()
{
    QTemporaryDir dir;
    const QString rbPath = dir.filePath("prolungamento_rally.json");
    const QByteArray input = readFile(fixture("prolungamento_rally.json"));
    // The result is written beside its input, so the input is copied out of the fixtures first.
    QVERIFY(QFile::copy(fixture("prolungamento_rally.json"), rbPath));
    MainWindow w;
    fillExtension(w, rbPath, fixture("prolungamento.gpx"));
    const auto [boxes, out] = clickProcedi(w.pagina_prolungamento);
    const QString result = dir.filePath("PRL_prolungamento_rally.json");
    QCOMPARE(boxes.size(), 1);
    QCOMPARE(boxes[0].title, QStringLiteral("OK"));
    QCOMPARE(boxes[0].text, "File salvato correttamente:\n" + result);
    QCOMPARE(readFile(result), readFile(fixture("PRL_prolungamento_rally.json")));
    QCOMPARE(readFile(rbPath), input);
    // 100 + 20 - 1 = 119 points, as the first GPX point is dropped, and the last of them has index
    // 118.
    QCOMPARE(out, std::string("Punti track originale: 100\n"
                              "Punti GPX prolungamento: 20\n"
                              "Punti nuova track: 119\n"
                              "Nuova nota finale num: 38\n"
                              "Nuova nota finale idx: 118\n"));
}

// The class with Q_OBJECT is defined in this source file, so its moc output has to be included
// after it.
QTEST_MAIN(tst_Prolungamento)
#include "tst_prolungamento.moc"
