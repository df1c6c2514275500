// The GPX layer on its own: the points of a file by kind as each pass counts them, the fast
// scanner against expat alone on every text (cut short or changed anywhere), and the bound on
// entities.
#include "gpx/blocks.h"
#include "gpx/scanner.h"
#include "support/gpxreaders.h"
#include "text/processor.h"

#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QByteArray k10 = "http://www.topografix.com/GPX/1/0";
const QByteArray k11 = "http://www.topografix.com/GPX/1/1";

// Wraps `body` in an XML declaration and a root element. The end tag is fixed, so a `root` passed
// in must open an unprefixed gpx element; rows with a prefixed or different root write their text
// out whole. With the default root, unprefixed elements of the body are in GPX 1.1.
QByteArray doc(const QByteArray &body, const QByteArray &root = "<gpx xmlns=\"" + k11 + "\">")
{
    return "<?xml version=\"1.0\"?>\n" + root + body + "</gpx>";
}

// The counts as a short text: GPX 1.1, none, GPX 1.0, other trkpt; rtept; wpt; the other
// namespace.
QString summary(const gpx::Counts &c)
{
    // An example: "1 0 1 0; 0; 0; " is one trkpt in GPX 1.1 and one in GPX 1.0. With no other
    // namespace the text still ends in a space, which the expected strings must keep. The
    // namespace goes in last, so that a percent sign in it cannot be taken for a place still to be
    // filled.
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

// Tests work in two ways. Some call gpx::select with Reader::Fast and Reader::Full and compare the
// fields with the row's values; others call readersPart, which must return an empty string when
// the two readers agree and otherwise returns the text put in the failure message. A row's
// expected verdict is held against the full parser first, so that two readers wrong in the same
// way do not pass. The one process-wide setting changed here is text::blockPath(), which
// blockStops puts back.
class tst_Gpx : public QObject
{
    Q_OBJECT

private slots:
    void blockStops_data();
    void blockStops();
    void counts_data();
    void counts();
    void readersAgree_data();
    void readersAgree();
    void readersAgreeOnEdges();
    void tokensLongerThanHeld_data();
    void tokensLongerThanHeld();
    void pointsOfTheChosenKind_data();
    void pointsOfTheChosenKind();
    void refusalsAlike_data();
    void refusalsAlike();
    void entityBound_data();
    void entityBound();
    void changedWhileRead_data();
    void changedWhileRead();
};

void tst_Gpx::blockStops_data()
{
    // No row states where the search must stop: blockStops works it out from these three columns.
    // `markup` lists the bytes that end the run, `white` says whether tab, line feed and carriage
    // return end it too, and `byte` is the one placed among plain bytes. Bytes below 0x20 other
    // than those three, and bytes from 0x80 up, end a run whatever the columns say.
    QTest::addColumn<QByteArray>("markup");
    QTest::addColumn<bool>("white");
    QTest::addColumn<char>("byte");
    // Each byte a run stops at, and the neighbours of the ranges that stop it.
    QTest::newRow("text run past a tag") << QByteArray("<&]") << false << '<';
    QTest::newRow("text run past a reference") << QByteArray("<&]") << false << '&';
    QTest::newRow("text run past a CDATA end") << QByteArray("<&]") << false << ']';
    QTest::newRow("value past its double quote") << QByteArray("<&\"'") << true << '"';
    QTest::newRow("value past its single quote") << QByteArray("<&\"'") << true << '\'';
    // White space ends the run in an attribute value because XML turns a literal tab or line end
    // there into a space, so the value cannot be used as it stands.
    QTest::newRow("value past a tab") << QByteArray("<&\"'") << true << '\t';
    QTest::newRow("value past a line feed") << QByteArray("<&\"'") << true << '\n';
    QTest::newRow("value past a carriage return") << QByteArray("<&\"'") << true << '\r';
    // The same line feed as in the row for values, but with `white` false: it is passed over, and
    // the search goes on to the end of the window.
    QTest::newRow("text stopping at a line feed") << QByteArray("<&]") << false << '\n';
    QTest::newRow("text stopping at a tab") << QByteArray("<&]") << false << '\t';
    QTest::newRow("comment past its dash") << QByteArray("-") << false << '-';
    QTest::newRow("comment stopping at the space") << QByteArray("-") << false << ' ';
    QTest::newRow("instruction past its question mark") << QByteArray("?") << false << '?';
    QTest::newRow("run past a NUL") << QByteArray("-") << false << '\0';
    QTest::newRow("run past a control character") << QByteArray("<&]") << false << '\x1f';
    // DEL, 0x7F, lies between the two ranges that stop a run: 0x1F in the row before is the last
    // byte of the lower one and 0x80 in the row after the first of the upper one. An off-by-one in
    // either comparison shows in these three rows.
    QTest::newRow("run stopping at DEL") << QByteArray("<&]") << false << '\x7f';
    QTest::newRow("run past the first byte from 0x80") << QByteArray("<&]") << false << '\x80';
    QTest::newRow("run past a UTF-8 lead byte") << QByteArray("-") << false << '\xc3';
    QTest::newRow("run past the byte 0xFF") << QByteArray("<&\"'") << true << '\xff';
}

// The search on every path stops where a byte-by-byte search stops, for the byte anywhere in
// a 64-byte window and the window ending anywhere: in the blocks and in the bytes after them.
void tst_Gpx::blockStops()
{
    QFETCH(QByteArray, markup);
    QFETCH(bool, white);
    QFETCH(char, byte);
    // The plain statement of the rule that the block search must match. White space is tested
    // first because tab, line feed and carriage return are themselves below 0x20, and the range
    // test would make them stop a run even with `white` false.
    const auto stopsAt = [&](char c) {
        const auto u = static_cast<unsigned char>(c);
        if (u == '\t' || u == '\n' || u == '\r')
            return white;
        return u < 0x20 || u >= 0x80 || markup.contains(c);
    };
    // Built once, before the path is switched, so the same set of stops has to serve every path.
    // The view points into `markup`, which lives as long as the test does.
    const gpx::blocks::Stops stops(std::string_view(markup.constData(), markup.size()), white);
    // blockPath() gives a reference to the setting the search goes by. Its value is kept here and
    // written back after the loop, so that the tests that follow run on the path that was chosen
    // at the start.
    const text::BlockPath inUse = text::blockPath();
    int paths = 0;
    for (const text::BlockPath path : text::blockPaths()) {
        text::blockPath() = path;
        ++paths;
        for (int at = 0; at < 64; ++at) {
            // Plain bytes of every kind around the one placed.
            QByteArray window(64, 'a');
            // Eleven plain bytes repeated, none of them a stop for any row: '>' and '/' are there
            // on purpose, since they look like markup but end no run. The modulus must stay equal
            // to the length of the string.
            for (int i = 0; i < 64; ++i)
                window[i] = "a Z0;=/>_.:"[i % 11];
            window[at] = byte;
            // Windows of 0 to 64 bytes make 64 times 65, or 4160, searches for each path. When
            // `length` is not greater than `at`, the placed byte lies outside the window and the
            // answer must be the window's end, even with a stop just beyond it. Length 0 must give
            // `begin` back.
            for (int length = 0; length <= 64; ++length) {
                const char *begin = window.constData();
                const char *expected = begin;
                while (expected < begin + length && !stopsAt(*expected))
                    ++expected;
                const char *found = gpx::blocks::find(begin, begin + length, stops);
                QVERIFY2(found == expected,
                         qPrintable(QStringLiteral("path %1, byte at %2, length %3: %4, not %5")
                                        .arg(int(path))
                                        .arg(at)
                                        .arg(length)
                                        .arg(found - begin)
                                        .arg(expected - begin)));
            }
        }
    }
    text::blockPath() = inUse;
    // An empty list of paths would skip the loop and let the test pass without a single search.
    QVERIFY(paths >= 1);
}

void tst_Gpx::counts_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("scanned"); // whether the fast scanner takes the text itself
    QTest::addColumn<QString>("counts");

    // Points are counted by element name and namespace; coordinates play no part, as rows with a
    // bare <trkpt/> show. An expected text such as "2 0 0 0; 0; 0; " is therefore two of these
    // under the default root.
    const QByteArray pt = "<trkpt lat=\"1\" lon=\"2\"/>";
    QTest::newRow("comment holding tags")
        << doc("<!-- <trkpt/> <rtept> -->" + pt + pt) << true << "2 0 0 0; 0; 0; ";
    QTest::newRow("CDATA holding tags")
        << doc("<x><![CDATA[<trkpt/><wpt/>]]></x>" + pt) << true << "1 0 0 0; 0; 0; ";
    QTest::newRow("processing instruction holding tags")
        << doc("<?pi <trkpt/> ?>" + pt) << true << "1 0 0 0; 0; 0; ";
    // A tag ends at the first '>' outside quotes. Ending it at the one in n="a>b/>" would cut the
    // element short and spoil the count of two.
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
    // Prefix `a` is GPX 1.0 at the root and GPX 1.1 inside a:x. The trkpt inside counts as 1.1 and
    // the one after it as 1.0 again; a declaration that outlived its element would give "2 0 0 0"
    // instead.
    QTest::newRow("a declaration ends with its element")
        << doc("<a:x xmlns:a=\"" + k11 + "\"><a:trkpt/></a:x><a:trkpt/>",
               "<gpx xmlns:a=\"" + k10 + "\">")
        << true << "1 0 1 0; 0; 0; ";
    // The outer trkpt is the document's root and adds nothing, although it has the right name and
    // namespace; the inner one inherits the namespace and is the one counted.
    QTest::newRow("the root is never counted")
        << QByteArray("<trkpt xmlns=\"" + k11 + "\"><trkpt/></trkpt>") << true << "1 0 0 0; 0; 0; ";
    // Only trkpt is split by namespace. The second rtept is in a namespace of its own and still
    // joins the first, for 2 route points and 2 waypoints.
    QTest::newRow("routes and waypoints in any namespace")
        << doc("<wpt/><rte><rtept/><o:rtept xmlns:o=\"urn:o\"/></rte><wpt><name>w</name></wpt>")
        << true << "0 0 0 0; 2; 2; ";
    // Three points fall in the fourth count, but just one namespace is kept: the first met, urn:a,
    // not replaced when urn:b follows.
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
    // Read as declared, `d` would give trkpt a default namespace of GPX 1.0 and the counts would
    // be "0 0 2 0". The parser leaves the reference alone, so both points stay in GPX 1.1, and the
    // fast reader has to end up with the same.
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
    QTest::newRow("DOCTYPE with GPX 1.0")
        << "<?xml version=\"1.0\"?>\n<!DOCTYPE gpx [<!ENTITY n \"x\">]>\n<gpx xmlns=\"" + k10 +
               "\"><trkpt/><trkpt>&n;</trkpt></gpx>"
        << false << "0 0 2 0; 0; 0; ";
    // One reference to `p` brings in two route points. A reader that looked only at the text
    // between the tags would find the waypoint alone, so the scanner has to decline.
    QTest::newRow("points inside an entity")
        << QByteArray("<!DOCTYPE gpx [<!ENTITY p \"<rtept/><rtept/>\">]><gpx>&p;<wpt/></gpx>")
        << false << "0 0 0 0; 2; 1; ";
    // &#47; is '/', so the decoded name is that of GPX 1.0 and the point goes into the third
    // count. The raw bytes of the value match no known namespace.
    QTest::newRow("reference in a namespace name")
        << doc("<x xmlns=\"http:&#47;&#47;www.topografix.com/GPX/1/0\"><trkpt/></x>") << false
        << "0 0 1 0; 0; 0; ";
    QTest::newRow("tab in a namespace name, read as a space")
        << doc("<x xmlns=\"urn:a\tb\"><trkpt/></x>") << false << "0 0 0 1; 0; 0; urn:a b";
    // UTF-16 with the low byte first and no mark. The 19 characters take 38 bytes, and the length
    // is passed because the literal is full of NULs, at the first of which a plain conversion
    // would end.
    QTest::newRow("UTF-16 with route points")
        << QByteArray("<\0g\0p\0x\0>\0<\0r\0t\0e\0p\0t\0/\0>\0<\0/\0g\0p\0x\0>\0", 38) << false
        << "0 0 0 0; 1; 0; ";
    // Prefixes p0 to p64 put 65 declarations in scope. p64 and p3 name other namespaces, which
    // makes the fourth count 2, and the first of them in the text, urn:64, is the one kept. The
    // root has no default namespace, so `pt` falls in the second count.
    QByteArray many = "<gpx";
    for (int i = 0; i < 65; ++i)
        many += " xmlns:p" + QByteArray::number(i) + "=\"urn:" + QByteArray::number(i) + "\"";
    QTest::newRow("many declarations in scope")
        << doc("<p64:trkpt/><p3:trkpt/>" + pt, many + ">") << true << "0 1 0 2; 0; 0; urn:64";
}

