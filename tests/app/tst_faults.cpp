// Hostile and broken input through the real window: each case gives the one warning that
// fits, leaves the roadbook as it was and leaves no stray file.
#include "app/finestra.h"
#include "io/change.h"
#include "support/window.h"

#include <QElapsedTimer>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <cstring>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Notes 1 and 3 stand at indices 0 and 9, so the deviation used in these tests, from 1 to 3,
// replaces that whole stretch.
const QByteArray kRoadbook =
    roadbookJson(R"([{"num": 1, "idx": 0}, {"num": 2, "idx": 4}, {"num": 3, "idx": 9}])");

// The track's name refers to &x;, so the doctype passed in has to declare x or the file fails for
// that reason alone. The lat parameter lets a case put a reference inside an attribute, where XML
// has stricter rules than in text.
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
    // l1 stands for 10 copies of "lol", l9 for 10^9 and x for 10^10, about 30 GB once expanded,
    // from a text of well under a kilobyte per level.
    QByteArray d = "<!ENTITY l0 \"lol\">";
    for (int i = 1; i <= 9; ++i) {
        d += "<!ENTITY l" + QByteArray::number(i) + " \"";
        for (int k = 0; k < 10; ++k)
            d += "&l" + QByteArray::number(i - 1) + ";";
        d += "\">";
    }
    return d + "<!ENTITY x \"&l9;&l9;&l9;&l9;&l9;&l9;&l9;&l9;&l9;&l9;\">";
}

// What one click gave: its boxes, and the folder's file names just before and just after it.
struct Run {
    QList<Box> boxes;
    QStringList before;
    QStringList after;
};

// Runs a deviation from note 1 to note 3 with the files in `dir`.
Run deviation(const QString &dir, const std::function<void()> &beforeClick = {},
              const QString &gpx = "traccia.gpx")
{
    MainWindow w;
    w.show();
    fillDeviation(w, dir + "/rally.json", dir + "/" + gpx, "1", "3");
    Run run;
    // The hook runs once the fields are filled but before the first listing, so what it does to
    // the folder is not counted as the click's doing.
    if (beforeClick)
        beforeClick();
    run.before = entries(dir);
    run.boxes = clickProcedi(w.pagina_deviazione).boxes;
    run.after = entries(dir);
    return run;
}

// The details of a save that failed: the path it tried and why; `tried`, when a link at the
// output's name led the save elsewhere.
QString saveFailed(const QString &output, const QString &reason, const QString &tried = {})
{
    // The whole sentence is built, not a fragment, because the tests compare the box's details for
    // equality. A change to the program's wording has to be made here as well.
    const QString file = tried.isEmpty()
                             ? "Il file «" + output + "»"
                             : "Il file «" + output + "» è un collegamento a «" + tried + "», che";
    return file + " non è stato scritto: " + reason + ". Il roadbook non è stato modificato.";
}

} // namespace

class tst_Faults : public QObject
{
    Q_OBJECT

private slots:
    void refusals_data();
    void refusals();
    void roadbookVanishesBeforeProcedi();
    void gpxNamedAsTheResultIsNeverReplaced();
    void fileSizeLimitIsAFailedSave();
    void changedWhileRead_data();
    void changedWhileRead();
    void fullDiskKeepsTheEarlierResult();
    void readOnly_data();
    void readOnly();
    void nameTooLongGivesTheSystemsWords();
    void externalEntityIsNeverRead();
};

