// The byte rules of UTF-8 text that both file layers share.
#include "utf8.h"

#include <QTest>

#include <string>

// Checks how text::LineColumn turns bytes into a line and column, both counted from 1. One table
// gives a byte offset and the position expected from lineColumnAt; the other feeds whole texts to
// advance and compares one call with two. Qt Test runs each test once per row of the _data slot
// that shares its name, and QFETCH finds columns by name and type, so the two must change
// together.
class tst_Text : public QObject
{
    Q_OBJECT

private slots:
    void lineColumn_data();
    void lineColumn();
    void piecesCountAsOne_data();
    void piecesCountAsOne();
};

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
    // Cuts at 1, 4, 5 and 6 fall inside a character.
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
    // Both ends are included, so an empty first or second piece must change nothing.
    for (std::size_t cut = 0; cut <= whole.size(); ++cut) {
        text::LineColumn two;
        two.advance(whole.substr(0, cut));
        two.advance(whole.substr(cut));
        QCOMPARE(two.line(), one.line());
        QCOMPARE(two.column(), one.column());
    }
}

QTEST_APPLESS_MAIN(tst_Text)
#include "tst_text.moc"
