#include "io/change.h"
#include "io/filebytes.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <vector>

#include <cstdio>
#include <cstring>

#include <sys/stat.h>

namespace {

// Bytes that differ from block to block.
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
    void blocksLetGoAndHadAgain();
    void missingFile();
    void changedWhileRead_data();
    void changedWhileRead();
};

// Blocks let go of are read again where they were, with the file's bytes, and the bytes
// around them stay as they are.
void tst_FileBytes::blocksLetGoAndHadAgain()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("rally.json");
    const QByteArray old = content(3, 'a');
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(old), old.size());
    f.close();
    const io::FileBytes bytes(path, 65536);
    QVERIFY(bytes.opened());
    QCOMPARE(bytes.size(), static_cast<std::size_t>(old.size()));
    const char *const at = bytes.data();
    auto same = [&](std::size_t from, std::size_t to) {
        return std::memcmp(bytes.data() + from, old.constData() + from, to - from) == 0;
    };
    QVERIFY(bytes.ensure(100000, 700000));
    QVERIFY(same(100000, 700000));
    bytes.release(0, 500000); // the blocks wholly before 500,000 go, the one across it stays
    QVERIFY(same(458752, 700000));
    QVERIFY(bytes.ensure(0, bytes.size()));
    QVERIFY(same(0, bytes.size()));
    QCOMPARE(bytes.data(), at);
    QVERIFY(bytes.finished());
    QVERIFY(bytes.unchanged());
    QVERIFY(bytes.bytes() && *bytes.bytes() == old);
}

void tst_FileBytes::missingFile()
{
    QTemporaryDir dir;
    const io::FileBytes bytes(dir.filePath("none"));
    QVERIFY(!bytes.opened());
    QVERIFY(!bytes.bytes());
}

void tst_FileBytes::changedWhileRead_data()
{
    QTest::addColumn<QString>("change");
    // When: after the first block of the first reading ("read"), after the first reading and
    // before the last check ("between"), or after the first block read again once all of
    // them were let go ("again").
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
    QTest::newRow("two digits rewritten after the reading, before the check") << "rewrite"
                                                                              << "between" << true;
    QTest::newRow("its times moved after the reading, its bytes as they were") << "touch"
                                                                               << "between" << true;
    QTest::newRow("a copy renamed over its path after the reading, as an editor saves")
        << "rename over"
        << "between" << true;
    QTest::newRow("only read and checked") << "none"
                                           << "between" << false;
    QTest::newRow("two digits rewritten ahead of a block read again, its times put back")
        << "rewrite, times kept"
        << "again" << true;
    QTest::newRow("cut short while read again") << "truncate"
                                                << "again" << true;
    QTest::newRow("grown while read again") << "append"
                                            << "again" << true;
    QTest::newRow("only read again") << "none"
                                     << "again" << false;
}

// A file that changes while it is read for the first time gives no bytes and says it
// changed; a block read again must be what its first read was, byte for byte, and the last
// check finds any other change since the file was opened. The seam of the readers changes it
// at its moment, whatever the timing. The file was last written an hour before, as a roadbook
// picked from disk was.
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
    bool read = false; // the first reading is over
    bool once = false;
    io::setBetweenPieces([&](const QString &name, std::size_t soFar) {
        if (once || name != path || read != (moment != "read") ||
            (read && (soFar == 0) != (moment == "between")))
            return;
        once = true;
        if (change.startsWith("rewrite")) {
            f.seek(100000); // where no reading has come yet
            f.write("99");
            f.flush();
            if (change == "rewrite, times kept") // the rule of the times alone misses it
                futimens(f.handle(), times);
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
    const std::optional<QByteArray> first = bytes.bytes();
    QCOMPARE(first.has_value(), !(refused && moment == "read"));
    QCOMPARE(bytes.changed(), !first);
    if (first)
        QVERIFY(*first == old);
    read = true;
    if (moment == "again") {
        bytes.release(0, bytes.size());
        QCOMPARE(bytes.ensure(0, bytes.size()), !refused);
    }
    if (moment != "read")
        QCOMPARE(bytes.unchanged(), !refused);
    QVERIFY(once);
}

QTEST_GUILESS_MAIN(tst_FileBytes)
#include "tst_filebytes.moc"