void tst_Gpx::counts()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, scanned);
    QFETCH(QString, counts);
    const std::string_view view(text.constData(), static_cast<std::size_t>(text.size()));
    // The scanner is called directly, with a callback that drops the points, to learn whether it
    // takes the text by itself. That cannot be seen from the selections below: Reader::Fast must
    // give the right counts even where scan() declines, because the text then goes to expat.
    QCOMPARE(gpx::scan(view, [](const gpx::PointElement &) {}), scanned);
    const gpx::Selection fast = gpx::select(text, gpx::Reader::Fast);
    const gpx::Selection full = gpx::select(text, gpx::Reader::Full);
    QVERIFY2(full.wellFormed, qPrintable(refusalFacts(full.refusal)));
    QVERIFY(fast.wellFormed);
    QCOMPARE(summary(full.counts), counts);
    QCOMPARE(summary(fast.counts), counts);
}

void tst_Gpx::readersAgree_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("wellFormed");
    // Compared with Selection::elements, the number of trkpt elements of the kind chosen. It
    // includes those whose coordinates do not read, leaves out points in a foreign namespace, and
    // is 0 for a text that is refused.
    QTest::addColumn<int>("trkpt");

    const QByteArray pts = "<trkpt lat='1' lon='2'/><trkpt lat=\"3\" lon=\"4\"></trkpt>";
    auto gpx = [&](const QByteArray &inner, const QByteArray &attrs = "") {
        return "<gpx xmlns=\"http://www.topografix.com/GPX/1/1\"" + attrs + ">" + inner + "</gpx>";
    };
    auto row = [](const char *name, const QByteArray &c, bool ok, int n) {
        QTest::newRow(name) << c << ok << n;
    };
    row("declaration, comments, instruction, CDATA",
        "<?xml version='1.0' encoding='utf-8' standalone='no'?>\n<!-- c --><?pi x?>" +
            gpx("<!-- in -->" + pts + "<desc><![CDATA[<trkpt lat='9' lon='9'/>]]></desc>") +
            "\n<!-- after -->\n",
        true, 2);
    row("schema attributes and references in text",
        gpx("<name>a &amp; b &#233; &#x10FFFF; \xC3\xA9</name>" + pts,
            " xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
            "xsi:schemaLocation=\"x y\" xml:lang=\"it\""),
        true, 2);
    // With no point in GPX 1.1, those in no namespace are the ones chosen, hence 2 rather than 0.
    row("default namespace undeclared below", gpx("<trk xmlns=''>" + pts + "</trk>"), true, 2);
    row("byte-order mark", "\xEF\xBB\xBF" + gpx(pts), true, 2);
    // The byte 0xE9 followed by '<' is not valid UTF-8, so the text is accepted only if the
    // declared encoding is really applied.
    row("Latin-1 declaration",
        "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>" + gpx("<name>\xE9</name>" + pts), true,
        2);
    row("non-ASCII element name", gpx("<n\xC3\xA9>x</n\xC3\xA9>" + pts), true, 2);
    row("entity reference in an attribute", gpx("<trkpt lat='&#49;' lon='2'/>" + pts), true, 3);
    row("tab in an attribute", gpx("<trkpt lat='\t1' lon='2'/>"), true, 1);
    row("duplicate attribute", gpx("<trkpt lat='1' lat='2' lon='3'/>" + pts), false, 0);
    // The prefixes differ, but both stand for `u`, so a:x and b:x are one attribute. Comparing
    // names as written would miss it: duplicates have to be looked for again once prefixes are
    // resolved.
    row("same attribute by two prefixes", gpx("<t a:x='1' b:x='2'/>", " xmlns:a='u' xmlns:b='u'"),
        false, 0);
    row("unbound prefix", gpx("<q:trkpt lat='1' lon='2'/>" + pts), false, 0);
    row("mismatched end tag", gpx("<trk></trkseg>" + pts), false, 0);
    row("two roots", gpx(pts) + "<gpx/>", false, 0);
    row("text after the root", gpx(pts) + "x", false, 0);
    row("CDATA end in text", gpx("]]>" + pts), false, 0);
    row("character reference to NUL", gpx("&#0;" + pts), false, 0);
    row("U+FFFF in text", gpx("\xEF\xBF\xBF" + pts), false, 0);
    row("double hyphen in a comment", gpx("<!-- a -- b -->" + pts), false, 0);
    row("declaration not at the start", " <?xml version='1.0'?>" + gpx(pts), false, 0);
    row("control character", gpx("\x01" + pts), false, 0);
    // Dropping two bytes leaves the text ending in "</gp", inside the root's end tag. The two
    // points before it were complete, yet the file is refused and the count is 0.
    row("truncated tag", gpx(pts).chopped(2), false, 0);
    row("attribute without space", gpx("<trkpt lat='1'lon='2'/>"), false, 0);
    row("less-than in an attribute", gpx("<trkpt lat='<1' lon='2'/>"), false, 0);

    // Forms that exporters write, which the fast scanner reads itself.
    row("schema location over several lines",
        gpx(pts, " xmlns:xsi='http://www.w3.org/2001/XMLSchema-instance'\n"
                 " xsi:schemaLocation='http://www.topografix.com/GPX/1/1\r\n\t"
                 "http://www.topografix.com/GPX/1/1/gpx.xsd'"),
        true, 2);
    // XML turns literal tabs and line ends in an attribute value into spaces, and the coordinate's
    // reading allows white space around the number. Both points count, with no need for the full
    // parser.
    row("coordinates padded with line ends and tabs",
        gpx("<trkpt lat='\n\t45.5\r\n' lon=' 9\t'/><trkpt lat='1\r' lon='\r\n2'/>"), true, 2);
    // Here the white space is inside the number: "4 5" is no coordinate, but the text is
    // well-formed XML. The element is still counted, which makes 3 with the two in `pts`.
    row("line end inside a coordinate", gpx("<trkpt lat='4\n5' lon='9'/>" + pts), true, 3);
    row("references in other attributes", gpx("<link href='a?b=1&amp;c=&#50;&#x33;&quot;'/>" + pts),
        true, 2);
    row("space reference in a coordinate", gpx("<trkpt lat='&#32;1' lon='2'/>" + pts), true, 3);
    row("tab reference in a coordinate", gpx("<trkpt lat='1&#9;' lon='2'/>" + pts), true, 3);
    row("unknown entity in an attribute", gpx("<a x='&e;'/>" + pts), false, 0);
    // Normalised, both namespace names are "u v": one attribute given twice.
    row("line end in a namespace name",
        gpx("<t a:x='1' b:x='2'/>", " xmlns:a='u\nv' xmlns:b='u v'"), false, 0);
    row("byte-order mark and UTF-8 declaration",
        "\xEF\xBB\xBF<?xml version='1.0' encoding='UTF-8'?>" + gpx(pts), true, 2);
    // What an editor leaves when it saves a Latin-1 file as UTF-8: the mark wins.
    row("byte-order mark and Latin-1 declaration",
        "\xEF\xBB\xBF<?xml version='1.0' encoding='ISO-8859-1'?>" + gpx(pts), true, 2);
    row("version 10 in the declaration", "<?xml version='10'?>" + gpx(pts), true, 2);
    row("version 1.1 in the declaration", "<?xml version='1.1'?>" + gpx(pts), true, 2);
    row("entity holding '<' in an attribute value",
        "<!DOCTYPE gpx [<!ENTITY e '<b/>'>]>" + gpx("<a x='&e;'/>" + pts), false, 0);
    // Characters XML forbids in names.
    row("NUL in an element name", gpx(QByteArray("<a\0b/>", 6) + pts), false, 0);
    row("U+0001 in an attribute name", gpx("<a b\x01='1'/>" + pts), false, 0);
    row("U+FFFE in an element name", gpx("<a\xEF\xBF\xBE/>" + pts), false, 0);
    row("Latin-1 in text, attributes and comments",
        "<?xml version='1.0' encoding='iso-8859-1'?>" +
            gpx("<name>Citt\xE0 \x80\x9F\xFF</name><a n='\xE9\xA0'/><!-- \xB0 -->" + pts),
        true, 2);
    // The literal is split after \xB1 because a hexadecimal escape takes in every hex digit that
    // follows, and the '1' would become part of it. The value is no number, yet the element counts
    // as 1.
    row("Latin-1 byte in a coordinate",
        "<?xml version='1.0' encoding='ISO-8859-1'?>" + gpx("<trkpt lat='\xB1"
                                                            "1' lon='2'/>"),
        true, 1);
    // The byte 0xB9 is a superscript one in ISO-8859-1, so this name only resembles that of GPX
    // 1.1. The text is well-formed, but its points are in a foreign namespace and none is chosen.
    row("Latin-1 in the namespace name",
        "<?xml version='1.0' encoding='ISO-8859-1'?><gpx "
        "xmlns='http://www.topografix.com/GPX/1/\xB9'>" +
            pts + "</gpx>",
        true, 0);
    row("Latin-1 control character",
        "<?xml version='1.0' encoding='ISO-8859-1'?>" + gpx("<a>\x01</a>" + pts), false, 0);
    row("UTF-8 byte order mark, then invalid UTF-8", "\xEF\xBB\xBF" + gpx("<a>\xC3</a>" + pts),
        false, 0);
    row("CRLF and a comment and CDATA between points",
        gpx("\r\n<trkpt lat='1' lon='2'/>\r\n<!-- lap\r\n -->\r\n<![CDATA[ <x> & ]]>\r\n"
            "<trkpt lat='3' lon='4'/>\r\n"),
        true, 2);

    // Other encodings that the first bytes show are read decoded, as the parser decodes them.
    auto in = [](const QByteArray &utf8, QStringConverter::Encoding e, bool bom = true) {
        // Turns a text written here as UTF-8 into the bytes of encoding `e`. A byte-order mark
        // goes in front unless `bom` is false, in which case a reader has only the pattern of zero
        // bytes around the first '<' to go by.
        return QByteArray(QStringEncoder(e, bom ? QStringConverter::Flag::WriteBom
                                                : QStringConverter::Flag::Default)
                              .encode(QString::fromUtf8(utf8)));
    };
    using C = QStringConverter;
    const QByteArray utf16 = "<?xml version='1.0' encoding='UTF-16'?>";
    // The name holds U+1F600, which takes two code units in UTF-16, so decoding has to join a
    // surrogate pair and not treat each unit as a character.
    row("UTF-16 LE, declared",
        in(utf16 + gpx("<name>\xC3\xA9 \xF0\x9F\x98\x80</name>" + pts), C::Utf16LE), true, 2);
    row("UTF-16 BE, undeclared, no mark", in(gpx(pts), C::Utf16BE, false), true, 2);
    row("UTF-32 LE", in(gpx(pts), C::Utf32LE), true, 2);
    // Decoded again as the declaration says, the text is no longer XML.
    row("UTF-16 declaring UTF-8",
        in("<?xml version='1.0' encoding='UTF-8'?>" + gpx(pts), C::Utf16LE), false, 0);
    // The mark says little-endian and the declaration big-endian. The declaration is not passed
    // over in favour of the mark: the text is refused. This differs from the UTF-8 mark with a
    // Latin-1 declaration above, which is accepted.
    row("UTF-16 LE declaring big-endian",
        in("<?xml version='1.0' encoding='UTF-16BE'?>" + gpx(pts), C::Utf16LE), false, 0);
    row("UTF-16 declaring no such encoding",
        in("<?xml version='1.0' encoding='x-none'?>" + gpx(pts), C::Utf16LE), false, 0);
    row("UTF-32 declaring UTF-8",
        in("<?xml version='1.0' encoding='UTF-8'?>" + gpx(pts), C::Utf32LE), false, 0);
    row("UTF-32 BE declared", in("<?xml version='1.0' encoding='UTF-32'?>" + gpx(pts), C::Utf32BE),
        true, 2);
    // Encodings of one byte per character that expat does not know, and one of several.
    row("windows-1252 declared",
        "<?xml version='1.0' encoding='windows-1252'?>" + gpx("<name>\x80 \xE8</name>" + pts), true,
        2);
    // In windows-1252 the byte 0x80 is the euro sign, and it has to be decoded for the namespace
    // name as well as for text. The namespace is foreign, so no point is chosen.
    row("windows-1252 namespace name",
        "<?xml version='1.0' encoding='windows-1252'?><gpx xmlns='urn:\x80'>" + pts + "</gpx>",
        true, 0);
    row("Shift_JIS declared",
        "<?xml version='1.0' encoding='Shift_JIS'?>" + gpx("<name>\x93\x8C\x8B\x9E</name>" + pts),
        true, 2);
    // 0x85 opens a character of two bytes, and a space cannot be its second. The text is refused
    // as a whole, with no replacement character put in.
    row("Shift_JIS with a byte it cannot decode",
        "<?xml version='1.0' encoding='Shift_JIS'?>" + gpx("<name>\x85\x20</name>" + pts), false,
        0);
    row("US-ASCII declared", "<?xml version='1.0' encoding='US-ASCII'?>" + gpx(pts), true, 2);
    row("US-ASCII with a byte beyond it",
        "<?xml version='1.0' encoding='US-ASCII'?>" + gpx("<name>\xE9</name>" + pts), false, 0);
    // Each reference to `p` yields a whole element, so two references and the two points in `pts`
    // make 4.
    row("points from an entity",
        "<!DOCTYPE gpx [<!ENTITY p '<trkpt lat=\"5\" lon=\"6\"/>'>]>" + gpx("&p;&p;" + pts), true,
        4);

    // Behind a document type declaration: the scanner passes over one that changes nothing.
    const QByteArray plainDtd = "<!DOCTYPE gpx [<!ELEMENT gpx ANY>]>\n";
    row("DTD that changes nothing", plainDtd + gpx(pts), true, 2);
    // The scanner passes over the declaration and reads the body, where <a> is never closed.
    // Having got past the DTD by itself must not change the verdict on what follows.
    row("DTD that changes nothing, then a body not well-formed", plainDtd + gpx(pts + "<a>"), false,
        0);
    // The first point has no lat of its own and takes '7' from the declaration. Such a DTD does
    // change the elements, unlike the one in `plainDtd`.
    row("DTD defaulting lat",
        "<!DOCTYPE gpx [<!ATTLIST trkpt lat CDATA '7'>]>" +
            gpx("<trkpt lon='2'/><trkpt lat='3' lon='4'/>"),
        true, 2);
    row("DTD not well-formed", "<!DOCTYPE gpx [<!ELEMENT gpx ANY]>" + gpx(pts), false, 0);
    row("DTD cut short", "<!DOCTYPE gpx [<!ELEMENT gpx ANY>" + gpx(pts), false, 0);
    row("two DTDs", "<!DOCTYPE gpx><!DOCTYPE gpx>" + gpx(pts), false, 0);
    row("DTD after the root", gpx(pts) + "<!DOCTYPE gpx>", false, 0);
    row("DTD before the declaration", "<!DOCTYPE gpx><?xml version='1.0'?>" + gpx(pts), false, 0);

    // Names of any length are names.
    const QByteArray longName(5000, 'n');
    row("long element name", gpx("<" + longName + "/>" + pts), true, 2);
    row("long attribute name", gpx("<a " + longName + "='1'/>" + pts), true, 2);
    row("long prefix", gpx("<" + longName + ":a/>" + pts, " xmlns:" + longName + "='u'"), true, 2);

    // Elements of many attributes and namespace bindings, past the few compared one by one.
    QByteArray many, bindings;
    // Forty attributes a0 to a39 and forty prefixes p0 to p39. The prefixes share twenty names,
    // because `i % 20` gives p1 and p21 both u1: the rows below need pairs of prefixes that
    // collide as well as pairs that do not.
    for (int i = 0; i < 40; ++i) {
        many += " a" + QByteArray::number(i) + "='" + QByteArray::number(i) + "'";
        bindings += " xmlns:p" + QByteArray::number(i) + "='u" + QByteArray::number(i % 20) + "'";
    }
    row("many attributes", gpx("<trkpt" + many + " lat='1' lon='2'/><trkpt lat='3' lon='4'/>"),
        true, 2);
    row("many attributes, one repeated", gpx("<trkpt" + many + " a17='x' lat='1' lon='2'/>"), false,
        0);
    // p7 and p8 stand for u7 and u8, so the two x attributes are different and the text is
    // accepted. p39:trkpt is in u19, a foreign namespace, which leaves the two points of `pts`.
    row("many bindings",
        gpx("<p3:t p7:x='1' p8:x='2'/><p39:trkpt lat='1' lon='2'/>" + pts, bindings), true, 2);
    // p1 and p21 both stand for u1, so x is given twice. This is the collision of the row with two
    // prefixes above, now with enough bindings in scope to need a lookup other than one by one.
    row("many bindings, one name twice by two prefixes",
        gpx("<t p1:x='1' p21:x='2'/>" + pts, bindings), false, 0);
    // A namespace declaration is an attribute too: given twice, it is a repeated attribute.
    row("many bindings, one prefix bound twice", gpx("<t" + bindings + " xmlns:p7='w'/>" + pts),
        false, 0);
    row("many attributes, the default namespace twice",
        gpx("<t" + many + " xmlns='a' xmlns='b'/>" + pts), false, 0);
    // Binding a prefix again in an inner element is allowed: it hides the outer binding and
    // repeats no attribute, even with all forty done at once.
    row("many bindings, all bound again inside", gpx("<t" + bindings + "/>" + pts, bindings), true,
        2);
    row("many bindings, an unbound prefix", gpx("<p40:t/>" + pts, bindings), false, 0);
    // p5 is GPX 1.1 only inside <t>. The point after </t> has p5 back at u5 and is left out, so
    // the count is 1; a binding not put back would give 2.
    row("many bindings, one rebound inside",
        gpx("<t xmlns:p5='http://www.topografix.com/GPX/1/1'><p5:trkpt lat='1' lon='2'/></t>"
            "<p5:trkpt lat='3' lon='4'/>",
            bindings),
        true, 1);
    row("many bindings, a binding gone after its element",
        gpx("<t xmlns:q='u'/><q:t/>" + pts, bindings), false, 0);
}

