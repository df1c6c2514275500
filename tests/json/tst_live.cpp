// The reader on a live text (parseLive): a small window, and bytes that are not present
// poisoned, so that any step that looks at a byte it did not make present, or at one let go
// of, reads otherwise than the reader of the whole text.
#include "support/poisoned.h"
#include "support/shapes.h"

#include "json/json.h"

#include <QTest>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using support::Poisoned;

constexpr std::size_t kWindow = 16384;

// What a read gives, as text: the error and where it stands, or the first 32 MB of the
// document as written (some hostile shapes are written as gigabytes), as their size and hash.
std::string outcome(const std::optional<json::Value> &v, const json::ParseError &e)
{
    if (!v)
        return "error " + std::to_string(static_cast<int>(e.code)) + " at " +
               std::to_string(e.offset);
    constexpr std::size_t kCap = std::size_t{32} << 20;
    std::size_t size = 0;
    std::uint64_t hash = 14695981039346656037u;
    const bool whole = json::write(*v, "\n", [&](std::string_view piece) {
        piece = piece.substr(0, kCap - size);
        for (const char c : piece)
            hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211u;
        size += piece.size();
        return size < kCap;
    });
    return std::to_string(size) + (whole ? " bytes, hash " : " bytes at least, hash ") +
           std::to_string(hash);
}

std::string withPoint(const std::string &text, std::size_t at, std::string_view what)
{
    std::string t = text;
    t.replace(std::min(at, t.size()), what.size(), what);
    return t;
}

} // namespace

class tst_Live : public QObject
{
    Q_OBJECT

private slots:
    void sameAsWhole_data();
    void sameAsWhole();
    void keptElementsHadAgain();
};

void tst_Live::sameAsWhole_data()
{
    QTest::addColumn<std::string>("text");
    for (const shapes::Layout &layout : shapes::roadbookLayouts())
        QTest::newRow(layout.name) << shapes::roadbook(3000, layout);
    const std::string plain = shapes::roadbook(3000);
    QTest::newRow("cut short in the track") << plain.substr(0, plain.size() / 2);
    QTest::newRow("cut short within a window's slack of its end") << plain.substr(0, kWindow - 100);
    QTest::newRow("a byte that is not UTF-8 deep in the track")
        << withPoint(plain, plain.size() / 2, "\"\xff\"");
    QTest::newRow("a control character in the notes") << withPoint(plain, plain.size() - 300, "\t");
    QTest::newRow("text after the document") << plain + " x";
    QTest::newRow("white space after the document, longer than the window")
        << plain + std::string(3 * kWindow, ' ');
    QTest::newRow("a string longer than the window")
        << "{\"nome\": \"" + std::string(5 * kWindow, 'a') + "\", " + plain.substr(1);
    QTest::newRow("empty") << std::string();
    for (const shapes::Hostile &h : shapes::hostileShapes()) {
        if (std::string_view(h.name).starts_with("roadbook"))
            QTest::newRow(h.name) << h.make().roadbook;
    }
}

// Whatever the text, the live read gives what the read of the whole text gives, byte for byte,
// error and place included, and it lets go of what it has read.
void tst_Live::sameAsWhole()
{
    QFETCH(std::string, text);
    json::ParseError wholeError, liveError;
    const std::optional<json::Value> whole = json::parseKeepingText(text, &wholeError);
    auto live = std::make_shared<Poisoned>(text);
    Poisoned *const bytes = live.get();
    const std::optional<json::Value> read =
        json::parseLive(bytes->view(), std::move(live), &liveError, kWindow);
    QCOMPARE(QByteArray::fromStdString(outcome(read, liveError)),
             QByteArray::fromStdString(outcome(whole, wholeError)));
    if (text.size() > 8 * kWindow && whole)
        QVERIFY(bytes->releases > 0);
}

// Kept elements are made present again when they are read or written after they were let go
// of, and not at all once the text has changed.
void tst_Live::keptElementsHadAgain()
{
    const std::string text = shapes::roadbook(3000);
    const std::optional<json::Value> whole = json::parseKeepingText(text);
    auto live = std::make_shared<Poisoned>(text);
    Poisoned *const bytes = live.get();
    const std::optional<json::Value> read =
        json::parseLive(bytes->view(), std::move(live), nullptr, kWindow);
    QVERIFY(whole && read);
    bytes->release(0, text.size());
    const json::Value &track = *read->find("track");
    const json::Value &wholeTrack = *whole->find("track");
    QCOMPARE(json::writeCompact(track.at(1234)), json::writeCompact(wholeTrack.at(1234)));
    QCOMPARE(track.numberAt(2999, "lat"), wholeTrack.numberAt(2999, "lat"));
    QCOMPARE(track.typeAt(7), json::Value::Type::Object);
    QVERIFY(identical(*read, *whole));
    bytes->release(0, text.size());
    QCOMPARE(json::write(*read), json::write(*whole));

    bytes->release(0, text.size());
    bytes->changed = true;
    QVERIFY(track.at(5).isNull());
    QVERIFY(!track.numberAt(5, "lat"));
    QCOMPARE(track.typeAt(5), json::Value::Type::Null);
    QVERIFY(!json::write(*read, "\n", [](std::string_view) { return true; }));
}

QTEST_GUILESS_MAIN(tst_Live)
#include "tst_live.moc"