// An empty reason means that the refusal comes before the save, and the details are then not
// compared. The obstacle is a keyword that refusals() turns into a real directory or link, since
// the temporary folder does not exist yet when the rows are built.
void tst_Faults::refusals_data()
{
    QTest::addColumn<QByteArray>("roadbook");
    QTest::addColumn<QByteArray>("gpx");
    QTest::addColumn<QString>("obstacle"); // what stands at the output's name
    QTest::addColumn<QString>("warning");
    QTest::addColumn<QString>("reason"); // why a save failed, as its details give it

    const QByteArray gpx = gpx11({"45.1 9.1", "45.2 9.2"});
    const QString save = "Errore durante il salvataggio del nuovo JSON";
    QTest::newRow("output name taken by a directory")
        << kRoadbook << gpx << "dir" << save << "al suo posto c'è una cartella";
    QTest::newRow("symbolic link to the roadbook in the output's place")
        << kRoadbook << gpx << "symlink" << save
        << "al suo posto c'è il roadbook stesso, o un collegamento a esso";
    // The %1 stands for the temporary folder, which refusals() fills in once it has made one.
    QTest::newRow("link into a folder that does not exist names that folder")
        << kRoadbook << gpx << "dangling" << save << "la cartella «%1/missing» non esiste";
    QTest::newRow("symbolic link to the GPX file in the output's place")
        << kRoadbook << gpx << "gpx symlink" << save
        << "al suo posto c'è la traccia GPX, o un collegamento a essa";
    QTest::newRow("hard link to the GPX file in the output's place")
        << kRoadbook << gpx << "gpx hard link" << save
        << "al suo posto c'è la traccia GPX, o un collegamento a essa";
    QByteArray surrogate = kRoadbook;
    // Position 1 is just after the opening brace, so the new member becomes the first of the
    // object and the rest stays valid.
    surrogate.insert(1, R"("nome": "\ud800", )");
    QTest::newRow("lone surrogate UTF-8 cannot carry")
        << surrogate << gpx << "" << save
        << "il roadbook contiene una sequenza \\u che non è un carattere (un surrogato "
           "isolato), che non si può scrivere in UTF-8";
    QTest::newRow("roadbook of 0 bytes") << QByteArray() << gpx << ""
                                         << "File JSON non valido"
                                         << "";
    // The brackets balance, so only the depth is unusual. A parser that recursed without a limit
    // could run out of stack here instead of giving the warning.
    QTest::newRow("100000 nested arrays")
        << QByteArray(100000, '[') + QByteArray(100000, ']') << gpx << ""
        << "File JSON non valido"
        << "";
    QTest::newRow("entity expansion bomb") << kRoadbook << gpxWithDoctype(entityBomb()) << ""
                                           << "File GPX non valido"
                                           << "";
    // XML forbids a reference to an external entity in an attribute value, so the parse has to
    // fail. x is declared as plain text to keep &e; the only fault.
    QTest::newRow("external entity in an attribute")
        << kRoadbook
        << gpxWithDoctype("<!ENTITY x \"a\"><!ENTITY e SYSTEM \"file:///etc/hostname\">", "&e;")
        << ""
        << "File GPX non valido"
        << "";
    // There is no doctype here, so nothing declares u and the reference is an error of
    // well-formedness.
    QTest::newRow("undeclared entity")
        << kRoadbook << gpx11({"1 1", "2 2"}).replace("<trkseg>", "<trkseg>&u;") << ""
        << "File GPX non valido"
        << "";
}

void tst_Faults::refusals()
{
    QFETCH(QByteArray, roadbook);
    QFETCH(QByteArray, gpx);
    QFETCH(QString, obstacle);
    QFETCH(QString, warning);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    QVERIFY(writeFile(dir.filePath("rally.json"), roadbook));
    QVERIFY(writeFile(dir.filePath("traccia.gpx"), gpx));
    const QString output = dir.filePath("DEV_rally.json");
    if (obstacle == "dir")
        QVERIFY(QDir().mkdir(output));
    if (obstacle == "symlink")
        QVERIFY(QFile::link(dir.filePath("rally.json"), output));
    if (obstacle == "dangling")
        QVERIFY(QFile::link(dir.filePath("missing/DEV_rally.json"), output));
    if (obstacle == "gpx symlink")
        QVERIFY(QFile::link(dir.filePath("traccia.gpx"), output));
    // A hard link has no target to follow and is a second name of the same file. Comparing paths
    // would not reveal it; the file's identity has to be compared.
    if (obstacle == "gpx hard link")
        QCOMPARE(::link(QFile::encodeName(dir.filePath("traccia.gpx")), QFile::encodeName(output)),
                 0);

    QElapsedTimer timer;
    timer.start();
    const Run run = deviation(dir.path());
    // The limit is generous for a slow machine, yet far below what a full expansion of the
    // entities would take.
    QVERIFY2(timer.elapsed() < 10000, "hostile input must not make the program hang");
    QCOMPARE(run.boxes.size(), 1);
    QCOMPARE(run.boxes[0].title, QStringLiteral("Errore"));
    QCOMPARE(run.boxes[0].text, warning);
    // Here the save followed the link, so the details name both the output and the place it led
    // to, and the reason names the missing folder.
    if (obstacle == "dangling")
        QCOMPARE(run.boxes[0].informative, saveFailed(output, reason.arg(dir.path()),
                                                      dir.filePath("missing/DEV_rally.json")));
    else if (!reason.isEmpty())
        QCOMPARE(run.boxes[0].informative, saveFailed(output, reason));
    QCOMPARE(readFile(dir.filePath("rally.json")), roadbook);
    QCOMPARE(readFile(dir.filePath("traccia.gpx")), gpx);
    // The names alone would not show an obstacle replaced by a regular file of the same name,
    // which is why its kind is checked below for the directory and the symbolic links.
    QCOMPARE(run.after, run.before);
    if (obstacle == "dir")
        QVERIFY(QFileInfo(output).isDir());
    if (obstacle == "symlink" || obstacle == "dangling")
        QVERIFY(QFileInfo(output).isSymLink());
}