// The fast scanner and the full XML parser agree on every text, and on the verdict expected.
void tst_Gpx::readersAgree()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, wellFormed);
    QFETCH(int, trkpt);
    // The row's verdict and count are checked on the full parser, and the fast reader is then
    // compared with it by readersPart. A failure on the first two checks thus points at the
    // expectation or the parser, and one on the last at the scanner.
    const gpx::Selection full = gpx::select(content, gpx::Reader::Full);
    QCOMPARE(full.wellFormed, wellFormed);
    QCOMPARE(full.elements, std::size_t(trkpt));
    QCOMPARE(readersPart(content), QString());
}

// Corners of XML where the two readers could part: each text gets the same selection.
void tst_Gpx::readersAgreeOnEdges()
{
    // These rows carry no expected verdict: some texts are accepted and some refused, and what
    // counts is that both readers do the same. A text with a NUL in it does not belong here, since
    // the conversion to QByteArray below ends at the first one.
    const char *const texts[] = {
        "<gpx><a>\xC2\x85</a><trkpt lat='1' lon='2'/></gpx>",
        "<gpx><a x='\xC2\x85'/><trkpt lat='1' lon='2'/></gpx>",
        "<gpx><a>&#x85;</a><trkpt lat='1' lon='2'/></gpx>",
        "<gpx><a>\xEF\xB7\x90</a><trkpt lat='1' lon='2'/></gpx>",
        "<gpx><a>\x7f</a><trkpt lat='1' lon='2'/></gpx>",
        "<gpx><a>&#xFFFE;</a><trkpt lat='1' lon='2'/></gpx>",
        "<gpx><a>&#xD800;</a><trkpt lat='1' lon='2'/></gpx>",
        "<gpx><a>&#1114111;</a><trkpt lat='1' lon='2'/></gpx>",
        "<gpx><a>&#x110000;</a><trkpt lat='1' lon='2'/></gpx>",
        "<gpx><_a.b-c>x</_a.b-c><trkpt lat='1' lon='2'/></gpx>",
        "<gpx><a:b xmlns:a='u'/><trkpt lat='1' lon='2'/></gpx>",
        "<gpx xmlns:a=''><trkpt lat='1' lon='2'/></gpx>",
        "<gpx><xmlns:a/><trkpt lat='1' lon='2'/></gpx>",
        "<gpx><a xmlns:xml='http://www.w3.org/XML/1998/namespace'/><trkpt lat='1' lon='2'/></gpx>",
        "<gpx><?pi?><?pi ?><?pi x ?><?xml-stylesheet a?><trkpt lat='1' lon='2'/></gpx>",
        "<gpx><?XmL x?><trkpt lat='1' lon='2'/></gpx>",
        "<gpx><!----><trkpt lat='1' lon='2'/></gpx>",
        "<gpx><!-- - --><trkpt lat='1' lon='2'/></gpx>",
        "<?xml version='1.0'?><gpx><trkpt lat='1' lon='2'/></gpx>",
        "<?xml version='1.0' ?><gpx><trkpt lat='1' lon='2'/></gpx>",
        "<?xml version = '1.0' encoding = 'UTF-8' standalone = 'yes' ?><gpx/>",
        "<?xml version='1.0'encoding='UTF-8'?><gpx/>",
        "<?xml version='1.1'?><gpx><trkpt lat='1' lon='2'/></gpx>",
        "<gpx><trkpt lat='1' lon='2' ></trkpt ><trkpt lat = '3' lon= '4'/></gpx >",
        "<gpx>\r\n<trkpt lat='1' lon='2'/></gpx>",
        "<gpx><trkpt lat='1' lon='2'/></gpx>\r\n\t ",
        "<gpx><trkpt lat='1' lon='2'/><trkpt a:lat='1' xmlns:a='u' lat='5' lon='6'/></gpx>",
        "<gpx><t xmlns:a='u' xmlns:b='u' a:x='1' b:y='2'/></gpx>",
        "<gpx><a>]]</a><a>]></a></gpx>",
        "<gpx><![CDATA[x]]></gpx>",
        "<gpx>text<trkpt lat='1' lon='2'/>tail</gpx>",
        "<gpx><trkpt lat='1' lon='2'></gpx>",
        "<gpx/><!-- after --><?pi after?>",
        "<gpx:gpx xmlns:gpx='http://www.topografix.com/GPX/1/1'><gpx:trkpt lat='1' "
        "lon='2'/></gpx:gpx>",
        "<gpx xmlns='http://www.topografix.com/GPX/1/1'><trkpt xmlns='' lat='1' lon='2'/><trkpt "
        "lat='3' lon='4'/></gpx>",
        "<gpx><trkpt lat=\"1\" lon='2\"'/></gpx>",
        "<gpx><trkpt lat='&lt;' lon='2'/></gpx>",
        "<a:gpx xmlns:a='x'><a:b/></a:gpx>",
        "<gpx><a x='1' x ='2'/></gpx>",
        "<gpx><a\xC3\xA9/></gpx>",
        "<gpx><a b\xC3\xA9='1'/></gpx>",
        "<gpx><a>\xF4\x8F\xBF\xBF</a></gpx>",
        "<gpx><a>\xEF\xBF\xBD</a></gpx>",
    };
    // UTF-16 texts with what UTF-8 cannot hold, or XML does not allow.
    const char16_t *const utf16[] = {
        u"\xFEFF<gpx><a>\xD800</a><trkpt lat='1' lon='2'/></gpx>",
        u"\xFEFF<gpx><a x='\xDC00'/><trkpt lat='1' lon='2'/></gpx>",
        u"\xFEFF<gpx><?pi \xD800?><trkpt lat='1' lon='2'/></gpx>",
        u"\xFEFF<gpx><a>\xFFFE</a><trkpt lat='1' lon='2'/></gpx>",
        u"\xFEFF\xFEFF<gpx><trkpt lat='1' lon='2'/></gpx>",
        u"\xFEFF<?xml version='1.0' encoding='utf-16le'?><gpx><trkpt lat='1' lon='2'/></gpx>",
    };
    QList<QByteArray> contents;
    for (const char *text : texts)
        contents.append(QByteArray(text));
    // The code units are copied as they lie in memory, two bytes each, in the byte order of the
    // machine. The leading U+FEFF is copied the same way, so the mark matches the text on either
    // kind of machine. A lone surrogate survives this, where going through an encoder could
    // replace it.
    for (const char16_t *text : utf16) {
        const QStringView v(text);
        contents.append(QByteArray(reinterpret_cast<const char *>(v.data()), v.size() * 2));
    }
    // The text is reported in hexadecimal because several of them hold control characters or bytes
    // that do not print.
    for (const QByteArray &content : contents)
        QVERIFY2(readersPart(content).isEmpty(), content.toHex().constData());
}

