// The first stage of the JSON reader: on every path the processor has, it finds the bytes that
// end a run of plain bytes in a string, the first ill-formed UTF-8 byte and the end of the
// text, wherever they fall in its blocks of 16, 32 and 64 bytes and its windows.
#include "json/json.h"
#include "json/stage1.h"

#include <QTest>

#include <memory>
#include <string>

Q_DECLARE_METATYPE(std::string)

class tst_JsonStages : public QObject
{
    Q_OBJECT

private slots:
    void index_data();
    void index();
    void windowEnds();
};

void tst_JsonStages::index_data()
{
    QTest::addColumn<std::string>("text");
    QTest::addColumn<int>("bad"); // the first ill-formed UTF-8 byte, -1 when none

    // Each kind of byte at each edge of the blocks, in a text of ASCII letters that runs on
    // past the last edge.
    struct Kind {
        const char *name;
        std::string bytes;
        int bad; // where in `bytes` the first ill-formed byte is, -1 when none
    };
    const Kind kinds[] = {
        {"quote", "\"", -1},
        {"backslash", "\\", -1},
        {"NUL", std::string(1, '\0'), -1},
        {"last control 0x1F", "\x1F", -1},
        {"space, the first plain byte", " ", -1},
        {"DEL, taken as a control by a signed compare", "\x7F", -1},
        {"two-byte character", "\xC3\xA9", -1},
        {"four-byte character", "\xF0\x9F\x98\x80", -1},
        {"lone continuation byte", "\x80", 0},
        {"byte 0xFF", "\xFF", 0},
        {"ill-formed byte after a character", "\xC3\xA9\xFF", 2},
        {"cut sequence before a quote", "\xE2\x82\"", 0},
    };
    for (const int at : {0, 1, 15, 16, 30, 31, 32, 62, 63, 64, 65, 127}) {
        for (const Kind &kind : kinds) {
            std::string text(140, 'a');
            text.replace(static_cast<std::size_t>(at), kind.bytes.size(), kind.bytes);
            const QByteArray name = QByteArray(kind.name) + " at " + QByteArray::number(at);
            QTest::newRow(name.constData()) << text << (kind.bad < 0 ? -1 : at + kind.bad);
        }
    }
    QTest::newRow("empty text") << std::string() << -1;
    QTest::newRow("sequence cut by the end of the text") << std::string(63, 'a') + "\xE2\x82" << 63;
    QTest::newRow("ill-formed byte after one") << std::string("\xFF\xFF") << 0;
}

void tst_JsonStages::index()
{
    using json::detail::Stage1Path;
    QFETCH(std::string, text);
    QFETCH(int, bad);
    const std::size_t badAt = bad < 0 ? text.size() : static_cast<std::size_t>(bad);
    for (const Stage1Path path : json::detail::stage1Paths()) {
        auto index = std::make_unique<json::detail::TextIndex>();
        index->build(text, 0, path);
        QCOMPARE(index->stop(), badAt);
        // Every byte found, and no other: from each byte, the next one found is the next one
        // that ends a run, or the ill-formed byte or the end where the window stops.
        for (std::size_t at = 0; at <= badAt; ++at) {
            std::size_t want = at;
            while (want < badAt &&
                   !json::detail::endsPlainRun(static_cast<unsigned char>(text[want])))
                ++want;
            QCOMPARE(index->next(at), want);
        }
    }
}

void tst_JsonStages::windowEnds()
{
    using json::detail::Stage1Path;
    using json::detail::TextIndex;
    // A character cut by the end of a window: the window stops before it, and the next one,
    // from it, takes it whole.
    std::string text(TextIndex::kWindow - 1, 'a');
    text += "\xC3\xA9\"";
    for (const Stage1Path path : json::detail::stage1Paths()) {
        auto index = std::make_unique<TextIndex>();
        index->build(text, 0, path);
        QCOMPARE(index->stop(), TextIndex::kWindow - 1);
        QCOMPARE(index->next(100), TextIndex::kWindow - 1);
        index->build(text, TextIndex::kWindow - 1, path);
        QVERIFY(index->covers(TextIndex::kWindow - 1));
        QCOMPARE(index->next(TextIndex::kWindow - 1), TextIndex::kWindow + 1);
        QCOMPARE(index->stop(), text.size());
    }
    // And a string across windows reads whole on each path.
    const std::string json = "[\"" + text + "]";
    const Stage1Path chosen = json::detail::stage1Path();
    for (const Stage1Path path : json::detail::stage1Paths()) {
        json::detail::stage1Path() = path;
        const std::optional<json::Value> v = json::parse(json);
        json::detail::stage1Path() = chosen;
        QVERIFY(v.has_value());
        QCOMPARE(v->at(0).asString().size(), text.size() - 1);
    }
}

QTEST_APPLESS_MAIN(tst_JsonStages)
#include "tst_jsonstages.moc"
