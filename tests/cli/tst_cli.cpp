// The command-line program itself, through QProcess with no display (DISPLAY and
// QT_QPA_PLATFORM unset), against the window driven in this process on the same inputs in a
// folder of its own: the same refusals, texts, diagnostic lines and result files, and the
// program's own exit codes, --dry-run, --json and command lines.
#include "app/finestra.h"
#include "support/shapes.h"
#include "support/window.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>

namespace {

// What one run of the program gave.
struct Cli {
    int code = -1;
    QString out;
    QString err;
};

// The program, started in `dir` with no display at all.
Cli cli(const QStringList &arguments, const QString &dir)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(QString::fromLatin1(name));
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(dir);
    p.start(QStringLiteral(SENTROVA_CLI), arguments);
    if (!p.waitForFinished(600000) || p.exitStatus() != QProcess::NormalExit)
        return {};
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

// The same fields filled in the window, with `dir` as the working directory, as the program
// takes them: the operation, then the page's fields in their order.
Outcome window(const QStringList &arguments, const QString &dir)
{
    const QString before = QDir::currentPath();
    QDir::setCurrent(dir);
    MainWindow w;
    w.show();
    Outcome o;
    if (arguments.value(0) == QLatin1String("deviazione")) {
        fillDeviation(w, arguments.value(1), arguments.value(2), arguments.value(3),
                      arguments.value(4));
        o = clickProcedi(w.pagina_deviazione);
    } else {
        fillExtension(w, arguments.value(1), arguments.value(2));
        o = clickProcedi(w.pagina_prolungamento);
    }
    QDir::setCurrent(before);
    return o;
}

// A box as the program writes it: its text, then, after an empty line, its details.
QString plain(const QString &text, const QString &details)
{
    return text + u'\n' + (details.isEmpty() ? QString() : u'\n' + details + u'\n');
}

// A text with the folder it speaks of named DIR, so that the two folders' texts compare.
QString inDir(QString text, const QString &dir)
{
    return text.replace(QDir(dir).canonicalPath(), QStringLiteral("DIR"))
        .replace(dir, QStringLiteral("DIR"));
}

// The same roadbook and GPX file in two folders, one for each front end; "<missing>" leaves
// a file out.
struct Twin {
    QTemporaryDir forWindow, forCli;

    bool write(const QByteArray &roadbook, const QByteArray &gpx)
    {
        for (QTemporaryDir *d : {&forWindow, &forCli}) {
            if ((roadbook != "<missing>" && !writeFile(d->filePath("rally.json"), roadbook)) ||
                (gpx != "<missing>" && !writeFile(d->filePath("traccia.gpx"), gpx)))
                return false;
        }
        return true;
    }
};

const QByteArray kNotes =
    R"([{"num": 1, "idx": 0}, {"num": 2, "idx": 3}, {"num": 3, "idx": 6}, {"num": 4, "idx": 9}])";
const QByteArray kRoadbook = roadbookJson(kNotes);
// From near point 3 to near point 6 of kRoadbook.
const QByteArray kGpx = gpx11({"3.5 -3.25", "4.5 -4.5", "5.5 -5.5", "6.5 -6.25"});
// The same starting some 500 km away: the box warns.
const QByteArray kFarGpx = gpx11({"8.5 -1.25", "4.5 -4.5", "5.5 -5.5", "6.5 -6.25"});

QStringList deviation(const QString &start, const QString &final,
                      const QString &gpx = QStringLiteral("traccia.gpx"))
{
    return {QStringLiteral("deviazione"), QStringLiteral("rally.json"), gpx, start, final};
}

const QStringList kExtension{QStringLiteral("prolungamento"), QStringLiteral("rally.json"),
                             QStringLiteral("traccia.gpx")};

QByteArray example(const char *name)
{
    return readFile(QStringLiteral(SENTROVA_EXAMPLES "/") + QLatin1String(name));
}

} // namespace

class tst_Cli : public QObject
{
    Q_OBJECT

private slots:
    void refusals_data();
    void refusals();
    void success_data();
    void success();
    void saveFailure_data();
    void saveFailure();
    void dryRunWritesNothing();
    void json_data();
    void json();
    void commandLine_data();
    void commandLine();
    void helpAndVersion();
};