// Tokens longer than what the scanner holds ahead of them are read again with more held,
// more than once when the pieces are small; each piece size gives what expat gives.
void tst_Gpx::tokensLongerThanHeld_data()
{
    QTest::addColumn<QByteArray>("content");
    // At 300 bytes, longer than four of the largest pieces used below, so a token holding it
    // cannot fit in one piece whatever the size.
    const QByteArray pad(300, 'x');
    const QByteArray point = "<trkpt lat='1' lon='2'/><trkpt lat='3' lon='4'/>";
    QTest::newRow("start tag read again twice") << "<gpx a='" + pad + "'>" + point + "</gpx>";
    // The '>' of the root's start tag is missing, and the value's closing quote is followed by
    // '<'. The error lies at the end of the long token, so it has to be found, in the same place,
    // after the token has been read again.
    QTest::newRow("start tag read again, then cut") << "<gpx a='" + pad + "'" + point + "</gpx>";
    QTest::newRow("comment read again twice") << "<gpx><!--" + pad + "-->" + point + "</gpx>";
    // The section ends in "]]" without '>', so it runs to the end of the file. The points before
    // it were already complete, and must still not be given.
    QTest::newRow("CDATA read again, then unterminated")
        << "<gpx>" + point + "<![CDATA[" + pad + "]]</gpx>";
    QTest::newRow("end tag after a long name")
        << "<gpx><" + pad + ">" + point + "</" + pad + "></gpx>";
}

