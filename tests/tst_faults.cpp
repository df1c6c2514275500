// Hostile and broken input through the real window: each case gives the one warning that
// fits, leaves the roadbook as it was and leaves no stray file.
#include "mainwindow.h"
#include "testutil.h"

#include <QElapsedTimer>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

namespace {

// Drives a deviation through the real window on files made to fail, and checks the one box shown,
// the roadbook's bytes and the directory's entries. The tests prepare a directory and pass it to
// deviation(), which fills the page, clicks PROCEDI and returns a Run for them to judge. The files
// must be called rally.json and traccia.gpx, and the result is expected as DEV_rally.json beside
// them. This roadbook serves the cases whose fault lies elsewhere: it has ten track points, and
// its notes 1 and 3 stand on the first and the last.
const QByteArray kRoadbook =
    roadbookJson(R"([{"num": 1, "idx": 0}, {"num": 2, "idx": 4}, {"num": 3, "idx": 9}])");

// The track's name refers to &x;, so `doctype` has to declare x unless an undeclared entity is the
// point of the case. `lat` goes into the attribute as it stands and may itself hold a reference.
QByteArray gpxWithDoctype(const QByteArray &doctype, const QByteArray &lat = "45.1")
{
    return "<?xml version=\"1.0\"?>\n<!DOCTYPE gpx [" + doctype +
           "]>\n<gpx xmlns=\"http://www.topografix.com/GPX/1/1\"><trk><name>&x;</name><trkseg>"
           "<trkpt lat=\"" +
           lat +
           "\" lon=\"9.1\"/><trkpt lat=\"45.2\" lon=\"9.2\"/>"
           "</trkseg></trk></gpx>";
}

// The billion laughs: ten levels of ten references each.
QByteArray entityBomb()
{
    QByteArray d = "<!ENTITY l0 \"lol\">";
    // Each level multiplies the one before by ten: l1 is 10 copies of "lol", l9 is 10^9, and x,
    // the tenth level, 10^10, about 30 GB of text from a few hundred bytes.
    for (int i = 1; i <= 9; ++i) {
        d += "<!ENTITY l" + QByteArray::number(i) + " \"";
        for (int k = 0; k < 10; ++k)
            d += "&l" + QByteArray::number(i - 1) + ";";
        d += "\">";
    }
    return d + "<!ENTITY x \"&l9;&l9;&l9;&l9;&l9;&l9;&l9;&l9;&l9;&l9;\">";
}

// The directory's entries just before the click and after the run; names only, so contents are
// checked separately.
struct Run {
    QList<Box> boxes;
    QStringList before;
    QStringList after;
};

// Runs a deviation from note 1 to note 3 with the files in `dir`.
Run deviation(const QString &dir, const std::function<void()> &beforeClick = {})
{
    MainWindow w;
    w.show();
    fillDeviation(w, dir + "/rally.json", dir + "/traccia.gpx", "1", "3");
    Run run;
    // The hook runs with the fields already filled but before the first listing, so what it
    // changes is not counted as the run's doing.
    if (beforeClick)
        beforeClick();
    run.before = entries(dir);
    run.boxes = clickProcedi(w.pagina_deviazione).boxes;
    run.after = entries(dir);
    return run;
}

} // namespace

class tst_Faults : public QObject
{
    Q_OBJECT

private slots:
    void refusals_data();
    void refusals();
    void roadbookVanishesBeforeProcedi();
    void fullDiskKeepsTheEarlierResult();
    void externalEntityIsNeverRead();
};

void tst_Faults::refusals_data()
{
    QTest::addColumn<QByteArray>("roadbook");
    QTest::addColumn<QByteArray>("gpx");
    QTest::addColumn<QString>("obstacle"); // what stands at the output's name
    QTest::addColumn<QString>("warning");

    // Valid on its own, so the rows that use it fail for their other input or for the obstacle.
    const QByteArray gpx = gpx11({"45.1 9.1", "45.2 9.2"});
    const QString save = "Errore durante il salvataggio del nuovo JSON";
    QTest::newRow("output name taken by a directory") << kRoadbook << gpx << "dir" << save;
    QTest::newRow("symbolic link to the roadbook in the output's place")
        << kRoadbook << gpx << "symlink" << save;
    QTest::newRow("roadbook of 0 bytes") << QByteArray() << gpx << ""
                                         << "File JSON non valido";
    // The brackets balance, so the grammar is respected; what is tried is the depth, which must
    // end in a warning and not in an exhausted stack.
    QTest::newRow("100000 nested arrays")
        << QByteArray(100000, '[') + QByteArray(100000, ']') << gpx << ""
        << "File JSON non valido";
    QTest::newRow("entity expansion bomb") << kRoadbook << gpxWithDoctype(entityBomb()) << ""
                                           << "File GPX non valido";
    // XML forbids a reference to an external entity in an attribute value. x is declared properly,
    // leaving &e; as the only fault.
    QTest::newRow("external entity in an attribute")
        << kRoadbook
        << gpxWithDoctype("<!ENTITY x \"a\"><!ENTITY e SYSTEM \"file:///etc/hostname\">", "&e;")
        << ""
        << "File GPX non valido";
    QTest::newRow("undeclared entity")
        << kRoadbook << gpx11({"1 1", "2 2"}).replace("<trkseg>", "<trkseg>&u;") << ""
        << "File GPX non valido";
}

