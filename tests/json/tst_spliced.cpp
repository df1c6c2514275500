// A spliced array (Value::spliced) against the same ranges appended one by one into an empty
// array: the two must not be told apart by any access, by either writer, nor after a change.
#include "support/testutil.h"
#include "json/json.h"

#include <QTest>

#include <bit>
#include <cstdint>
#include <memory>
#include <vector>

namespace {

// The arrays that ranges are taken from.
enum Source { Kept, OtherKept, Values, Pairs, OtherPairs, Nested };

struct Cut {
    Source source;
    std::size_t from;
    std::size_t to;
};
using Cuts = std::vector<Cut>;

// Track points of a few kinds, as arrays of five elements (Nested of four).
struct Sources {
    // Read in the writer's layout, so the points are kept as their text and copied whole.
    json::Value keptDocument = *json::parseKeepingText(*json::write(parsed(
        R"({"track": [{"lat": 1.5, "lon": 2.5}, {"lat": -0.0, "lon": 1e21}, {"lat": 3, "lon": [1, 2]},
                      {"lat": "x\n\u00e9", "lon": null}, {"lon": 4.25, "lat": 5.125}]})")));
    // Another text in another layout, with tokens not in the writer's form: a second text in
    // one array, written token by token.
    json::Value otherDocument = *json::parseKeepingText(std::string(
        "{\"track\":[\r\n\t{\"lat\":7.50,\"lon\":1.0E2},\r\n\t{\"lat\":-1,\"lon\":\"\\u0041\"},"
        "\r\n\t{\"lat\":12345678901234567890123,\"lon\":0.1},\r\n\t{\"lat\":[],\"lon\":{}},"
        "\r\n\t{\"lat\":2,\"lon\":3}\r\n]}"));
    json::Value values = parsed(R"([{"lat": 8.25, "lon": 9}, true, "point", {"lat": 0.5},
                                   {"lon": 6.75, "lat": -3.5}])");
    json::Value pairs = json::Value::pairArray(
        std::make_shared<const std::vector<json::Value::Pair>>(std::vector<json::Value::Pair>{
            {45.123456789012345, 9.5}, {-0.0, 1e-7}, {1.0, 2.0}, {3.25, -4.5}, {0.1, 0.2}}),
        "lat", "lon");
    json::Value otherPairs = json::Value::pairArray(
        std::make_shared<const std::vector<json::Value::Pair>>(std::vector<json::Value::Pair>{
            {10.5, 11.5}, {12.5, 13.5}, {14.5, 15.5}, {16.5, 17.5}, {18.5, 19.5}}),
        "lon", "lat");
    json::Value nested = parsed(R"([[[1, [2]]], {"a": {"b": [{}]}}, [], "\t"])");

    const json::Value &operator[](Source s) const
    {
        switch (s) {
        case Kept:
            return *keptDocument.find("track");
        case OtherKept:
            return *otherDocument.find("track");
        case Values:
            return values;
        case Pairs:
            return pairs;
        case OtherPairs:
            return otherPairs;
        case Nested:
            return nested;
        }
        return values;
    }
};

json::Value appended(const Sources &sources, const Cuts &cuts)
{
    json::Value out = json::Value::array();
    for (const Cut &cut : cuts)
        out.append(sources[cut.source], cut.from, cut.to);
    return out;
}

json::Value splicedOf(const Sources &sources, const Cuts &cuts)
{
    std::vector<json::Value::Range> ranges;
    for (const Cut &cut : cuts)
        ranges.push_back({sources[cut.source], cut.from, cut.to});
    return json::Value::spliced(ranges);
}

std::optional<std::uint64_t> bits(std::optional<double> d)
{
    return d ? std::optional(std::bit_cast<std::uint64_t>(*d)) : std::nullopt;
}

// Every access and every writer, alone and as the track of a document, which puts the
// elements at the depth where kept text is copied whole.
void compareEverywhere(const json::Value &spliced, const json::Value &expected)
{
    QVERIFY(spliced.isArray());
    QCOMPARE(spliced.size(), expected.size());
    for (std::size_t i = 0; i <= expected.size(); ++i) {
        QVERIFY2(identical(spliced.at(i), expected.at(i)), std::to_string(i).c_str());
        QCOMPARE(bits(spliced.numberAt(i, "lat")), bits(expected.numberAt(i, "lat")));
        QCOMPARE(bits(spliced.numberAt(i, "lon")), bits(expected.numberAt(i, "lon")));
    }
    QVERIFY(identical(spliced, expected));
    QVERIFY(identical(expected, spliced));
    QCOMPARE(json::writeCompact(spliced), json::writeCompact(expected));
    QCOMPARE(json::write(spliced), json::write(expected));
    json::Value inSplicedDocument = json::Value::object(), inExpectedDocument = inSplicedDocument;
    inSplicedDocument.set("track", spliced);
    inExpectedDocument.set("track", expected);
    for (const char *newline : {"\n", "\r\n"})
        QCOMPARE(json::write(inSplicedDocument, newline), json::write(inExpectedDocument, newline));
}

} // namespace

// Stops the test at the first difference, which the comparison has reported.
#define COMPARE_EVERYWHERE(spliced, expected)                                                      \
    do {                                                                                           \
        compareEverywhere(spliced, expected);                                                      \
        if (QTest::currentTestFailed())                                                            \
            return;                                                                                \
    } while (false)

Q_DECLARE_METATYPE(Cuts)

class tst_Spliced : public QObject
{
    Q_OBJECT

private slots:
    void splicedAsAppended_data();
    void splicedAsAppended();
    void differsWhereAppendsDiffer();
};