void tst_Gpx::tokensLongerThanHeld()
{
    QFETCH(QByteArray, content);
    const gpx::Selection full = gpx::select(content, gpx::Reader::Full);
    // The full parser reads the text once, whole, and is the measure for 64 ways of cutting it.
    // Pieces of one byte put a boundary between any two bytes, inside names, quotes and the "-->"
    // or "]]>" that closes a token.
    for (std::size_t piece = 1; piece <= 64; ++piece)
        QVERIFY2(sameSelection(gpx::select(content, gpx::Reader::Fast, piece), full),
                 qPrintable(QStringLiteral("in pieces of %1").arg(piece)));
}

// The points come from the kind of track point chosen, whatever the points of the other
// kind hold, before or after them: a coordinate that does not read makes only its own kind
// unreadable.
void tst_Gpx::pointsOfTheChosenKind_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("points");
    QTest::addColumn<bool>("unreadable");
    const QByteArray gpx11 = "<trkpt lat=\"1\" lon=\"2\"/><trkpt lat=\"3\" lon=\"4\"/>";
    // Three points outside any namespace, the second with a lat that is no number. Placed before
    // the GPX 1.1 points, they are met before it is known which kind will be chosen, so the
    // failure has to be remembered for that kind alone.
    const QByteArray none = "<x xmlns=\"\"><trkpt lat=\"5\" lon=\"6\"/><trkpt lat=\"a\" "
                            "lon=\"7\"/><trkpt lat=\"8\" lon=\"9\"/></x>";
    QTest::newRow("unreadable points in no namespace before GPX 1.1 ones")
        << doc(none + gpx11) << 2 << false;
    QTest::newRow("unreadable points in no namespace after GPX 1.1 ones")
        << doc(gpx11 + none) << 2 << false;
    QTest::newRow("unreadable points in no namespace alone") << doc(none) << 3 << true;
    QTest::newRow("readable points in no namespace around GPX 1.1 ones")
        << doc("<x xmlns=\"\"><trkpt lat=\"5\" lon=\"6\"/></x>" + gpx11 +
               "<x xmlns=\"\"><trkpt lat=\"8\" lon=\"9\"/></x>")
        << 2 << false;
}