void tst_Cli::refusals_data()
{
    QTest::addColumn<QByteArray>("roadbook");
    QTest::addColumn<QByteArray>("gpx");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");

    const QString filled = QStringLiteral("Compila tutti i campi");
    QTest::newRow("a field of blanks") << kRoadbook << kGpx << deviation("  ", "3") << filled;
    QTest::newRow("both extension fields empty")
        << kRoadbook << kGpx << QStringList{"prolungamento", " ", ""} << filled;
    QTest::newRow("a note number 2.0") << kRoadbook << kGpx << deviation("2.0", "3")
                                       << "Start note e Final note devono essere numeri";
    QTest::newRow("final equal to start") << kRoadbook << kGpx << deviation("3", " 3 ")
                                          << "La nota finale deve essere maggiore della iniziale";
    QTest::newRow("no roadbook") << QByteArray("<missing>") << kGpx << deviation("2", "3")
                                 << "Roadbook non trovato";
    QTest::newRow("roadbook not JSON")
        << QByteArray("{\"track\": [1,") << kGpx << deviation("2", "3") << "File JSON non valido";
    QTest::newRow("JSON but no roadbook")
        << QByteArray("[1, 2]") << kGpx << kExtension << "Il roadbook non ha un formato valido";
    QTest::newRow("no GPX file") << kRoadbook << QByteArray("<missing>") << deviation("2", "3")
                                 << "Traccia GPX non trovata";
    QTest::newRow("GPX not XML") << kRoadbook << QByteArray("<gpx><trk>") << kExtension
                                 << "File GPX non valido";
    QTest::newRow("GPX of one point") << kRoadbook << gpx11({"1 1"}) << deviation("2", "3")
                                      << "GPX non valido o senza punti traccia";
    QTest::newRow("negative start note that no note has")
        << kRoadbook << kGpx << deviation("-5", "3") << "Non esiste la nota iniziale specificata";
    QTest::newRow("final note that no note has")
        << kRoadbook << kGpx << deviation("2", "+9") << "Non esiste la nota finale specificata";
    QTest::newRow("empty track") << roadbookJson(kNotes, 0) << kGpx << kExtension
                                 << "Il roadbook non contiene una track valida";
    QTest::newRow("a coordinate that is no number")
        << kRoadbook << gpx11({"x -1", "1 1", "2 2"}) << deviation("2", "3")
        << "Il GPX non contiene abbastanza punti";
    QTest::newRow("start idx past the track")
        << roadbookJson(R"([{"num": 1, "idx": 50}, {"num": 2, "idx": 3}])") << kGpx
        << deviation("1", "2") << "La nota iniziale non ha un indice valido";
    QTest::newRow("final note before the start note")
        << roadbookJson(R"([{"num": 1, "idx": 6}, {"num": 2, "idx": 3}])") << kGpx
        << deviation("1", "2") << "La nota finale precede la nota iniziale nella track";
    QTest::newRow("a note without a number")
        << roadbookJson(R"([{"num": 1, "idx": 0}, {"idx": 2}, {"num": 2, "idx": 6}])") << kGpx
        << deviation("1", "2") << "Il roadbook contiene note senza un numero valido";
    QTest::newRow("extension without notes")
        << roadbookJson("[]") << kGpx << kExtension << "Impossibile creare la nuova nota finale";
}

// Each refusal: exit 1, the window's warning and details on standard error, nothing on
// standard output, nothing written.
void tst_Cli::refusals()
{
    QFETCH(QByteArray, roadbook);
    QFETCH(QByteArray, gpx);
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    Twin twin;
    QVERIFY(twin.write(roadbook, gpx));
    const QStringList before = entries(twin.forCli.path());

    const Outcome o = window(arguments, twin.forWindow.path());
    QCOMPARE(o.boxes.size(), 1);
    QCOMPARE(o.boxes[0].text, message);
    const Cli c = cli(arguments, twin.forCli.path());
    QCOMPARE(c.code, 1);
    QCOMPARE(c.out, QString());
    QCOMPARE(inDir(c.err, twin.forCli.path()),
             inDir(plain(o.boxes[0].text, o.boxes[0].informative), twin.forWindow.path()));
    QCOMPARE(entries(twin.forCli.path()), before);
}

