// The byte rules of UTF-8 text that both file layers share.
#include "text/utf8.h"

#include <QTest>

#include <string>

// Checks how a byte offset in UTF-8 text becomes a line and a column, and that the answer does not
// depend on how the bytes are fed in. Qt Test runs each test slot once for every row of the _data
// slot named after it. The first pair states the expected positions by hand; the other two compare
// one way of advancing a text::LineColumn with another. The last pair also switches the setting
// behind text::blockPath(), which outlives the test and so has to be put back.
class tst_Text : public QObject
{
    Q_OBJECT

private slots:
    void lineColumn_data();
    void lineColumn();
    void piecesCountAsOne_data();
    void piecesCountAsOne();
    void blocksCountAsBytes_data();
    void blocksCountAsBytes();
};

// Offsets count bytes from 0, lines and columns count from 1, so offset 0 is 1:1.
void tst_Text::lineColumn_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("offset");
    QTest::addColumn<int>("line");
    QTest::addColumn<int>("column");
    QTest::newRow("start") << QByteArray("abc") << 0 << 1 << 1;
    QTest::newRow("lf ends a line") << QByteArray("ab\ncd") << 4 << 2 << 2;
    QTest::newRow("crlf ends one line, not two") << QByteArray("ab\r\ncd") << 5 << 2 << 2;
    QTest::newRow("lone cr ends a line") << QByteArray("ab\rcd") << 4 << 2 << 2;
    // The cr at offset 2 is at 1:3, and the lf at offset 3 keeps that position; the new line
    // begins only at offset 4.
    QTest::newRow("lf of a crlf stands where its cr stands")
        << QByteArray("ab\r\ncd") << 3 << 1 << 3;
    QTest::newRow("cr cr is two lines") << QByteArray("a\r\rb") << 3 << 3 << 1;
    // Two bytes and then three make two characters, so the x at offset 5 is in column 3.
    QTest::newRow("multi-byte characters count once")
        << QByteArray("\xC3\xA8\xE2\x82\xACx") << 5 << 1 << 3;
    QTest::newRow("offset past the end is the end") << QByteArray("a\nb") << 99 << 2 << 2;
}

void tst_Text::lineColumn()
{
    QFETCH(QByteArray, text);
    QFETCH(int, offset);
    QFETCH(int, line);
    QFETCH(int, column);
    const text::LineColumn at =
        text::lineColumnAt(std::string_view(text.constData(), text.size()), offset);
    QCOMPARE(at.line(), line);
    QCOMPARE(at.column(), column);
}

void tst_Text::piecesCountAsOne_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("crlf cut between cr and lf") << QByteArray("a\r\nb\r\n\r\nc");
    QTest::newRow("multi-byte character cut") << QByteArray("\xC3\xA8\n\xF0\x9F\x98\x80z");
    QTest::newRow("lone cr at a cut") << QByteArray("x\r\ry\rz");
}

// A text given in two pieces, cut anywhere, reaches the same line and column as in one.
void tst_Text::piecesCountAsOne()
{
    QFETCH(QByteArray, text);
    const std::string_view whole(text.constData(), text.size());
    text::LineColumn one;
    one.advance(whole);
    // Both ends are included, so an empty first or second piece must change nothing either.
    for (std::size_t cut = 0; cut <= whole.size(); ++cut) {
        text::LineColumn two;
        two.advance(whole.substr(0, cut));
        two.advance(whole.substr(cut));
        QCOMPARE(two.line(), one.line());
        QCOMPARE(two.column(), one.column());
    }
}

// Each text needs at least 31 bytes: the test cuts it at up to 31, and substr throws when the
// start lies past the end.
void tst_Text::blocksCountAsBytes_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("cr ending a block, lf starting the next")
        << QByteArray(15, 'a') + "\r\n" + QByteArray(20, 'b');
    QTest::newRow("crlf inside a block") << QByteArray(5, 'a') + "\r\n" + QByteArray(30, 'b');
    // The cr pair sits at offsets 15 and 16, across a sixteen-byte edge; the lone cr at 31 ends a
    // thirty-two-byte block, with z starting the next.
    QTest::newRow("lone cr and cr cr across blocks")
        << QByteArray(15, 'a') + "\r\r" + QByteArray(14, 'b') + "\rz" + QByteArray(16, 'c');
    QTest::newRow("lf after cr at a block's last byte")
        << QByteArray(31, 'a') + "\r\nb" + QByteArray(16, 'c');
    QTest::newRow("line end as a wide block's last byte, characters after")
        << QByteArray(31, 'a') + "\n\xC3\xA8" + QByteArray(40, 'c');
    QTest::newRow("cr ending a wide block, lf starting the next")
        << QByteArray(63, 'a') + "\r\n" + QByteArray(40, 'b');
    QTest::newRow("several line ends in one block")
        << QByteArray("a\nb\r\nc\rd\n\ne\r\r\nfgh\n").repeated(5);
    QTest::newRow("multi-byte characters over block ends, no line end")
        << QByteArray("x\xC3\xA8\xE2\x82\xAC\xF0\x9F\x98\x80").repeated(9);
    QTest::newRow("multi-byte characters after the last line end")
        << QByteArray("ab\n\xC3\xA8\xE2\x82\xAC\r\n\xF0\x9F\x98\x80yz").repeated(7);
}

// Sixteen or thirty-two bytes at a time, on each path the processor has, the count is the
// one a byte at a time gives.
void tst_Text::blocksCountAsBytes()
{
    QFETCH(QByteArray, text);
    const std::string_view whole(text.constData(), text.size());
    const text::BlockPath inUse = text::blockPath();
    for (const text::BlockPath path : text::blockPaths()) {
        text::blockPath() = path;
        // The short first piece shifts where the blocks of the second one fall, so each line end
        // and character meets different block positions.
        for (std::size_t skip = 0; skip < 32; ++skip) {
            text::LineColumn blocks, bytes;
            blocks.advance(whole.substr(0, skip));
            blocks.advance(whole.substr(skip));
            for (std::size_t i = 0; i < whole.size(); ++i)
                bytes.advance(whole.substr(i, 1));
            // A failing QCOMPARE returns from the test at once, so the path in use is restored
            // before comparing and the tried one set again after.
            text::blockPath() = inUse;
            QCOMPARE(blocks.line(), bytes.line());
            QCOMPARE(blocks.column(), bytes.column());
            text::blockPath() = path;
        }
    }
    text::blockPath() = inUse;
}

QTEST_APPLESS_MAIN(tst_Text)
#include "tst_text.moc"
