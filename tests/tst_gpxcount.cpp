// The quick count of a GPX file's points against the full XML parser, on the forms where a
// walk of bytes can go wrong; and the forms it must leave to the parser.
#include "gpxcount.h"

#include <QTest>
#include <QXmlStreamReader>

namespace {

// The same counts taken by the toolkit's XML parser.
gpxcount::Counts reference(const QByteArray &text)
{
    // The depth rises on a start tag and falls on an end tag, and the parser reports both for an
    // empty element. The root brings it to 1 and is passed over; its descendants reach 2 or more
    // and go to add(). The order around && matters: the depth must not rise on other tokens.
    gpxcount::Counts c;
    QXmlStreamReader xml(text);
    int depth = 0;
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::EndElement)
            --depth;
        if (token == QXmlStreamReader::StartElement && ++depth > 1)
            c.add(xml.name().toUtf8().toStdString(), xml.namespaceUri().toUtf8().toStdString());
    }
    // A parse error also ends the loop, with the counts taken so far. Stopping the program keeps a
    // mistyped row from being compared against half a count.
    if (xml.hasError())
        qFatal("test text is not well-formed: %s", qPrintable(xml.errorString()));
    return c;
}

const QByteArray k10 = "http://www.topografix.com/GPX/1/0";
const QByteArray k11 = "http://www.topografix.com/GPX/1/1";

// The text always closes with </gpx>, so a root of another name has to bring its own end tag and
// get rid of this one, as the prefixed row does.
QByteArray gpx(const QByteArray &body, const QByteArray &root = "<gpx xmlns=\"" + k11 + "\">")
{
    return "<?xml version=\"1.0\"?>\n" + root + body + "</gpx>";
}

} // namespace

// Qt Test runs a _data slot first and then the slot of the same name once for each row it added.
class tst_GpxCount : public QObject
{
    Q_OBJECT

private slots:
    void agreesWithTheParser_data();
    void agreesWithTheParser();
    void leavesToTheParser_data();
    void leavesToTheParser();
};

void tst_GpxCount::agreesWithTheParser_data()
{
    QTest::addColumn<QByteArray>("text");
    const QByteArray pt = "<trkpt lat=\"1\" lon=\"2\"/>";
    QTest::newRow("comment holding tags") << gpx("<!-- <trkpt/> <rtept> -->" + pt + pt);
    QTest::newRow("CDATA holding tags") << gpx("<x><![CDATA[<trkpt/><wpt/>]]></x>" + pt);
    QTest::newRow("processing instruction holding tags") << gpx("<?pi <trkpt/> ?>" + pt);
    QTest::newRow("'>' and '/' inside attribute values")
        << gpx("<trkpt lat=\"1\" lon=\"2\" n=\"a>b/>\"><ele>1</ele></trkpt>" + pt);
    QTest::newRow("single quotes and space around =")
        << gpx("<trkpt lat = '1' lon\n=\t'2' n='\"'/>" + pt);
    QTest::newRow("prefixed GPX 1.0")
        << gpx("<g:trk><g:trkseg><g:trkpt lat=\"1\" lon=\"1\"/><g:trkpt/></g:trkseg></g:trk>"
               "</g:gpx>",
               "<g:gpx xmlns:g=\"" + k10 + "\">")
               .replace("</gpx>", "");
    // The point inside x is in GPX 1.0 and the one after it in GPX 1.1, so one of each is counted.
    QTest::newRow("default namespace rebound below the root")
        << gpx("<x xmlns=\"" + k10 + "\">" + pt + "</x>" + pt);
    QTest::newRow("namespace reset to none") << gpx("<x xmlns=\"\">" + pt + pt + "</x>");
    QTest::newRow("a declaration ends with its element") << gpx(
        "<a:x xmlns:a=\"" + k11 + "\"><a:trkpt/></a:x><a:trkpt/>", "<gpx xmlns:a=\"" + k10 + "\">");
    QTest::newRow("an empty element's declaration ends with it")
        << gpx("<x xmlns=\"" + k10 + "\"/>" + pt);
    QTest::newRow("the root is never counted")
        << QByteArray("<trkpt xmlns=\"" + k11 + "\"><trkpt/></trkpt>");
    QTest::newRow("routes and waypoints in any namespace")
        << gpx("<wpt/><rte><rtept/><o:rtept xmlns:o=\"urn:o\"/></rte><wpt><name>w</name></wpt>");
    // Three points go to the other namespaces, and the name kept must still be urn:a after urn:b
    // is met.
    QTest::newRow("the first other namespace")
        << gpx("<trkpt xmlns=\"urn:a\"/><trkpt xmlns=\"urn:b\"/><trkpt xmlns=\"urn:a\"/>");
    QTest::newRow("byte-order mark and declaration")
        << "\xEF\xBB\xBF" + gpx("<trk><name>Città</name><trkseg>" + pt + "</trkseg></trk>");
    QTest::newRow("xml prefix") << gpx("<trkpt xml:lang=\"it\"/><xml:trkpt/>");
}