void tst_Faults::refusals()
{
    QFETCH(QByteArray, roadbook);
    QFETCH(QByteArray, gpx);
    QFETCH(QString, obstacle);
    QFETCH(QString, warning);
    QTemporaryDir dir;
    QVERIFY(writeFile(dir.filePath("rally.json"), roadbook));
    QVERIFY(writeFile(dir.filePath("traccia.gpx"), gpx));
    const QString output = dir.filePath("DEV_rally.json");
    if (obstacle == "dir")
        QVERIFY(QDir().mkdir(output));
    // Writing through this link would overwrite the roadbook itself, which the comparison of its
    // bytes below would show.
    if (obstacle == "symlink")
        QVERIFY(QFile::link(dir.filePath("rally.json"), output));

    QElapsedTimer timer;
    timer.start();
    const Run run = deviation(dir.path());
    QVERIFY2(timer.elapsed() < 10000, "hostile input must not make the program hang");
    QCOMPARE(run.boxes.size(), 1);
    QCOMPARE(run.boxes[0].title, QStringLiteral("Errore"));
    QCOMPARE(run.boxes[0].text, warning);
    QCOMPARE(readFile(dir.filePath("rally.json")), roadbook);
    QCOMPARE(run.after, run.before);
    // The listing holds names only, so a file put in the obstacle's place would go unnoticed
    // there; its kind is checked too.
    if (obstacle == "dir")
        QVERIFY(QFileInfo(output).isDir());
    if (obstacle == "symlink")
        QVERIFY(QFileInfo(output).isSymLink());
}

void tst_Faults::roadbookVanishesBeforeProcedi()
{
    QTemporaryDir dir;
    QVERIFY(writeFile(dir.filePath("rally.json"), kRoadbook));
    QVERIFY(writeFile(dir.filePath("traccia.gpx"), gpx11({"1 1", "2 2"})));
    // The file goes after its path is in the field. A QVERIFY inside the lambda leaves only the
    // lambda: a failed removal is recorded, but the run still goes on.
    const Run run =
        deviation(dir.path(), [&] { QVERIFY(QFile::remove(dir.filePath("rally.json"))); });
    QCOMPARE(run.boxes.size(), 1);
    QCOMPARE(run.boxes[0].text, QStringLiteral("Roadbook non trovato"));
    QCOMPARE(run.after, QStringList{"traccia.gpx"});
}

// Mounting normally needs privileges, so the test skips where the mount fails.
void tst_Faults::fullDiskKeepsTheEarlierResult()
{
    QTemporaryDir dir;
    const QString disk = dir.filePath("disk");
    QVERIFY(QDir().mkdir(disk));
    if (QProcess::execute("mount", {"-t", "tmpfs", "-o", "size=64k", "tmpfs", disk}) != 0)
        QSKIP("this machine does not let the test mount a small tmpfs");
    // Declared after `dir`, the guard is destroyed first, so the disk is unmounted before the
    // temporary directory is removed, also when a check returns early.
    auto unmount = qScopeGuard([&] { QProcess::execute("umount", {disk}); });

    // A roadbook whose result cannot fit in what is left of the 64 KiB.
    const QByteArray padding(40000, 'p');
    // The padding alone takes 40000 of the 65536 bytes, leaving at most 25536, too few for a
    // second copy of it. Notes 1 and 3 must exist because deviation() asks for them.
    const QByteArray roadbook = R"({"pad": ")" + padding + R"(", "track": [1, 2, 3], )" +
                                R"("notes": [{"num": 1, "idx": 0}, {"num": 3, "idx": 2}]})";
    QVERIFY(writeFile(disk + "/rally.json", roadbook));
    QVERIFY(writeFile(disk + "/traccia.gpx", gpx11({"1 1", "2 2"})));
    // A save that emptied the old file before finding the disk full would lose this text.
    const QByteArray earlier = "{\"earlier\": true}";
    QVERIFY(writeFile(disk + "/DEV_rally.json", earlier));

    const Run run = deviation(disk);
    QCOMPARE(run.boxes.size(), 1);
    QCOMPARE(run.boxes[0].text, QStringLiteral("Errore durante il salvataggio del nuovo JSON"));
    QCOMPARE(readFile(disk + "/DEV_rally.json"), earlier);
    QCOMPARE(readFile(disk + "/rally.json"), roadbook);
    QCOMPARE(run.after, run.before);
}

// The reference stands in the track's name, not in an attribute, so the deviation is expected to
// succeed with the entity left unread.
void tst_Faults::externalEntityIsNeverRead()
{
    // The entity names a FIFO with no writer: opening it to read would block for ever.
    QTemporaryDir dir;
    const QString fifo = dir.filePath("secret");
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    QVERIFY(writeFile(dir.filePath("rally.json"), kRoadbook));
    QVERIFY(writeFile(dir.filePath("traccia.gpx"),
                      gpxWithDoctype("<!ENTITY x SYSTEM \"file://" + fifo.toUtf8() + "\">")));
    const Run run = deviation(dir.path());
    QCOMPARE(run.boxes.size(), 1);
    QCOMPARE(run.boxes[0].title, QStringLiteral("OK"));
    QCOMPARE(readFile(dir.filePath("rally.json")), kRoadbook);
    // The FIFO is listed because entries() asks for system files as well; DEV_rally.json is the
    // only new name.
    QCOMPARE(run.after, QStringList({"DEV_rally.json", "rally.json", "secret", "traccia.gpx"}));
}

QTEST_MAIN(tst_Faults)
#include "tst_faults.moc"
