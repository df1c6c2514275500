// The points of a GPX file by kind, as the pass that reads it counts them: the fast scanner on
// the forms it takes, expat on the rest. Both must count alike, since the reason for a refusal
// comes from whichever pass refused.
#include "selection.h"

#include <QTest>

namespace {

const QByteArray k10 = "http://www.topografix.com/GPX/1/0";
const QByteArray k11 = "http://www.topografix.com/GPX/1/1";

// Closes with </gpx> whatever the root is, so rows with a root of another name write their text
// out whole.
QByteArray doc(const QByteArray &body, const QByteArray &root = "<gpx xmlns=\"" + k11 + "\">")
{
    return "<?xml version=\"1.0\"?>\n" + root + body + "</gpx>";
}

// The counts as a short text: GPX 1.1, none, GPX 1.0, other trkpt; rtept; wpt; the other
// namespace.
QString summary(const gpx::Counts &c)
{
    // The namespace goes in last, so a percent sign in it cannot be taken for a place marker by a
    // later arg(). When it is empty the text ends in a space after the last semicolon, which the
    // expected strings carry too, as in "2 0 0 0; 0; 0; ".
    return QStringLiteral("%1 %2 %3 %4; %5; %6; %7")
        .arg(c.trkptGpx11)
        .arg(c.trkptNoNamespace)
        .arg(c.trkptGpx10)
        .arg(c.trkptOther)
        .arg(c.rtept)
        .arg(c.wpt)
        .arg(QString::fromStdString(c.otherNamespace));
}

} // namespace

// A row pairs a text with two separate expectations: whether the fast scanner takes it at all, and
// the counts both readers must give.
class tst_GpxScan : public QObject
{
    Q_OBJECT

private slots:
    void counts_data();
    void counts();
};