// The file is there while the fields are filled and gone at the click, so existence has to be
// judged at the click and not when the path was entered.
void tst_Faults::roadbookVanishesBeforeProcedi()
{
    QTemporaryDir dir;
    QVERIFY(writeFile(dir.filePath("rally.json"), kRoadbook));
    QVERIFY(writeFile(dir.filePath("traccia.gpx"), gpx11({"1 1", "2 2"})));
    const Run run =
        deviation(dir.path(), [&] { QVERIFY(QFile::remove(dir.filePath("rally.json"))); });
    QCOMPARE(run.boxes.size(), 1);
    QCOMPARE(run.boxes[0].text, QStringLiteral("Roadbook non trovato"));
    QCOMPARE(run.after, QStringList{"traccia.gpx"});
}

// The GPX file itself bears the result's name, DEV_ and the roadbook's name.
void tst_Faults::gpxNamedAsTheResultIsNeverReplaced()
{
    // The GPX file is a regular file here, not a link, and it already holds the name the result
    // would get. Saving would destroy one of the inputs.
    QTemporaryDir dir;
    const QByteArray gpx = gpx11({"1 1", "2 2"});
    QVERIFY(writeFile(dir.filePath("rally.json"), kRoadbook));
    QVERIFY(writeFile(dir.filePath("DEV_rally.json"), gpx));
    const Run run = deviation(dir.path(), {}, "DEV_rally.json");
    QCOMPARE(run.boxes.size(), 1);
    QCOMPARE(run.boxes[0].text, QStringLiteral("Errore durante il salvataggio del nuovo JSON"));
    QCOMPARE(run.boxes[0].informative,
             saveFailed(dir.filePath("DEV_rally.json"),
                        "al suo posto c'è la traccia GPX, o un collegamento a essa"));
    QCOMPARE(readFile(dir.filePath("DEV_rally.json")), gpx);
    QCOMPARE(run.after, run.before);
}

// Under a limit on the size of written files (ulimit -f), with SIGXFSZ ignored as the
// program ignores it, a result past the limit is a failed save that says so.
void tst_Faults::fileSizeLimitIsAFailedSave()
{
    // The second argument makes the track long enough for the result to pass the 100 KiB limit.
    // Both inputs are written before the limit is set, or writing them could fail as well.
    QTemporaryDir dir;
    const QByteArray roadbook =
        roadbookJson(R"([{"num": 1, "idx": 0}, {"num": 2, "idx": 4}, {"num": 3, "idx": 9}])", 4000);
    QVERIFY(writeFile(dir.filePath("rally.json"), roadbook));
    QVERIFY(writeFile(dir.filePath("traccia.gpx"), gpx11({"1 1", "2 2"})));
    rlimit before{};
    QCOMPARE(getrlimit(RLIMIT_FSIZE, &before), 0);
    // By default SIGXFSZ ends the process. Ignored, it lets the write fail with EFBIG, which the
    // program can report.
    const auto handler = std::signal(SIGXFSZ, SIG_IGN);
    // Only the soft limit is lowered. The hard one stays, because a process without privileges
    // could not raise it again afterwards.
    const rlimit limit{100 * 1024, before.rlim_max};
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &limit), 0);
    // The limit and the signal as they were once the click is over, however it ends.
    const Run run = [&] {
        const auto restore = qScopeGuard([&] {
            setrlimit(RLIMIT_FSIZE, &before);
            std::signal(SIGXFSZ, handler);
        });
        return deviation(dir.path());
    }();
    QCOMPARE(run.boxes.size(), 1);
    QCOMPARE(run.boxes[0].text, QStringLiteral("Errore durante il salvataggio del nuovo JSON"));
    QCOMPARE(run.boxes[0].informative,
             saveFailed(dir.filePath("DEV_rally.json"),
                        "il file supera la dimensione massima consentita"));
    QCOMPARE(run.after, run.before);
}

