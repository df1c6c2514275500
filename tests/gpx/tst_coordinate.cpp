// How the `lat` and `lon` attributes of a GPX file must be spelt.
#include "gpx/coordinate.h"

#include <QTest>

#include <cmath>
#include <string>

Q_DECLARE_METATYPE(std::string)

class tst_Coordinate : public QObject
{
    Q_OBJECT

private slots:
    void coordinate_data();
    void coordinate();
};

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

QTEST_GUILESS_MAIN(tst_Coordinate)
#include "tst_coordinate.moc"