void tst_Cli::success_data()
{
    QTest::addColumn<QByteArray>("roadbook");
    QTest::addColumn<QByteArray>("gpx");
    QTest::addColumn<QStringList>("arguments");

    QTest::newRow("the sample deviation")
        << example("tappa3.json") << example("deviazione.gpx") << deviation("4", "6");
    QTest::newRow("the sample extension")
        << example("tappa3.json") << example("prolungamento.gpx") << kExtension;
    QTest::newRow("a deviation that warns") << kRoadbook << kFarGpx << deviation("+2", "003");
    QTest::newRow("a deviation with a negative start")
        << roadbookJson(R"([{"num": -1, "idx": 1}, {"num": 2, "idx": 6}])") << kGpx
        << deviation("-1", "2");
    // Each hostile shape ends in both front ends alike, with a result or a warning.
    for (const shapes::Hostile &h : shapes::hostileShapes()) {
        const shapes::Deviation d = h.make();
        QTest::newRow(h.name) << QByteArray::fromStdString(d.roadbook)
                              << QByteArray::fromStdString(d.gpx)
                              << deviation(QString::number(d.span.start),
                                           QString::number(d.span.final));
    }
}

// The box's text and details on standard output, the window's diagnostic lines on standard
// error with --verbose, and the same result file byte for byte.
void tst_Cli::success()
{
    QFETCH(QByteArray, roadbook);
    QFETCH(QByteArray, gpx);
    QFETCH(QStringList, arguments);
    Twin twin;
    QVERIFY(twin.write(roadbook, gpx));

    const Outcome o = window(arguments, twin.forWindow.path());
    QCOMPARE(o.boxes.size(), 1);
    const Cli c = cli(QStringList{QStringLiteral("--verbose")} + arguments, twin.forCli.path());
    const QString box = plain(o.boxes[0].text, o.boxes[0].informative);
    // A failure names both sides' words, so that a refusal says why (a full disk, say).
    const QByteArray sides = QStringLiteral("window: %1\nprogram (%2): %3")
                                 .arg(box, QString::number(c.code), c.err)
                                 .toLocal8Bit();
    if (o.boxes[0].title == QLatin1String("Errore")) { // a hostile shape refused
        QVERIFY2(c.code == 1, sides.constData());
        QVERIFY2(inDir(c.err, twin.forCli.path()).endsWith(inDir(box, twin.forWindow.path())),
                 qPrintable(c.err));
        QCOMPARE(entries(twin.forCli.path()), entries(twin.forWindow.path()));
        return;
    }
    QVERIFY2(c.code == 0, sides.constData());
    QCOMPARE(c.out, box);
    QCOMPARE(c.err, QString::fromStdString(o.out));
    const QString result = (arguments[0] == QLatin1String("deviazione") ? "DEV_" : "PRL_") +
                           QStringLiteral("rally.json");
    QVERIFY(o.boxes[0].text.endsWith(u'\n' + result));
    const QByteArray written = readFile(twin.forCli.filePath(result));
    QVERIFY(!written.isEmpty());
    QVERIFY(written == readFile(twin.forWindow.filePath(result)));
    QCOMPARE(entries(twin.forCli.path()), entries(twin.forWindow.path()));
}

void tst_Cli::saveFailure_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("gpxName");
    QTest::addColumn<bool>("folder"); // a folder stands at the result's name

    QTest::newRow("a folder at the result's name") << deviation("2", "3") << "traccia.gpx" << true;
    QTest::newRow("the GPX file at the result's name")
        << deviation("2", "3", "DEV_rally.json") << "DEV_rally.json" << false;
}

// A save that fails: exit 2 and the window's warning and details on standard error; with
// --dry-run the same, found without writing; the folder as it was.
void tst_Cli::saveFailure()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, gpxName);
    QFETCH(bool, folder);
    Twin twin;
    QVERIFY(twin.write(kRoadbook, "<missing>"));
    for (QTemporaryDir *d : {&twin.forWindow, &twin.forCli}) {
        QVERIFY(writeFile(d->filePath(gpxName), kGpx));
        if (folder)
            QVERIFY(QDir(d->path()).mkdir(QStringLiteral("DEV_rally.json")));
    }
    const QStringList before = entries(twin.forCli.path());
    const QByteArray gpxBefore = readFile(twin.forCli.filePath(gpxName));

    const Outcome o = window(arguments, twin.forWindow.path());
    QCOMPARE(o.boxes.size(), 1);
    QCOMPARE(o.boxes[0].text, QStringLiteral("Errore durante il salvataggio del nuovo JSON"));
    const QString warning =
        inDir(plain(o.boxes[0].text, o.boxes[0].informative), twin.forWindow.path());
    for (const QStringList &words : {arguments, QStringList{"--dry-run"} + arguments}) {
        const Cli c = cli(words, twin.forCli.path());
        QCOMPARE(c.code, 2);
        QCOMPARE(c.out, QString());
        QCOMPARE(inDir(c.err, twin.forCli.path()), warning);
        QCOMPARE(entries(twin.forCli.path()), before);
        QCOMPARE(readFile(twin.forCli.filePath(gpxName)), gpxBefore);
    }
}