void tst_Gpx::pointsOfTheChosenKind()
{
    QFETCH(QByteArray, text);
    QFETCH(int, points);
    QFETCH(bool, unreadable);
    for (const gpx::Reader reader : {gpx::Reader::Fast, gpx::Reader::Full}) {
        const gpx::Selection s = gpx::select(text, reader);
        QVERIFY(s.wellFormed);
        QCOMPARE(s.unreadableCoordinates, unreadable);
        if (unreadable)
            continue; // the file gives no track, whatever points were read before
        QCOMPARE(s.points.size(), std::size_t(points));
        // The points in no namespace start at lat 5, so a first lat of 1 shows that the GPX 1.1
        // ones were taken. Where both kinds have two readable points, the size alone would not
        // tell.
        QCOMPARE(s.points.front().lat, 1.0);
    }
}

void tst_Gpx::refusalsAlike_data()
{
    QTest::addColumn<QByteArray>("content");
    // Mixes the three line ends, CRLF, LF and a lone CR, with characters of two and four bytes,
    // because the place of an error depends on how lines and columns are counted across them. It
    // also resets the default namespace, puts a trkpt in a foreign one, and has a comment, a CDATA
    // section and an instruction, so that a cut or a wrong byte falls in each sort of token.
    const QByteArray body =
        "<gpx xmlns='http://www.topografix.com/GPX/1/1' xmlns:x='urn:x'>\r\n"
        "<trk><name>Citt\xC3\xA0 \xF0\x9F\x98\x80</name><x:e a='1'/>\n"
        "<trkseg xmlns=''><!-- giro --><trkpt lat='1' lon='2'><ele>3</ele></trkpt>\r"
        "<x:trkpt x:k='&amp;'/><![CDATA[ <a> ]]><?pi x?>\n"
        "<trkpt lat='3' lon='4'/></trkseg></trk>\n</gpx>\n<!-- fine -->\n";
    QTest::newRow("UTF-8") << "<?xml version='1.0' encoding='UTF-8'?>\n" + body;
    QTest::newRow("UTF-8 with a byte-order mark") << "\xEF\xBB\xBF" + body;
    QTest::newRow("UTF-8 on one line") << "<?xml version='1.0' encoding='UTF-8'?>" +
                                              QByteArray(body).replace("\r", "").replace("\n", "");
    QTest::newRow("UTF-8 on one line with a byte-order mark")
        << "\xEF\xBB\xBF" + QByteArray(body).replace("\r", "").replace("\n", "");
    // 0xE0 and 0xFF stand in for the UTF-8 characters, since one byte is one character here.
    // Columns counted as if the text were UTF-8 would come out differently.
    QTest::newRow("ISO-8859-1 on one line")
        << "<?xml version='1.0' encoding='ISO-8859-1'?>" +
               QByteArray(body).replace("\r", "").replace("\n", "").replace(
                   "\xC3\xA0 \xF0\x9F\x98\x80", "\xE0\xFF");
    QTest::newRow("UTF-8 behind a DTD")
        << "<?xml version='1.0' encoding='UTF-8'?>\n<!DOCTYPE gpx [\n<!ELEMENT gpx ANY>\n"
           "<!-- n -->\n]>\n" +
               body;
    QTest::newRow("UTF-8 with a byte-order mark behind a DTD")
        << "\xEF\xBB\xBF<!DOCTYPE gpx [\n<!ELEMENT gpx ANY>\n<!-- citt\xC3\xA0 -->\n]>\n" + body;
    QTest::newRow("ISO-8859-1 behind a DTD")
        << "<?xml version='1.0' encoding='ISO-8859-1'?>\n<!DOCTYPE gpx [<!-- citt\xE0 -->]>" +
               QByteArray(body).replace("\xC3\xA0 \xF0\x9F\x98\x80", "\xE0\xFF");
    QTest::newRow("ISO-8859-1") << "<?xml version='1.0' encoding='ISO-8859-1'?>\n" +
                                       QByteArray(body).replace("\xC3\xA0 \xF0\x9F\x98\x80",
                                                                "\xE0\xFF");
}