void tst_Faults::changedWhileRead_data()
{
    QTest::addColumn<QString>("file");   // the one that changes
    QTest::addColumn<QString>("moment"); // when: "read", "between the reads" or "second read"
    QTest::addColumn<QString>("warning");
    const QString save = "Errore durante il salvataggio del nuovo JSON";
    QTest::newRow("roadbook rewritten in place") << "rally.json"
                                                 << "read"
                                                 << "File JSON non valido";
    QTest::newRow("GPX file rewritten in place") << "traccia.gpx"
                                                 << "read"
                                                 << "File GPX non valido";
    QTest::newRow("roadbook rewritten after its read, before the result is committed")
        << "rally.json"
        << "between the reads" << save;
    QTest::newRow("roadbook rewritten while the save reads it again") << "rally.json"
                                                                      << "second read" << save;
}

// A file that changes while the click reads it is refused, whatever its bytes: neither the
// old file nor the new one is what was read. The seam of the readers rewrites two digits in
// place after the first piece of the read, or, for the roadbook, once it has been read and
// the result written: then the result, made from the old bytes, is not committed. The files
// were last written an hour before.
void tst_Faults::changedWhileRead()
{
    QFETCH(QString, file);
    QFETCH(QString, moment);
    QFETCH(QString, warning);
    QTemporaryDir dir;
    QStringList points;
    for (int i = 0; i < 4000; ++i)
        points << QString("45.%1 9.1").arg(1000 + i);
    const QByteArray roadbook = roadbookJson(
        R"([{"num": 1, "idx": 0}, {"num": 2, "idx": 4}, {"num": 3, "idx": 3999}])", 4000);
    QVERIFY(writeFile(dir.filePath("rally.json"), roadbook));
    QVERIFY(writeFile(dir.filePath("traccia.gpx"), gpx11(points)));
    const QString path = dir.filePath(file);
    const timespec anHourAgo{time(nullptr) - 3600, 0};
    const timespec times[2] = {anHourAgo, anHourAgo};
    QCOMPARE(utimensat(AT_FDCWD, QFile::encodeName(path), times, 0), 0);
    bool once = false;
    bool secondRead = false; // the save's read begins with 0 bytes read
    io::setBetweenPieces([&](const QString &read, std::size_t soFar) {
        if (once || read != path)
            return;
        const bool starts = soFar == 0 && !secondRead;
        secondRead = secondRead || soFar == 0;
        if (moment != (starts ? "between the reads" : secondRead ? "second read" : "read"))
            return;
        once = true;
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadWrite));
        f.seek(f.size() - 200);
        const QByteArray tail = f.peek(200);
        f.write(QByteArray(tail).replace('4', '7'));
    });
    auto unhook = qScopeGuard([] { io::setBetweenPieces({}); });
    const Run run = deviation(dir.path());
    QVERIFY(once);
    QCOMPARE(run.boxes.size(), 1);
    QCOMPARE(run.boxes[0].text, warning);
    QCOMPARE(run.boxes[0].informative,
             QStringLiteral("Il file è cambiato mentre veniva letto: riprova."));
    QCOMPARE(run.after, run.before);
}

