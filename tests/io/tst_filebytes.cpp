#include "io/change.h"
#include "io/filebytes.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <vector>

#include <cstdio>

#include <sys/stat.h>

namespace {

// Large enough for the memory kept between reads (io::FileBytes), each file's bytes its own.
QByteArray content(int megabytes, char seed)
{
    QByteArray b(megabytes << 20, Qt::Uninitialized);
    for (qsizetype i = 0; i < b.size(); ++i)
        b[i] = static_cast<char>(seed + i % 251);
    return b;
}

} // namespace

class tst_FileBytes : public QObject
{
    Q_OBJECT

private slots:
    void readsInTurn_data();
    void readsInTurn();
    void missingFile();
    void changedWhileRead_data();
    void changedWhileRead();
    void sameTickRewriteShowsInTheBytes();
};

void tst_FileBytes::readsInTurn_data()
{
    QTest::addColumn<QList<int>>("megabytes"); // the files, read one after another
    QTest::addColumn<bool>("held");            // each read's bytes still held at the next read
    QTest::newRow("a shorter file after a longer shows no bytes of the longer")
        << QList<int>{12, 5} << false;
    QTest::newRow("a longer file after a shorter gets room for all of it")
        << QList<int>{5, 12, 6} << false;
    QTest::newRow("bytes held by a document are not lent to the next read")
        << QList<int>{6, 6, 5} << true;
    QTest::newRow("memory lent again after the holder let go") << QList<int>{8, 8, 8} << false;
}

// Every read shows exactly its own file's bytes, whatever an earlier read left in memory and
// whoever still holds the bytes of an earlier read.
void tst_FileBytes::readsInTurn()
{
    QFETCH(QList<int>, megabytes);
    QFETCH(bool, held);
    QTemporaryDir dir;
    std::vector<std::shared_ptr<const io::FileBytes>> holders;
    std::vector<QByteArray> expected;
    for (qsizetype k = 0; k < megabytes.size(); ++k) {
        const QString path = dir.filePath(QString::number(k));
        expected.push_back(content(megabytes[k], static_cast<char>('a' + k)));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QCOMPARE(f.write(expected.back()), expected.back().size());
        f.close();
        auto file = std::make_shared<const io::FileBytes>(path);
        const std::optional<QByteArray> bytes = file->bytes();
        QVERIFY(bytes);
        QVERIFY(*bytes == expected.back());
        if (held)
            holders.push_back(file);
    }
    for (std::size_t k = 0; k < holders.size(); ++k)
        QVERIFY(*holders[k]->bytes() == expected[k]); // unchanged by the reads after
}

void tst_FileBytes::missingFile()
{
    QTemporaryDir dir;
    QVERIFY(!io::FileBytes(dir.filePath("none")).bytes());
}

void tst_FileBytes::changedWhileRead_data()
{
    QTest::addColumn<QString>("change");
    // When: after the read's first piece ("read"), once it has been read and before it is
    // checked ("between"), or after the check's first piece ("check").
    QTest::addColumn<QString>("moment");
    QTest::addColumn<bool>("refused");
    QTest::newRow("two digits rewritten in place") << "rewrite"
                                                   << "read" << true;
    QTest::newRow("cut short") << "truncate"
                               << "read" << true;
    QTest::newRow("grown") << "append"
                           << "read" << true;
    QTest::newRow("cut short and grown to its old size") << "truncate and refill"
                                                         << "read" << true;
    QTest::newRow("only read") << "none"
                               << "read" << false;
    QTest::newRow("a copy renamed over its path, which unlinks the one being read")
        << "rename over"
        << "read" << true;
    QTest::newRow("two digits rewritten after the read, before its check") << "rewrite"
                                                                           << "between" << true;
    QTest::newRow("its times moved after the read, its bytes as they were") << "touch"
                                                                            << "between" << true;
    QTest::newRow("a copy renamed over its path after the read, as an editor saves")
        << "rename over"
        << "between" << true;
    QTest::newRow("only read and checked") << "none"
                                           << "between" << false;
    QTest::newRow("two digits rewritten ahead of the check") << "rewrite"
                                                             << "check" << true;
    QTest::newRow("cut short while checked") << "truncate"
                                             << "check" << true;
    QTest::newRow("grown while checked") << "append"
                                         << "check" << true;
}