// A file reads the same whichever pass reads it, cut short anywhere or with a wrong byte
// anywhere: the fast scanner hands a file it stops on to expat, which reads on from there and
// must find the same points, or the same first error in the same place, as when it reads
// the whole file.
void tst_Gpx::refusalsAlike()
{
    QFETCH(QByteArray, content);
    int refused = 0;
    // Lengths run from 0, the empty file, to one byte short of the whole. At each position the cut
    // is tried first, and then the whole text with that one byte replaced.
    for (qsizetype n = 0; n < content.size(); ++n) {
        const QString cut = readersPart(content.left(n));
        QVERIFY2(cut.isEmpty(), qPrintable(QStringLiteral("cut at %1: %2").arg(n).arg(cut)));
        // Chosen for how they fail: '<' and '&' open markup in the wrong place, 0x01 is forbidden
        // in XML, and '>' is harmless in most text. 0xC3 opens a UTF-8 character that the next
        // byte seldom completes, but is an ordinary letter in ISO-8859-1, so it has a different
        // effect in those rows.
        for (const char wrong : {'<', '&', '\x01', '\xC3', '>'}) {
            QByteArray changed = content;
            changed[n] = wrong;
            const QString apart = readersPart(changed);
            QVERIFY2(apart.isEmpty(), qPrintable(QStringLiteral("byte %1 at %2: %3")
                                                     .arg(int(static_cast<unsigned char>(wrong)))
                                                     .arg(n)
                                                     .arg(apart)));
            refused += !gpx::select(changed).wellFormed;
        }
    }
    // Five changes are tried at each position, so this asks that more than a fifth of them be
    // refused. Were nearly all accepted, the comparison of errors would hardly be tested.
    QVERIFY(refused > content.size()); // the changes reach the refusals, not only declines
}