void tst_GpxScan::counts_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("scanned"); // whether the fast scanner takes the text itself
    QTest::addColumn<QString>("counts");

    const QByteArray pt = "<trkpt lat=\"1\" lon=\"2\"/>";
    QTest::newRow("comment holding tags")
        << doc("<!-- <trkpt/> <rtept> -->" + pt + pt) << true << "2 0 0 0; 0; 0; ";
    QTest::newRow("CDATA holding tags")
        << doc("<x><![CDATA[<trkpt/><wpt/>]]></x>" + pt) << true << "1 0 0 0; 0; 0; ";
    QTest::newRow("processing instruction holding tags")
        << doc("<?pi <trkpt/> ?>" + pt) << true << "1 0 0 0; 0; 0; ";
    QTest::newRow("'>' and '/' inside attribute values")
        << doc("<trkpt lat=\"1\" lon=\"2\" n=\"a>b/>\"><ele>1</ele></trkpt>" + pt) << true
        << "2 0 0 0; 0; 0; ";
    QTest::newRow("prefixed GPX 1.0")
        << QByteArray("<g:gpx xmlns:g=\"" + k10 +
                      "\"><g:trk><g:trkseg><g:trkpt lat=\"1\" lon=\"1\"/><g:trkpt/></g:trkseg>"
                      "</g:trk></g:gpx>")
        << true << "0 0 2 0; 0; 0; ";
    QTest::newRow("default namespace rebound below the root")
        << doc("<x xmlns=\"" + k10 + "\">" + pt + "</x>" + pt) << true << "1 0 1 0; 0; 0; ";
    QTest::newRow("namespace reset to none")
        << doc("<x xmlns=\"\">" + pt + pt + "</x>") << true << "0 2 0 0; 0; 0; ";
    // Inside a:x the prefix means GPX 1.1, and after its end tag GPX 1.0 again, as the root
    // declared, so the two points land in different counts.
    QTest::newRow("a declaration ends with its element")
        << doc("<a:x xmlns:a=\"" + k11 + "\"><a:trkpt/></a:x><a:trkpt/>",
               "<gpx xmlns:a=\"" + k10 + "\">")
        << true << "1 0 1 0; 0; 0; ";
    QTest::newRow("the root is never counted")
        << QByteArray("<trkpt xmlns=\"" + k11 + "\"><trkpt/></trkpt>") << true << "1 0 0 0; 0; 0; ";
    QTest::newRow("routes and waypoints in any namespace")
        << doc("<wpt/><rte><rtept/><o:rtept xmlns:o=\"urn:o\"/></rte><wpt><name>w</name></wpt>")
        << true << "0 0 0 0; 2; 2; ";
    QTest::newRow("the first other namespace")
        << doc("<trkpt xmlns=\"urn:a\"/><trkpt xmlns=\"urn:b\"/><trkpt xmlns=\"urn:a\"/>") << true
        << "0 0 0 3; 0; 0; urn:a";
    QTest::newRow("xml prefix on an attribute")
        << doc("<trkpt xml:lang=\"it\"/>" + pt) << true << "2 0 0 0; 0; 0; ";

    // A document type declaration that changes nothing in the elements is passed over.
    QTest::newRow("DTD of declarations that change nothing")
        << "<?xml version=\"1.0\"?>\n<!DOCTYPE gpx [\n<!ELEMENT gpx ANY>\n<!-- ]> -->\n<?pi ]>?>\n"
           "<!NOTATION n SYSTEM \"x\">\n]>\n<gpx xmlns=\"" +
               k11 + "\">" + pt + pt + "</gpx>"
        << true << "2 0 0 0; 0; 0; ";
    QTest::newRow("DOCTYPE without a subset")
        << "<!DOCTYPE gpx>\n<!-- c --><gpx xmlns=\"" + k11 + "\">" + pt + "</gpx>" << true
        << "1 0 0 0; 0; 0; ";

    // Left to expat, which counts the same way.
    QTest::newRow("DTD defaulting the namespace of trkpt to GPX 1.0")
        << "<!DOCTYPE gpx [<!ATTLIST trkpt xmlns CDATA #FIXED \"" + k10 + "\">]>\n<gpx xmlns=\"" +
               k11 + "\">" + pt + pt + "</gpx>"
        << false << "0 0 2 0; 0; 0; ";
    // Had the parameter entity been expanded, its attribute default would have moved both points
    // to GPX 1.0. The expected 2 in the first place shows it was not.
    QTest::newRow("parameter entity, declared and referred to (expat leaves it unread)")
        << "<!DOCTYPE gpx [<!ENTITY % d \"<!ATTLIST trkpt xmlns CDATA '" + k10 +
               "'>\">%d;]>\n<gpx xmlns=\"" + k11 + "\">" + pt + pt + "</gpx>"
        << false << "2 0 0 0; 0; 0; ";
    QTest::newRow("reference to an undeclared parameter entity")
        << "<!DOCTYPE gpx [%d;]>\n<gpx xmlns=\"" + k11 + "\">" + pt + pt + "</gpx>" << false
        << "2 0 0 0; 0; 0; ";
    QTest::newRow("reference to an undeclared parameter entity in a standalone text")
        << "<?xml version=\"1.0\" standalone=\"yes\"?><!DOCTYPE gpx [%d;]>\n<gpx xmlns=\"" + k11 +
               "\">" + pt + pt + "</gpx>"
        << false << "2 0 0 0; 0; 0; ";
    QTest::newRow("external subset, never read")
        << "<!DOCTYPE gpx SYSTEM \"gpx.dtd\">\n<gpx xmlns=\"" + k11 + "\">" + pt + pt + "</gpx>"
        << false << "2 0 0 0; 0; 0; ";
    QTest::newRow("public external subset of a standalone text, never read")
        << "<?xml version=\"1.0\" standalone=\"yes\"?><!DOCTYPE gpx PUBLIC \"-//x//GPX//EN\" "
           "\"gpx.dtd\" []>\n<gpx xmlns=\"" +
               k11 + "\">" + pt + pt + "</gpx>"
        << false << "2 0 0 0; 0; 0; ";
    // The entity holds only text and changes no element, yet the scanner is expected to decline;
    // both points still count.
    QTest::newRow("DOCTYPE with GPX 1.0")
        << "<?xml version=\"1.0\"?>\n<!DOCTYPE gpx [<!ENTITY n \"x\">]>\n<gpx xmlns=\"" + k10 +
               "\"><trkpt/><trkpt>&n;</trkpt></gpx>"
        << false << "0 0 2 0; 0; 0; ";
    // The two rtept elements are in the tree only once &p; is expanded; the body's own bytes show
    // just the wpt.
    QTest::newRow("points inside an entity")
        << QByteArray("<!DOCTYPE gpx [<!ENTITY p \"<rtept/><rtept/>\">]><gpx>&p;<wpt/></gpx>")
        << false << "0 0 0 0; 2; 1; ";
    // &#47; is a slash, so the resolved name is the GPX 1.0 one and the point goes to the third
    // count.
    QTest::newRow("reference in a namespace name")
        << doc("<x xmlns=\"http:&#47;&#47;www.topografix.com/GPX/1/0\"><trkpt/></x>") << false
        << "0 0 1 0; 0; 0; ";
    // XML turns a literal tab in an attribute value into a space, so the name reported is "urn:a
    // b" and not the bytes of the file.
    QTest::newRow("tab in a namespace name, read as a space")
        << doc("<x xmlns=\"urn:a\tb\"><trkpt/></x>") << false << "0 0 0 1; 0; 0; urn:a b";
    // The text has 19 characters of 2 bytes, 38 in all. The size is given because a NUL follows
    // each character and would otherwise end the string at once.
    QTest::newRow("UTF-16 with route points")
        << QByteArray("<\0g\0p\0x\0>\0<\0r\0t\0e\0p\0t\0/\0>\0<\0/\0g\0p\0x\0>\0", 38) << false
        << "0 0 0 0; 1; 0; ";
    QByteArray many = "<gpx";
    for (int i = 0; i < 65; ++i)
        many += " xmlns:p" + QByteArray::number(i) + "=\"urn:" + QByteArray::number(i) + "\"";
    // p64 is met first and gives the namespace kept, urn:64; p3 makes it two points in other
    // namespaces. The root has no default namespace here, so the point without a prefix counts as
    // having none.
    QTest::newRow("many declarations in scope")
        << doc("<p64:trkpt/><p3:trkpt/>" + pt, many + ">") << true << "0 1 0 2; 0; 0; urn:64";
}

void tst_GpxScan::counts()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, scanned);
    QFETCH(QString, counts);
    const std::string_view view(text.constData(), static_cast<std::size_t>(text.size()));
    // The callback is empty because only the answer matters here: whether the scanner took the
    // text.
    QCOMPARE(gpx::scan(view, [](const gpx::PointElement &) {}), scanned);
    const gpx::Selection fast = gpx::select(text, gpx::Reader::Fast);
    const gpx::Selection full = gpx::select(text, gpx::Reader::Full);
    // The full reader is checked first, so a row with malformed text fails with the parser's own
    // message.
    QVERIFY2(full.wellFormed, qPrintable(full.error));
    QVERIFY(fast.wellFormed);
    // Both are compared with the written counts and not just with each other, so a mistake they
    // share would still show.
    QCOMPARE(summary(full.counts), counts);
    QCOMPARE(summary(fast.counts), counts);
}

QTEST_MAIN(tst_GpxScan)
#include "tst_gpxscan.moc"