void tst_Spliced::splicedAsAppended_data()
{
    QTest::addColumn<Cuts>("cuts");
    QTest::addColumn<bool>("sourcesDropped");
    QTest::newRow("deviation: kept track, pairs, kept track")
        << Cuts{{Kept, 0, 2}, {Pairs, 0, 5}, {Kept, 3, 5}} << false;
    QTest::newRow("extension: whole kept track, pairs from the second")
        << Cuts{{Kept, 0, 5}, {Pairs, 1, 5}} << false;
    QTest::newRow("empty ranges add nothing")
        << Cuts{{Kept, 2, 2}, {Values, 0, 0}, {Pairs, 1, 3}, {Kept, 4, 1}} << false;
    QTest::newRow("ranges cut at the end of their array")
        << Cuts{{Kept, 3, 100}, {Pairs, 4, 9}, {Values, 7, 9}} << false;
    QTest::newRow("a range at the start only") << Cuts{{Kept, 0, 1}} << false;
    QTest::newRow("a range at the end only") << Cuts{{Pairs, 4, 5}} << false;
    QTest::newRow("the whole of one array") << Cuts{{Values, 0, 5}} << false;
    QTest::newRow("no range at all") << Cuts{} << false;
    QTest::newRow("two texts: the second's points stay as written")
        << Cuts{{Kept, 0, 2}, {OtherKept, 0, 5}, {Kept, 2, 3}} << false;
    QTest::newRow("two lists of pairs, named in other orders")
        << Cuts{{Pairs, 0, 2}, {OtherPairs, 1, 4}, {Pairs, 3, 4}} << false;
    QTest::newRow("values, kept text and pairs mixed")
        << Cuts{{Values, 1, 4}, {Kept, 1, 3}, {Pairs, 2, 3}, {Nested, 0, 4}} << false;
    QTest::newRow("adjacent ranges of one array")
        << Cuts{{Kept, 0, 2}, {Kept, 2, 4}, {Kept, 4, 5}} << false;
    QTest::newRow("one array twice, out of order") << Cuts{{Kept, 3, 5}, {Kept, 0, 2}} << false;
    QTest::newRow("sources gone: the splice keeps them alive")
        << Cuts{{Kept, 1, 4}, {Pairs, 0, 2}, {OtherKept, 2, 5}} << true;
    QTest::newRow("sources gone, one range of kept text read by at()")
        << Cuts{{Kept, 1, 4}} << true;
}

void tst_Spliced::splicedAsAppended()
{
    QFETCH(Cuts, cuts);
    QFETCH(bool, sourcesDropped);
    auto sources = std::make_unique<Sources>();
    const std::string before = json::writeCompact(json::Value(sources->keptDocument));
    json::Value spliced = splicedOf(*sources, cuts);
    const json::Value expected = appended(*sources, cuts);
    if (sourcesDropped)
        sources = std::make_unique<Sources>(); // the originals are freed; the splice holds them
    COMPARE_EVERYWHERE(spliced, expected);
    // Twice: an element read by at() may stay read where no other copy sees it.
    COMPARE_EVERYWHERE(spliced, expected);

    // A splice of a splice, and appends from one.
    const std::size_t n = expected.size();
    const json::Value twice =
        json::Value::spliced({{spliced, n / 2, n}, {spliced, 0, n / 2 + 1}, {spliced, 1, 2}});
    json::Value twiceExpected = json::Value::array();
    twiceExpected.append(expected, n / 2, n);
    twiceExpected.append(expected, 0, n / 2 + 1);
    twiceExpected.append(expected, 1, 2);
    COMPARE_EVERYWHERE(twice, twiceExpected);
    json::Value fromSplice = json::Value::array(), fromExpected = json::Value::array();
    fromSplice.append(spliced, 1, n);
    fromExpected.append(expected, 1, n);
    COMPARE_EVERYWHERE(fromSplice, fromExpected);

    // Changes: a copy takes its own elements, and neither the splice nor its sources move.
    for (int change = 0; change < 3; ++change) {
        json::Value changed = spliced, changedExpected = expected;
        for (json::Value *v : {&changed, &changedExpected}) {
            if (change == 0) {
                v->push_back(json::Value("new"));
            } else if (change == 1) {
                v->append(*v, 0, 2);
            } else {
                v->reserve(100);
                v->append(sources->pairs, 0, 1);
            }
        }
        COMPARE_EVERYWHERE(changed, changedExpected);
        COMPARE_EVERYWHERE(spliced, expected);
        COMPARE_EVERYWHERE(twice, twiceExpected);
    }
    if (!sourcesDropped)
        QCOMPARE(json::writeCompact(json::Value(sources->keptDocument)), before);
}

// Splices that hold other elements are told apart, so the comparisons above can fail.
void tst_Spliced::differsWhereAppendsDiffer()
{
    const Sources sources;
    const json::Value a = splicedOf(sources, {{Kept, 0, 2}, {Pairs, 0, 2}});
    for (const Cuts &other : {Cuts{{Kept, 0, 2}, {Pairs, 1, 3}}, Cuts{{Kept, 0, 2}, {Pairs, 0, 1}},
                              Cuts{{Pairs, 0, 2}, {Kept, 0, 2}}}) {
        const json::Value b = splicedOf(sources, other);
        QVERIFY(!identical(a, b));
        QVERIFY(json::writeCompact(a) != json::writeCompact(b));
    }
    QVERIFY(identical(a, appended(sources, {{Kept, 0, 2}, {Pairs, 0, 2}})));
}

QTEST_GUILESS_MAIN(tst_Spliced)
#include "tst_spliced.moc"