void tst_Gpx::entityBound_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("valid");

    // An entity of 100,000 characters: referenced 2,000 times it would add 200 million, far
    // past the bound of about a million; 5 references add half a million. In ISO-8859-1 its
    // bytes would read as 50,000 characters of UTF-8: the count must use the declared encoding.
    const QString big = QStringLiteral("\u00C3\u00A9").repeated(50000);
    // Builds a text that declares `e` and refers to it `references` times. `around` says where the
    // references go: its %1 is replaced by all of them, so the default puts them in the content of
    // desc, while other values wrap them in a comment or close desc and open a new one with an
    // attribute. The </desc> that follows closes whichever is open.
    auto text = [&](const QString &declaration, int references, const QString &around = "%1") {
        QString refs;
        for (int i = 0; i < references; ++i)
            refs += u"&e;";
        return declaration + "<!DOCTYPE gpx [<!ENTITY e \"" + big +
               "\">]><gpx xmlns=\"http://www.topografix.com/GPX/1/1\"><desc>" + around.arg(refs) +
               "</desc><trkpt lat=\"1\" lon=\"2\"/><trkpt lat=\"3\" lon=\"4\"/></gpx>";
    };
    auto encoded = [](const QString &t, QStringConverter::Encoding e) {
        return QByteArray(QStringEncoder(e, QStringConverter::Flag::WriteBom).encode(t));
    };
    const QString utf16 = "<?xml version=\"1.0\" encoding=\"UTF-16\"?>";
    const QString latin1 = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>";
    using C = QStringConverter;
    QTest::newRow("UTF-8, within") << text("", 5).toUtf8() << true;
    QTest::newRow("UTF-8, past") << text("", 2000).toUtf8() << false;
    QTest::newRow("UTF-16 LE, within") << encoded(text(utf16, 5), C::Utf16LE) << true;
    QTest::newRow("UTF-16 LE, past") << encoded(text(utf16, 2000), C::Utf16LE) << false;
    // Without a declaration, the mark alone tells that this is UTF-16 with the high byte first.
    QTest::newRow("UTF-16 BE, within") << encoded(text("", 5), C::Utf16BE) << true;
    QTest::newRow("UTF-16 BE, past") << encoded(text("", 2000), C::Utf16BE) << false;
    QTest::newRow("ISO-8859-1, within") << text(latin1, 5).toLatin1() << true;
    QTest::newRow("ISO-8859-1, past") << text(latin1, 2000).toLatin1() << false;
    // References the parser does not expand add nothing.
    QTest::newRow("references in a comment") << text("", 2000, "<!-- %1 -->").toUtf8() << true;
    QTest::newRow("references in CDATA") << text("", 2000, "<![CDATA[%1]]>").toUtf8() << true;
    // A closed comment comes first. Whatever passes over the reference inside it must resume
    // counting at its end, or the 2000 that follow would be missed.
    QTest::newRow("references after a comment")
        << text("", 2000, "<!-- &e; -->%1").toUtf8() << false;
    QTest::newRow("references in an attribute")
        << text("", 2000, "</desc><desc a=\"%1\">").toUtf8() << false;
    QTest::newRow("references in an attribute, within")
        << text("", 5, "</desc><desc a=\"%1\">").toUtf8() << true;
    // Both places of %1 are filled, so there are 12 references, or 1,200,000 characters. The 6 on
    // either side come to 600,000 and would be within the bound by themselves: the two have to
    // share one count.
    QTest::newRow("references in content and attributes, past together")
        << text("", 6, "</desc><desc a=\"%1\">%1").toUtf8() << false;
    // Each level holds ten references to the one below: 10^7 characters from a short text.
    QString nested = "<!DOCTYPE gpx [<!ENTITY a0 \"xxxxxxxxxx\">";
    // Level 1 is ten references to a0, or 100 characters, and each level multiplies by ten: a5
    // holds a million, still just under the bound, and a6 ten million. The size has to be followed
    // through the levels, as the text itself is only a few hundred bytes.
    for (int level = 1; level <= 6; ++level)
        nested += QString("<!ENTITY a%1 \"%2\">")
                      .arg(level)
                      .arg(QString("&a%1;").arg(level - 1).repeated(10));
    nested += "]><gpx><trkpt lat=\"1\" lon=\"2\"/><trkpt lat=\"3\" lon=\"4\"/>&a6;</gpx>";
    QTest::newRow("nested entities") << nested.toUtf8() << false;
    // Empty entities add no characters, but a million expansions of them cost the parser as
    // much time as a bomb: expat's own guard on amplification refuses them as one.
    QString empty = "<!DOCTYPE gpx [<!ENTITY z \"\"><!ENTITY a \"" + QString("&z;").repeated(1000) +
                    "\"><!ENTITY b \"" + QString("&a;").repeated(1000) + "\">]><gpx><desc>" +
                    QString("&b;").repeated(10) +
                    "</desc><trkpt lat=\"1\" lon=\"2\"/><trkpt lat=\"3\" lon=\"4\"/></gpx>";
    QTest::newRow("ten million expansions of an empty entity") << empty.toUtf8() << false;
    // The same shape on a small scale: 10 references to `a`, each holding 10 to `z`, are 100
    // expansions. Empty entities by themselves are no reason to refuse a file.
    QString few = "<!DOCTYPE gpx [<!ENTITY z \"\"><!ENTITY a \"" + QString("&z;").repeated(10) +
                  "\">]><gpx><desc>" + QString("&a;").repeated(10) +
                  "</desc><trkpt lat=\"1\" lon=\"2\"/><trkpt lat=\"3\" lon=\"4\"/></gpx>";
    QTest::newRow("a hundred expansions of an empty entity") << few.toUtf8() << true;
    // The first declaration of a name is the one expanded; a later one is never used.
    auto twice = [&](const QString &first, const QString &second) {
        QString refs;
        for (int i = 0; i < 2000; ++i)
            refs += u"&e;";
        return ("<!DOCTYPE gpx [<!ENTITY e \"" + first + "\"><!ENTITY e \"" + second +
                "\">]><gpx xmlns=\"http://www.topografix.com/GPX/1/1\"><desc>" + refs +
                "</desc><trkpt lat=\"1\" lon=\"2\"/><trkpt lat=\"3\" lon=\"4\"/></gpx>")
            .toUtf8();
    };
    // The pair tells which declaration counts. With `big` first, 2000 references add 200 million
    // characters; with "y" first they add 2000, and the large entity after it, never used, must
    // not weigh on the count.
    QTest::newRow("declared twice, large first") << twice(big, "y") << false;
    QTest::newRow("declared twice, large second") << twice("y", big) << true;
    // An entity of 1024 characters: 1024 references add exactly 1 MiB, the bound.
    auto exactly = [](int references) {
        // 1024 times 1024 is 1,048,576, which is still accepted; one more reference makes
        // 1,049,600 and is refused. A comparison off by one, or one that also counted the markup,
        // would fail in one of the two rows.
        return ("<!DOCTYPE gpx [<!ENTITY x \"" + QString(1024, u'y') +
                "\">]><gpx xmlns=\"http://www.topografix.com/GPX/1/1\"><name>" +
                QString("&x;").repeated(references) +
                "</name><trkpt lat=\"1\" lon=\"2\"/><trkpt lat=\"3\" lon=\"4\"/></gpx>")
            .toUtf8();
    };
    QTest::newRow("at the bound") << exactly(1024) << true;
    QTest::newRow("one reference past the bound") << exactly(1025) << false;
}

// Entity references may add about a million characters in all, whatever the encoding;
// past it, the file is refused as a bomb, before any point is kept.
void tst_Gpx::entityBound()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, valid);
    const gpx::Selection s = gpx::select(content);
    QCOMPARE(s.wellFormed, valid);
    // A refused file reports no elements and no points, although in most rows two complete points
    // stand after the references. The kind of refusal is checked as well, so that a row refused
    // for some slip in its own XML does not pass for a bomb.
    QCOMPARE(s.elements, valid ? std::size_t(2) : std::size_t(0));
    QCOMPARE(s.points.size(), valid ? std::size_t(2) : std::size_t(0));
    if (!valid)
        QCOMPARE(s.refusal.kind, gpx::Refusal::Kind::EntitiesTooLarge);
    QCOMPARE(readersPart(content), QString());
}

void tst_Gpx::changedWhileRead_data()
{
    // -1 leaves the file at its length and only adds to it. 40 bytes end inside the root's start
    // tag, so what is left can no longer be read as GPX, with or without the spaces added after
    // it; this is why the last check expects a good file only when `keep` is negative.
    QTest::addColumn<int>("keep"); // bytes of the file kept after its first piece is read
    QTest::addColumn<QByteArray>("added");
    QTest::newRow("grown") << -1 << QByteArray("<!-- more -->");
    QTest::newRow("cut short") << 40 << QByteArray();
    QTest::newRow("cut short and grown again") << 40 << QByteArray(200, ' ');
}

// A file written while it is read is refused as one that changed, whatever the bytes the
// reads saw: its first piece is read, then it changes.
void tst_Gpx::changedWhileRead()
{
    QFETCH(int, keep);
    QFETCH(QByteArray, added);
    QByteArray points;
    for (int i = 0; i < 20; ++i)
        points += "<trkpt lat=\"45." + QByteArray::number(i) + "\" lon=\"9.1\"/>\n";
    const QByteArray text =
        "<gpx xmlns=\"http://www.topografix.com/GPX/1/1\">\n" + points + "</gpx>\n";
    QTemporaryDir dir;
    const QString path = dir.filePath("traccia.gpx");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(text), text.size());
    // Flushed so that the bytes are in the file, not in QFile's buffer, before the stream opens
    // the same path by its name.
    QVERIFY(file.flush());
    // Opened before the change and kept through it: this is the object that has to notice. A
    // stream opened afterwards would simply see the new file.
    io::Stream stream(path, 16);
    QVERIFY(stream.ok());
    if (keep >= 0)
        QVERIFY(file.resize(keep));
    // The addition goes at the end the file has now: byte 40 in the rows that cut it, and the old
    // end in the one that only grows.
    QVERIFY(file.seek(file.size()));
    QCOMPARE(file.write(added), added.size());
    QVERIFY(file.flush());
    for (const gpx::Reader reader : {gpx::Reader::Fast, gpx::Reader::Full}) {
        // Going back to the start must not make the stream take the changed file for a new one.
        // The second reader runs on the same stream after the first has refused it, and has to
        // give the same refusal.
        QVERIFY(stream.restartAt(0));
        const gpx::Selection s = gpx::select(stream, reader);
        QVERIFY(!s.wellFormed);
        QCOMPARE(s.refusal.kind, gpx::Refusal::Kind::Changed);
        QVERIFY(s.points.empty());
    }
    // Read again from its start, the file as it is now is read.
    QCOMPARE(gpx::selectFile(path).wellFormed, keep < 0);
}

QTEST_MAIN(tst_Gpx)
#include "tst_gpx.moc"
