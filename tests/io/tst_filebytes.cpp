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
    QTest::addColumn<QString>("change"); // what happens to the file after its first piece
    QTest::addColumn<bool>("refused");
    QTest::newRow("two digits rewritten in place") << "rewrite" << true;
    QTest::newRow("cut short") << "truncate" << true;
    QTest::newRow("grown") << "append" << true;
    QTest::newRow("cut short and grown to its old size") << "truncate and refill" << true;
    QTest::newRow("only read") << "none" << false;
    QTest::newRow("another file renamed over its path, which unlinks the one being read")
        << "rename over" << true;
}

// A file that changes between a read's start and its end gives no bytes and says it
// changed; the seam of the readers changes it after the first piece, whatever the timing.
// The file was last written an hour before, as a roadbook picked from disk was.
void tst_FileBytes::changedWhileRead()
{
    QFETCH(QString, change);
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
    bool once = false;
    io::setBetweenPieces([&](const QString &read, std::size_t) {
        if (once || read != path)
            return;
        once = true;
        if (change == "rewrite") {
            f.seek(100000);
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
        } else if (change == "rename over") {
            QFile other(path + ".new");
            other.open(QIODevice::WriteOnly);
            other.write(content(1, 'z'));
            other.close();
            ::rename(QFile::encodeName(path + ".new"), QFile::encodeName(path));
        }
        f.flush();
    });
    auto unhook = qScopeGuard([] { io::setBetweenPieces({}); });
    const io::FileBytes bytes(path, 4096);
    QVERIFY(once);
    QCOMPARE(bytes.changed(), refused);
    QCOMPARE(bytes.bytes().has_value(), !refused);
    if (!refused)
        QVERIFY(*bytes.bytes() == old);
}

QTEST_GUILESS_MAIN(tst_FileBytes)
#include "tst_filebytes.moc"