void tst_Faults::fullDiskKeepsTheEarlierResult()
{
    QTemporaryDir dir;
    const QString disk = dir.filePath("disk");
    QVERIFY(QDir().mkdir(disk));
    // Mounting usually needs privileges, so a refusal skips the test rather than failing it.
    if (QProcess::execute("mount", {"-t", "tmpfs", "-o", "size=64k", "tmpfs", disk}) != 0)
        QSKIP("this machine does not let the test mount a small tmpfs");
    // Declared after the temporary folder, the guard runs before it is deleted, so the mount is
    // gone by the time the folder is removed.
    auto unmount = qScopeGuard([&] { QProcess::execute("umount", {disk}); });

    // A roadbook whose result cannot fit in what is left of the 64 KiB.
    const QByteArray padding(40000, 'p');
    // The padding is copied into the result, so roadbook and result together need over 80,000
    // bytes where 65,536 are to be had.
    const QByteArray roadbook = R"({"pad": ")" + padding + R"(", "track": [1, 2, 3], )" +
                                R"("notes": [{"num": 1, "idx": 0}, {"num": 3, "idx": 2}]})";
    QVERIFY(writeFile(disk + "/rally.json", roadbook));
    QVERIFY(writeFile(disk + "/traccia.gpx", gpx11({"1 1", "2 2"})));
    const QByteArray earlier = "{\"earlier\": true}";
    QVERIFY(writeFile(disk + "/DEV_rally.json", earlier));

    const Run run = deviation(disk);
    QCOMPARE(run.boxes.size(), 1);
    QCOMPARE(run.boxes[0].text, QStringLiteral("Errore durante il salvataggio del nuovo JSON"));
    QCOMPARE(run.boxes[0].informative, saveFailed(disk + "/DEV_rally.json", "il disco è pieno"));
    // The earlier result survives intact, so the new text cannot have been written straight over
    // it: that would have cut it before the disk ran full.
    QCOMPARE(readFile(disk + "/DEV_rally.json"), earlier);
    QCOMPARE(readFile(disk + "/rally.json"), roadbook);
    QCOMPARE(run.after, run.before);
}

// What its user may not write: a folder, such as a copy of the installed examples, or an
// earlier result in a folder that would take a new one, where it is the file that refuses.
// The check needs a user the permissions hold for: run as root, the test runs each row
// again as nobody.
void tst_Faults::readOnly_data()
{
    QTest::addColumn<bool>("folderWritable");
    QTest::addColumn<bool>("sticky"); // the folder's sticky bit, the earlier result root's
    QTest::addColumn<QString>("reason");
    // This row has no earlier result to protect, since readOnly() makes one only when the folder
    // is writable.
    QTest::newRow("read-only folder")
        << false << false << QStringLiteral("la cartella non è scrivibile");
    QTest::newRow("read-only earlier result is not blamed on the folder")
        << true << false
        << QStringLiteral("c'è già un file con questo nome, che non si può sovrascrivere");
    QTest::newRow("sticky folder with another user's earlier result is not blamed on the folder")
        << true << true
        << QStringLiteral(
               "la cartella permette solo al proprietario del file già presente di sostituirlo");
}