// --dry-run makes every check and tells every fact, and writes nothing: where the file would
// go, then the success box's details.
void tst_Cli::dryRunWritesNothing()
{
    Twin twin;
    QVERIFY(twin.write(example("tappa3.json"), example("deviazione.gpx")));
    const QStringList before = entries(twin.forCli.path());
    const Outcome o = window(deviation("4", "6"), twin.forWindow.path());
    QCOMPARE(o.boxes.size(), 1);
    QCOMPARE(o.boxes[0].title, QStringLiteral("OK"));

    const Cli c = cli(QStringList{"--dry-run"} + deviation("4", "6"), twin.forCli.path());
    QCOMPARE(c.code, 0);
    QCOMPARE(c.out, plain(QStringLiteral("Prova: nessun file è stato scritto. Il nuovo file "
                                         "sarebbe:\nDEV_rally.json"),
                          o.boxes[0].informative));
    QCOMPARE(entries(twin.forCli.path()), before);
}

void tst_Cli::json_data()
{
    QTest::addColumn<QByteArray>("roadbook");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("outcome");
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("warns");

    QTest::newRow("saved, with a warning") << kRoadbook << deviation("2", "3") << 0 << "salvato"
                                           << "DEV_rally.json" << true;
    QTest::newRow("a trial run") << kRoadbook << QStringList{"--dry-run"} + deviation("2", "3") << 0
                                 << "prova"
                                 << "DEV_rally.json" << true;
    QTest::newRow("refused") << QByteArray("<missing>") << deviation("2", "3") << 1 << "rifiutato"
                             << QString() << false;
    QTest::newRow("the save failed") << kRoadbook << deviation("2", "3", "DEV_rally.json") << 2
                                     << "salvataggio fallito" << QString() << false;
}

// --json: one document on standard output, with exactly its six members; its details are the
// box's lines and its warnings those of them that warn. A refusal's words still go to
// standard error, a success's nowhere else.
void tst_Cli::json()
{
    QFETCH(QByteArray, roadbook);
    QFETCH(QStringList, arguments);
    QFETCH(int, code);
    QFETCH(QString, outcome);
    QFETCH(QString, file);
    QFETCH(bool, warns);
    const QString gpxName = arguments.value(arguments.indexOf(QStringLiteral("rally.json")) + 1);
    Twin twin;
    QVERIFY(twin.write(roadbook, "<missing>"));
    for (QTemporaryDir *d : {&twin.forWindow, &twin.forCli})
        QVERIFY(writeFile(d->filePath(gpxName), kFarGpx));
    QStringList fields = arguments;
    fields.removeAll(QStringLiteral("--dry-run"));
    const Outcome o = window(fields, twin.forWindow.path());
    QCOMPARE(o.boxes.size(), 1);
    const Box &box = o.boxes[0];

    const Cli c = cli(QStringList{"--json"} + arguments, twin.forCli.path());
    QCOMPARE(c.code, code);
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(c.out.toUtf8(), &error);
    QCOMPARE(error.error, QJsonParseError::NoError);
    const QJsonObject j = document.object();
    QStringList members = j.keys();
    members.sort();
    QCOMPARE(members, QStringList({"avvisi", "dettagli", "esito", "file", "testo", "titolo"}));
    QCOMPARE(j["esito"].toString(), outcome);
    QCOMPARE(j["file"].isNull(), file.isEmpty());
    QCOMPARE(j["file"].toString(), file);
    QCOMPARE(j["titolo"].toString(), box.title);
    if (outcome != QLatin1String("prova"))
        QCOMPARE(inDir(j["testo"].toString(), twin.forCli.path()),
                 inDir(box.text, twin.forWindow.path()));
    QStringList details, shown;
    for (const QJsonValue &line : j["dettagli"].toArray())
        details << inDir(line.toString(), twin.forCli.path());
    if (!box.informative.isEmpty())
        shown = inDir(box.informative, twin.forWindow.path()).split(u'\n');
    QCOMPARE(details, shown);
    QStringList warned;
    for (const QJsonValue &line : j["avvisi"].toArray())
        warned << inDir(line.toString(), twin.forCli.path());
    QCOMPARE(!warned.isEmpty(), warns);
    QCOMPARE(warned, details.filter(QRegularExpression(QStringLiteral("^Attenzione:"))));
    QCOMPARE(c.err.isEmpty(), code == 0);
}

