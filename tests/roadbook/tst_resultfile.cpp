// The result file: it never takes the place of an input, under any name and at no moment of
// the save, it says the system's true reason when it is refused, and it leaves nothing behind.
#include "roadbook/resultfile.h"
#include "support/testutil.h"
#include "json/json.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <cstdio>
#include <functional>

#include <grp.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

const QByteArray kRoadbook = R"({"track": [{"lat": 45, "lon": 9}], "notes": []})";
const QByteArray kGpx = "<gpx/>";

json::Value document()
{
    return *json::parse(std::string_view(kRoadbook.constData(), kRoadbook.size()));
}

bool write(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

QByteArray read(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(unreadable)");
}

std::optional<roadbook::SaveFailure> save(const QString &dir, const QString &gpx,
                                          const std::function<void()> &beforeCommit = {},
                                          json::Value track = json::Value::array())
{
    return roadbook::save(document(), std::move(track), json::Value::array(),
                          {dir + "/rally.json", gpx}, dir + "/DEV_rally.json", beforeCommit);
}

// What a save in a child process gave: its reason, its errno and the path it tried, one line.
// The child is user nobody when this process is root, so that permissions hold for it; it
// may set limits of its own without touching this process.
QString savedInChild(const std::function<QString()> &child)
{
    int ends[2];
    if (pipe(ends) != 0)
        return "no pipe";
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        close(ends[0]);
        if (geteuid() == 0 &&
            (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0))
            _exit(2);
        const QByteArray said = child().toUtf8();
        const bool ok = ::write(ends[1], said.constData(), said.size()) == said.size();
        _exit(ok ? 0 : 3);
    }
    close(ends[1]);
    QByteArray said;
    char piece[512];
    for (ssize_t n; (n = ::read(ends[0], piece, sizeof piece)) > 0;)
        said.append(piece, n);
    close(ends[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return "the child failed: " + QString::number(status);
    return QString::fromUtf8(said);
}

QString described(const std::optional<roadbook::SaveFailure> &f)
{
    if (!f)
        return "written";
    return QString("reason %1, errno %2, tried %3")
        .arg(static_cast<int>(f->reason))
        .arg(f->systemError)
        .arg(f->target);
}

QString expected(roadbook::SaveFailure::Reason reason, int error, const QString &tried)
{
    return described(roadbook::SaveFailure{reason, error, {}, tried});
}

} // namespace

class tst_ResultFile : public QObject
{
    Q_OBJECT

private slots:
    void inputsAreNeverReplaced_data();
    void inputsAreNeverReplaced();
    void inputPutInPlaceWhileWritten_data();
    void inputPutInPlaceWhileWritten();
    void stickyFolderOfAnotherUsersResult();
    void danglingLinkNamesTheFolderItLeadsTo();
    void fileSizeLimitIsAFailedSave();
};

void tst_ResultFile::inputsAreNeverReplaced_data()
{
    QTest::addColumn<QString>("obstacle"); // what stands at the result's name
    QTest::addColumn<roadbook::SaveFailure::Reason>("reason");
    using R = roadbook::SaveFailure::Reason;
    QTest::newRow("the GPX file is named as the result") << "gpx itself" << R::Gpx;
    QTest::newRow("symbolic link to the GPX file") << "gpx symlink" << R::Gpx;
    QTest::newRow("hard link to the GPX file") << "gpx hard link" << R::Gpx;
    QTest::newRow("chain of relative links to the roadbook") << "roadbook chain" << R::Roadbook;
    QTest::newRow("hard link to the roadbook") << "roadbook hard link" << R::Roadbook;
}

void tst_ResultFile::inputsAreNeverReplaced()
{
    QFETCH(QString, obstacle);
    QFETCH(roadbook::SaveFailure::Reason, reason);
    QTemporaryDir dir;
    const QString result = dir.filePath("DEV_rally.json");
    QVERIFY(write(dir.filePath("rally.json"), kRoadbook));
    QString gpx = dir.filePath("traccia.gpx");
    if (obstacle == "gpx itself")
        gpx = result;
    QVERIFY(write(gpx, kGpx));
    if (obstacle == "gpx symlink")
        QVERIFY(QFile::link(gpx, result));
    if (obstacle == "gpx hard link")
        QCOMPARE(::link(QFile::encodeName(gpx), QFile::encodeName(result)), 0);
    if (obstacle == "roadbook chain") {
        QCOMPARE(::symlink("rally.json", QFile::encodeName(dir.filePath("a"))), 0);
        QCOMPARE(::symlink("a", QFile::encodeName(result)), 0);
    }
    if (obstacle == "roadbook hard link")
        QCOMPARE(::link(QFile::encodeName(dir.filePath("rally.json")), QFile::encodeName(result)),
                 0);
    const QStringList before = entries(dir.path());

    const std::optional<roadbook::SaveFailure> failure = save(dir.path(), gpx);
    QVERIFY(failure);
    QCOMPARE(failure->reason, reason);
    QCOMPARE(read(dir.filePath("rally.json")), kRoadbook);
    QCOMPARE(read(gpx), kGpx);
    QCOMPARE(entries(dir.path()), before);
}

void tst_ResultFile::inputPutInPlaceWhileWritten_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<roadbook::SaveFailure::Reason>("reason");
    using R = roadbook::SaveFailure::Reason;
    QTest::newRow("GPX file renamed to the result's name") << "rename gpx" << R::Gpx;
    QTest::newRow("link to the roadbook made at the result's name")
        << "link roadbook" << R::Roadbook;
}