void tst_Faults::readOnly()
{
    QFETCH(bool, folderWritable);
    QFETCH(bool, sticky);
    QFETCH(QString, reason);
    const QByteArray earlier = "earlier result";
    // Permissions do not bind root, so as root the save would succeed. The row is then run by a
    // child process under another user id, which does not enter this branch again.
    if (::geteuid() == 0) {
        const QString setpriv = QStandardPaths::findExecutable("setpriv");
        if (setpriv.isEmpty())
            QSKIP("run as root, and setpriv is missing to run the check as another user");
        const QStringList asNobody{"--reuid=65534", "--regid=65534", "--clear-groups", "--"};
        const QString self = QCoreApplication::applicationFilePath();
        // The build folder may be closed to other users. Trying access first turns that into a
        // skip instead of a confusing failure of the child.
        if (QProcess::execute(setpriv, asNobody + QStringList{"test", "-x", self}) != 0)
            QSKIP("run as root, and nobody may not run this test program from where it is");
        // The sticky folder and root's earlier result in it, which nobody cannot make.
        QTemporaryDir shared;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        if (sticky) {
            QVERIFY(writeFile(shared.filePath("DEV_rally.json"), earlier));
            // The file is writable by everyone, so its own mode cannot be what refuses. In a
            // sticky folder only the owner of the file or of the folder may replace an entry, and
            // here root owns both.
            QCOMPARE(::chmod(QFile::encodeName(shared.filePath("DEV_rally.json")), 0666), 0);
            QCOMPARE(::chmod(QFile::encodeName(shared.path()), 01777), 0);
            environment.insert("SENTROVA_TEST_STICKY", shared.path());
        }
        // Qt Test takes "function:tag" as an argument, so the child runs this one row.
        const QString row = QStringLiteral("readOnly:") + QTest::currentDataTag();
        QProcess child;
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(setpriv, asNobody + QStringList{self, row});
        QVERIFY(child.waitForFinished(120000));
        const QByteArray said = child.readAll();
        QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0,
                 said.constData());
        // A test program that skipped its row also exits with 0. Requiring the PASS line keeps a
        // skip in the child from counting as success here.
        QVERIFY2(said.contains("PASS   : tst_Faults::readOnly(" +
                               QByteArray(QTest::currentDataTag()) + ")"),
                 said.constData());
        return;
    }
    QTemporaryDir own;
    // The sticky row cannot use a folder of its own, because the earlier result must belong to
    // someone else. Without root as parent the variable is unset and the row is skipped.
    const QString path = sticky ? qEnvironmentVariable("SENTROVA_TEST_STICKY") : own.path();
    if (path.isEmpty())
        QSKIP("needs an earlier result of another user's: run as root, which makes one");
    QVERIFY(writeFile(path + "/rally.json", kRoadbook));
    QVERIFY(writeFile(path + "/traccia.gpx", gpx11({"1 1", "2 2"})));
    if (folderWritable && !sticky) {
        QVERIFY(writeFile(path + "/DEV_rally.json", earlier));
        // The folder would still allow a rename over this file. The program is expected to respect
        // the file's own mode, and the reason must name the file.
        QVERIFY(QFile::setPermissions(path + "/DEV_rally.json", QFile::ReadOwner));
    } else if (!folderWritable) {
        // Read and execute stay, so the inputs can still be listed and opened and only creating a
        // file fails.
        QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::ExeOwner));
    }
    // Without write permission the temporary folder could not be emptied and deleted. The sticky
    // folder belongs to the parent process, which removes it itself.
    auto writable = qScopeGuard([&] {
        if (!sticky)
            QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    });
    const Run run = deviation(path);
    QCOMPARE(run.boxes.size(), 1);
    QCOMPARE(run.boxes[0].text, QStringLiteral("Errore durante il salvataggio del nuovo JSON"));
    QCOMPARE(run.boxes[0].informative, saveFailed(path + "/DEV_rally.json", reason));
    QCOMPARE(readFile(path + "/rally.json"), kRoadbook);
    if (folderWritable)
        QCOMPARE(readFile(path + "/DEV_rally.json"), earlier);
    QCOMPARE(run.after, run.before);
}

// A reason with no words of ours is given in the system's own: here the result's name, the
// roadbook's with DEV_ before it, is longer than the 255 bytes a name may have.
void tst_Faults::nameTooLongGivesTheSystemsWords()
{
    QTemporaryDir dir;
    const QString name = QString(247, u'r') + ".json"; // DEV_ and these 252 bytes: 256
    QVERIFY(writeFile(dir.filePath(name), kRoadbook));
    QVERIFY(writeFile(dir.filePath("traccia.gpx"), gpx11({"1 1", "2 2"})));
    // The shared helper assumes the name rally.json, so this case fills and clicks the page
    // itself.
    MainWindow w;
    w.show();
    fillDeviation(w, dir.filePath(name), dir.filePath("traccia.gpx"), "1", "3");
    const QStringList before = entries(dir.path());
    const QList<Box> boxes = clickProcedi(w.pagina_deviazione).boxes;
    QCOMPARE(boxes.size(), 1);
    QCOMPARE(boxes[0].text, QStringLiteral("Errore durante il salvataggio del nuovo JSON"));
    // The expected words come from strerror at run time, so the check holds whatever the system's
    // language is.
    QCOMPARE(boxes[0].informative, saveFailed(dir.filePath("DEV_" + name),
                                              QString::fromLocal8Bit(std::strerror(ENAMETOOLONG))));
    QCOMPARE(entries(dir.path()), before);
}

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
    // The reference stands in element text, where an external entity may be left unread without an
    // error, so the deviation succeeds. The same kind of entity in an attribute is refused in the
    // rows above.
    QCOMPARE(run.boxes[0].title, QStringLiteral("OK"));
    QCOMPARE(readFile(dir.filePath("rally.json")), kRoadbook);
    // The FIFO is still there under its own name, and the result is the one new entry.
    QCOMPARE(run.after, QStringList({"DEV_rally.json", "rally.json", "secret", "traccia.gpx"}));
}

QTEST_MAIN(tst_Faults)
#include "tst_faults.moc"