void tst_Cli::commandLine_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("says"); // on standard error

    const QString usage = QStringLiteral("sentrova-cli --help");
    QTest::newRow("no words") << QStringList() << 64 << usage;
    QTest::newRow("options alone") << QStringList{"--json", "--verbose"} << 64 << usage;
    QTest::newRow("an unknown operation")
        << QStringList{"sposta", "rally.json", "traccia.gpx"} << 64 << "sposta";
    QTest::newRow("a deviation of three arguments")
        << QStringList{"deviazione", "rally.json", "traccia.gpx", "2"} << 64 << usage;
    QTest::newRow("an extension of three arguments")
        << kExtension + QStringList{"3"} << 64 << usage;
    QTest::newRow("an unknown option") << QStringList{"--forza"} + kExtension << 64 << "forza";
    QTest::newRow("a word after -- that looks like an option")
        << QStringList{"prolungamento", "--", "--json", "traccia.gpx"} << 1
        << "Roadbook non trovato";
    QTest::newRow("a negative note number before --")
        << QStringList{"deviazione", "rally.json", "-7", "3", "4"} << 1
        << "Traccia GPX non trovata";
    QTest::newRow("options between the arguments")
        << QStringList{"prolungamento", "rally.json", "--dry-run", "traccia.gpx"} << 0 << "";
    QTest::newRow("the fields after --")
        << QStringList{"--dry-run", "deviazione", "--", "rally.json", "traccia.gpx", "-1", "3"} << 1
        << "Nessuna nota ha il numero -1.";
}

// Wrong command lines end with 64 before anything is read or written; options stand
// anywhere before --, and words after it, or numbers, are arguments.
void tst_Cli::commandLine()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, code);
    QFETCH(QString, says);
    QTemporaryDir dir;
    QVERIFY(writeFile(dir.filePath("rally.json"), kRoadbook));
    QVERIFY(writeFile(dir.filePath("traccia.gpx"), kGpx));
    const QStringList before = entries(dir.path());
    const Cli c = cli(arguments, dir.path());
    QCOMPARE(c.code, code);
    QVERIFY2(c.err.contains(says), qPrintable(c.err));
    QCOMPARE(c.err.isEmpty(), code == 0);
    if (code != 0)
        QCOMPARE(c.out, QString());
    QCOMPARE(entries(dir.path()), before);
}

// The help, in Italian through Qt's own texts, names the options and the exit codes; the
// version is the program's name and number.
void tst_Cli::helpAndVersion()
{
    QTemporaryDir dir;
    const Cli help = cli({"--json", "--help"}, dir.path());
    QCOMPARE(help.code, 0);
    QCOMPARE(help.err, QString());
    for (const char *says : {"Utilizzo: sentrova-cli [opzioni]", "Opzioni:", "--dry-run", "--json",
                             "--verbose", "deviazione ROADBOOK GPX", "Codici di uscita",
                             "  2   salvataggio fallito", "  64  riga di comando errata"})
        QVERIFY2(help.out.contains(QString::fromUtf8(says)), says);
    const Cli version = cli({"deviazione", "--version"}, dir.path());
    QCOMPARE(version.code, 0);
    QVERIFY2(QRegularExpression(QStringLiteral("^sentrova-cli \\d+\\.\\d+\\.\\d+\n$"))
                 .match(version.out)
                 .hasMatch(),
             qPrintable(version.out));
    QVERIFY(entries(dir.path()).isEmpty());
}

QTEST_MAIN(tst_Cli)

#include "tst_cli.moc"