// A file that changes between a read's start and its end gives no bytes and says it
// changed; one that changes after the read, before or while the read is checked, fails the
// check. The seam of the readers changes it at its moment, whatever the timing. The file was
// last written an hour before, as a roadbook picked from disk was.
void tst_FileBytes::changedWhileRead()
{
    QFETCH(QString, change);
    QFETCH(QString, moment);
    QFETCH(bool, refused);
    QTemporaryDir dir;
    const QString path = dir.filePath("rally.json");
    const QByteArray old = content(1, 'a');
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadWrite));
    QCOMPARE(f.write(old), old.size());
    QVERIFY(f.flush());
    const timespec anHourAgo{time(nullptr) - 3600, 0};
    const timespec times[2] = {anHourAgo, anHourAgo};
    QCOMPARE(futimens(f.handle(), times), 0);
    const bool afterRead = moment != "read";
    bool checking = false;
    bool once = false;
    io::setBetweenPieces([&](const QString &read, std::size_t soFar) {
        if (once || read != path || checking != afterRead ||
            (checking && (soFar == 0) != (moment == "between")))
            return;
        once = true;
        if (change == "rewrite") {
            f.seek(100000); // where neither the read nor the check has come yet
            f.write("99");
        } else if (change == "truncate") {
            f.resize(5000);
        } else if (change == "append") {
            f.seek(f.size());
            f.write("more");
        } else if (change == "truncate and refill") {
            f.resize(0);
            f.seek(0);
            f.write(old);
        } else if (change == "touch") {
            const timespec now[2] = {{0, UTIME_NOW}, {0, UTIME_NOW}};
            futimens(f.handle(), now);
        } else if (change == "rename over") {
            QFile::copy(path, path + ".new");
            ::rename(QFile::encodeName(path + ".new"), QFile::encodeName(path));
        }
        f.flush();
    });
    auto unhook = qScopeGuard([] { io::setBetweenPieces({}); });
    const io::FileBytes bytes(path, 4096);
    QCOMPARE(bytes.changed(), refused && !afterRead);
    QCOMPARE(bytes.bytes().has_value(), !bytes.changed());
    if (bytes.bytes())
        QVERIFY(*bytes.bytes() == old);
    checking = true;
    if (afterRead)
        QCOMPARE(bytes.unchanged(4096), !refused);
    QVERIFY(once);
}

// Where the clock of a file's times is coarse, a rewrite of the same size in the tick of the
// read leaves size and times as they were; the check still finds it, in the bytes. A system
// that gives the rewrite a later time (a finer clock, or times that tick after a read has
// looked at them) catches it by those times as well, so the case is tried a few times and
// skipped where it never arises.
void tst_FileBytes::sameTickRewriteShowsInTheBytes()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("rally.json");
    const QByteArray old(4096, 'a');
    QByteArray rewritten = old;
    rewritten[2000] = 'b';
    auto times = [&path] {
        struct stat st {
        };
        stat(QFile::encodeName(path).constData(), &st);
        return std::pair{st.st_mtim.tv_nsec + st.st_mtim.tv_sec * 1000000000LL,
                         st.st_ctim.tv_nsec + st.st_ctim.tv_sec * 1000000000LL};
    };
    for (int attempt = 0; attempt < 200; ++attempt) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(f.write(old), old.size());
        QVERIFY(f.flush());
        const io::FileBytes bytes(path);
        QVERIFY(bytes.bytes());
        const auto readAt = times();
        QVERIFY(f.seek(0));
        QCOMPARE(f.write(rewritten), rewritten.size());
        QVERIFY(f.flush());
        if (times() != readAt)
            continue; // the times moved: not the case this test is about
        QVERIFY(!bytes.unchanged());
        return;
    }
    QSKIP("every rewrite got a later time on this file system");
}

QTEST_GUILESS_MAIN(tst_FileBytes)
#include "tst_filebytes.moc"