void tst_GpxCount::agreesWithTheParser()
{
    QFETCH(QByteArray, text);
    const gpxcount::Counts expected = reference(text);
    const std::optional<gpxcount::Counts> c =
        gpxcount::count(std::string_view(text.constData(), std::size_t(text.size())));
    // Declining is a failure here, and the check also guards the dereferences below.
    QVERIFY(c);
    QCOMPARE(c->trkptGpx11, expected.trkptGpx11);
    QCOMPARE(c->trkptNoNamespace, expected.trkptNoNamespace);
    QCOMPARE(c->trkptGpx10, expected.trkptGpx10);
    QCOMPARE(c->trkptOther, expected.trkptOther);
    QCOMPARE(c->otherNamespace, expected.otherNamespace);
    QCOMPARE(c->rtept, expected.rtept);
    QCOMPARE(c->wpt, expected.wpt);
}

void tst_GpxCount::leavesToTheParser_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("DOCTYPE") << "<?xml version=\"1.0\"?>\n<!DOCTYPE gpx [<!ENTITY n \"x\">]>\n<gpx "
                                "xmlns=\"" +
                                    k10 + "\"><trkpt/><trkpt/></gpx>";
    QTest::newRow("reference in a declaration")
        << gpx("<x xmlns=\"http:&#47;&#47;www.topografix.com/GPX/1/0\"><trkpt/></x>");
    QTest::newRow("tab in a declaration, which the parser reads as a space")
        << gpx("<x xmlns=\"urn:a\tb\"><trkpt/></x>");
    // The size is given since the literal holds NUL bytes: 6 characters of 2 bytes make 12.
    QTest::newRow("UTF-16") << QByteArray("<\0g\0p\0x\0/\0>\0", 12);
    QTest::newRow("undeclared prefix") << gpx("<p:trkpt/>");
    QByteArray many = "<gpx";
    // p0 to p64 make 65 declarations, all in scope at the point inside.
    for (int i = 0; i < 65; ++i)
        many += " xmlns:p" + QByteArray::number(i) + "=\"urn:" + QByteArray::number(i) + "\"";
    QTest::newRow("more declarations in scope than a lookup should walk")
        << gpx("<trkpt/>", many + ">");
    // The first 60 bytes end inside the root's namespace name: 22 for the declaration and its line
    // end, 12 up to the opening quote, 26 of the name.
    QTest::newRow("cut short") << gpx("<trkpt/><trk").left(60);
}

void tst_GpxCount::leavesToTheParser()
{
    QFETCH(QByteArray, text);
    QVERIFY(!gpxcount::count(std::string_view(text.constData(), std::size_t(text.size()))));
}

QTEST_MAIN(tst_GpxCount)
#include "tst_gpxcount.moc"
