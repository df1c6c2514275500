// How the `lat` and `lon` attributes of a GPX file must be spelt.
#include "gpx/coordinate.h"

#include <QTest>

#include <charconv>
#include <cmath>
#include <cstring>
#include <random>
#include <string>

Q_DECLARE_METATYPE(std::string)

class tst_Coordinate : public QObject
{
    Q_OBJECT

private slots:
    void coordinate_data();
    void coordinate();
    void nearestDouble_data();
    void nearestDouble();
    void nearestDoubleOfManyTexts();
};

namespace {

// The double that std::from_chars reads from a coordinate's text (no "+" in front), bit for
// bit: the one every path that reads coordinates must give.
bool sameAsFromChars(const std::string &text)
{
    const std::string_view t = text[0] == '+' ? std::string_view(text).substr(1) : text;
    double expected = 0;
    const auto r = std::from_chars(t.data(), t.data() + t.size(), expected);
    const std::optional<double> d = gpx::parseCoordinate(text);
    return r.ec == std::errc() && r.ptr == t.data() + t.size() && d &&
           std::memcmp(&expected, &*d, sizeof expected) == 0;
}

} // namespace

void tst_Coordinate::coordinate_data()
{
    QTest::addColumn<std::string>("text");
    QTest::addColumn<bool>("readable");
    QTest::addColumn<double>("value");

    auto row = [](const char *name, const char *t, bool ok, double v) {
        QTest::newRow(name) << std::string(t) << ok << v;
    };
    row("integer text", "45", true, 45.0);
    row("white space around", " \t45.5\n", true, 45.5);
    row("trailing point", "5.", true, 5.0);
    row("leading point", ".5", true, 0.5);
    row("signed exponent", "+1E+2", true, 100.0);
    row("negative", "-9.25", true, -9.25);
    row("huge is infinite", "1e400", true, HUGE_VAL);
    row("tiny is zero", "1e-400", true, 0.0);
    row("decimal comma", "45,5", false, 0);
    row("letters", "abc", false, 0);
    row("empty", "", false, 0);
    row("point alone", ".", false, 0);
    row("exponent without digits", "1e", false, 0);
    row("exponent alone", "e5", false, 0);
    row("digit-group underscore", "1_0", false, 0);
    row("nan word", "nan", false, 0);
    row("inf word", "inf", false, 0);
    row("infinity word", "Infinity", false, 0);
    row("hex", "0x10", false, 0);
    row("inner space", "4 5", false, 0);
    row("two signs", "+-1", false, 0);
}

void tst_Coordinate::coordinate()
{
    QFETCH(std::string, text);
    QFETCH(bool, readable);
    QFETCH(double, value);
    std::optional<double> d = gpx::parseCoordinate(text);
    QCOMPARE(d.has_value(), readable);
    if (d)
        QCOMPARE(*d, value);
}

// Texts at the edges of reading a coordinate with one exact operation, and just past them,
// where the full conversion takes over: each gives the double nearest to its decimal.
void tst_Coordinate::nearestDouble_data()
{
    QTest::addColumn<std::string>("text");
    auto row = [](const char *name, const char *t) { QTest::newRow(name) << std::string(t); };
    row("fifteen digits, the most read exactly", "44.1234567890123");
    row("sixteen digits, past the exact integer", "44.12345678901234");
    row("seventeen digits, a writer's round trip", "7.6543210987654321");
    row("sixteen digits below 2^53", "9007199254740991");
    row("2^53 and past it", "9007199254740993");
    row("leading zeros are not significant", "0.000000000000001234567890123456");
    row("trailing zeros are significant", "45.10000000000000000000");
    row("ten to the 22nd, the last exact power", "1e22");
    row("ten to the 23rd, not exact", "3e23");
    row("divided by ten to the 22nd", "123456789012345e-22");
    row("divided by ten to the 23rd", "1e-23");
    row("fraction digits and exponent offset", "1234.5e-20");
    row("negative zero", "-0.0");
    row("negative zero, exponent beyond range", "-0e-400");
    row("plus sign", "+45.5");
    row("halfway in binary, rounds to even", "9007199254740993e-15");
    row("exponent with leading zeros", "5e-0000000000000000000000000003");
    row("subnormal", "4.9406564584124654e-324");
}

void tst_Coordinate::nearestDouble()
{
    QFETCH(std::string, text);
    QVERIFY(sameAsFromChars(text));
}

// Many coordinates of every length of digits, with the point anywhere and exponents around
// the edges of exact powers of ten, each read as std::from_chars reads it.
void tst_Coordinate::nearestDoubleOfManyTexts()
{
    std::mt19937_64 random(20261221);
    for (int n = 0; n < 200000; ++n) {
        const int digits = 1 + static_cast<int>(random() % 19);
        std::string text = random() % 2 ? "-" : "";
        const int point = static_cast<int>(random() % (digits + 1));
        for (int k = 0; k < digits; ++k) {
            if (k == point && k > 0)
                text += '.';
            // Runs of nines and zeros as well, where rounding carries.
            const auto kind = random() % 4;
            text += kind == 0 ? '9' : kind == 1 ? '0' : static_cast<char>('0' + random() % 10);
        }
        if (random() % 2) {
            text += 'e';
            text += std::to_string(static_cast<int>(random() % 61) - 30);
        }
        if (!sameAsFromChars(text))
            QFAIL(text.c_str());
    }
}

QTEST_GUILESS_MAIN(tst_Coordinate)
#include "tst_coordinate.moc"