// The result is written, then an input takes its name before the result does: the input is
// left as it is, and nothing of the result remains.
void tst_ResultFile::inputPutInPlaceWhileWritten()
{
    QFETCH(QString, how);
    QFETCH(roadbook::SaveFailure::Reason, reason);
    QTemporaryDir dir;
    const QString result = dir.filePath("DEV_rally.json");
    const QString gpx = dir.filePath("traccia.gpx");
    QVERIFY(write(dir.filePath("rally.json"), kRoadbook));
    QVERIFY(write(gpx, kGpx));
    const std::optional<roadbook::SaveFailure> failure = save(dir.path(), gpx, [&] {
        if (how == "rename gpx")
            QFile::rename(gpx, result);
        else
            QFile::link(dir.filePath("rally.json"), result);
    });
    QVERIFY(failure);
    QCOMPARE(failure->reason, reason);
    QCOMPARE(read(dir.filePath("rally.json")), kRoadbook);
    QCOMPARE(read(result), how == "rename gpx" ? kGpx : kRoadbook);
    QCOMPARE(entries(dir.path()).size(), how == "rename gpx" ? 2 : 3);
}

// In a folder with its sticky bit, an earlier result of another user's may not be replaced,
// though the folder and the file are both writable: that is the reason, not the folder.
void tst_ResultFile::stickyFolderOfAnotherUsersResult()
{
    if (geteuid() != 0)
        QSKIP("needs root, to make the earlier result another user's");
    QTemporaryDir dir;
    QVERIFY(write(dir.filePath("rally.json"), kRoadbook));
    const QByteArray earlier = "earlier result of root's";
    QVERIFY(write(dir.filePath("DEV_rally.json"), earlier));
    QCOMPARE(::chmod(QFile::encodeName(dir.filePath("DEV_rally.json")), 0666), 0);
    QCOMPARE(::chmod(QFile::encodeName(dir.path()), 01777), 0);
    const QString said = savedInChild([&] { return described(save(dir.path(), {})); });
    QCOMPARE(said, expected(roadbook::SaveFailure::Reason::OwnerOnly, EPERM,
                            dir.filePath("DEV_rally.json")));
    QCOMPARE(read(dir.filePath("DEV_rally.json")), earlier);
    QCOMPARE(entries(dir.path()), QStringList({"DEV_rally.json", "rally.json"}));
}

// A link at the result's name that leads into a folder nobody may write: the save tried the
// file the link leads to, and that folder refused it.
void tst_ResultFile::danglingLinkNamesTheFolderItLeadsTo()
{
    QTemporaryDir dir;
    QVERIFY(write(dir.filePath("rally.json"), kRoadbook));
    const QString shut = dir.filePath("shut");
    QVERIFY(QDir().mkdir(shut));
    QVERIFY(QFile::link(shut + "/result.json", dir.filePath("DEV_rally.json")));
    QCOMPARE(::chmod(QFile::encodeName(shut), 0555), 0);
    QCOMPARE(::chmod(QFile::encodeName(dir.path()), 0777), 0);
    const QString said = savedInChild([&] { return described(save(dir.path(), {})); });
    QCOMPARE(said, expected(roadbook::SaveFailure::Reason::System, EACCES, shut + "/result.json"));
    QVERIFY(entries(shut).isEmpty());
    QCOMPARE(entries(dir.path()), QStringList({"DEV_rally.json", "rally.json", "shut"}));
}

// Under a limit on the size of written files, with SIGXFSZ ignored as the program ignores it,
// a result past the limit fails with EFBIG, and no part of it is left.
void tst_ResultFile::fileSizeLimitIsAFailedSave()
{
    QTemporaryDir dir;
    QVERIFY(write(dir.filePath("rally.json"), kRoadbook));
    QCOMPARE(::chmod(QFile::encodeName(dir.path()), 0777), 0);
    const QString said = savedInChild([&] {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{200 * 512, 200 * 512};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
            return QString("no limit");
        json::Value track = json::Value::array();
        for (int i = 0; i < 20000; ++i)
            track.push_back(json::Value(std::int64_t{i}));
        return described(save(dir.path(), {}, {}, std::move(track)));
    });
    QCOMPARE(said, expected(roadbook::SaveFailure::Reason::System, EFBIG,
                            dir.filePath("DEV_rally.json")));
    QCOMPARE(entries(dir.path()), QStringList{"rally.json"});
}

QTEST_GUILESS_MAIN(tst_ResultFile)
#include "tst_resultfile.moc"
