#include "io/filebytes.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <vector>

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

QTEST_GUILESS_MAIN(tst_FileBytes)
#include "tst_filebytes.moc"
