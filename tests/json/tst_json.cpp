/*
 * Checks a JSON library from both ends: which texts the reader accepts and where it stops on the
 * others, how the writer lays values out, and how a value answers when it is asked or changed.
 * Much of it reads one text twice, once into values and once keeping the text of array elements,
 * and demands the same values and the same written bytes from both. Arrays made from pairs of
 * doubles or spliced from ranges are held against plain arrays with the same content in the same
 * way. Rows of test data carry text and expected results as strings and integers, and the test
 * slots parse them afresh. The one state shared between tests is the path chosen for the reader's
 * first stage, which has to be put back after it is switched.
 */
#include "support/testutil.h"
#include "json/json.h"
#include "json/stage1.h"

#include <QTest>

#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

// The data tables hold std::string columns, and QTest passes column values through Qt's meta-type
// system, so the type is declared to it here.
Q_DECLARE_METATYPE(std::string)

namespace {

// Gives depth opening characters followed by as many closing ones: nested(3, '[', ']') is
// "[[[]]]". The middle of the text is at index depth, so callers that insert something at that
// index put it inside the innermost pair.
std::string nested(int depth, char open, char close)
{
    // Parentheses are needed here: with braces, std::string would take the count and the character
    // as a list of two characters.
    return std::string(static_cast<std::size_t>(depth), open) +
           std::string(static_cast<std::size_t>(depth), close);
}

// The changes tried on values of every kind.
enum Change { PushBack, Reserve, Append, AppendObject, Set, SetValueAt };

} // namespace

// QTest runs the private slots as tests. A slot whose name ends in _data is not a test: it fills
// the table for the slot of the same name without the ending, which then runs once for every row.
// Renaming one of the two without the other leaves the test without its rows.
class tst_Json : public QObject
{
    Q_OBJECT

private slots:
    void reader_data();
    void reader();
    void numberLayout_data();
    void numberLayout();
    void stringEscapes();
    void numberAt_data();
    void numberAt();
    void typeAt_data();
    void typeAt();
    void duplicateMemberLastWinsAtFirstPlace();
    void memberOrderKeptAndSetInPlace();
    void copiesAreIndependent();
    void loneSurrogateCannotBeWritten();
    void writerExampleLayout();
    void writerOddFixture();
    void roundTrip_data();
    void roundTrip();
    void keptText_data();
    void keptText();
    void keptTextMovedAndMixed();
    void largeKeptTrackThroughASink();
    void keptTextInAnyLayout_data();
    void keptTextInAnyLayout();
    void accessorsOnEveryKind_data();
    void accessorsOnEveryKind();
    void changesOnOtherKinds_data();
    void changesOnOtherKinds();
    void asDouble_data();
    void asDouble();
    void compareNumbers_data();
    void compareNumbers();
    void addInteger_data();
    void addInteger();
    void integerFromDecimal_data();
    void integerFromDecimal();
    void pairArray_data();
    void pairArray();
};

// Rows give a text, the kind of the first error and the byte where it is found. An accepted row
// leaves code and offset at their defaults, so reader() also demands that a successful parse
// reports None and offset 0.
void tst_Json::reader_data()
{
    using Code = json::ParseError::Code;
    QTest::addColumn<std::string>("text");
    // The kind travels as an int, and QFETCH must name the same type as the column, so both
    // reader() and the row helper cast the enum.
    QTest::addColumn<int>("code"); // the first error's kind, None when the text is accepted
    QTest::addColumn<int>("offset");

    auto row = [](const char *name, std::string text, Code code = Code::None,
                  std::size_t offset = 0) {
        QTest::newRow(name) << text << static_cast<int>(code) << static_cast<int>(offset);
    };
    row("plain object", R"({"a": [1, 2.5, "x", true, false, null]})");
    row("white space around the document", " \t\r\n{} \n");
    row("NaN and infinities as bare words", "[NaN, Infinity, -Infinity]");
    // A raw string literal keeps the backslash, so the reader sees the six characters of the
    // escape and not a NUL byte in the text.
    row("escaped NUL", R"("a\u0000b")");
    row("lone surrogate escape is read", R"("\ud800")");
    row("4-byte UTF-8", "\"\xF0\x9F\x98\x80\"");
    row("512 nested arrays", nested(512, '[', ']'));
    row("nesting at the limit", nested(json::kMaxDepth, '[', ']'));
    row("repeated name inside an element", R"([{"a" : 1 , "a" : 2}])");

    // Offsets: where the reader stands when it finds the error.
    row("empty input", "", Code::EndOfInput, 0);
    // Offset 3 is the length of the text: the white space is skipped first, and the missing value
    // is noticed only at the end.
    row("only white space", "  \n", Code::EndOfInput, 3);
    row("byte-order mark", "\xEF\xBB\xBF{}", Code::InvalidValue, 0);
    // The text is 7 bytes long, so offset 7 is the end, where a comma or a closing brace should
    // have followed the 1.
    row("truncated object", R"({"a": 1)", Code::ExpectedCommaOrBrace, 7);
    row("trailing comma in array", "[1,]", Code::InvalidValue, 3);
    // The comma is byte 7 and the closing brace byte 8. After a comma the reader wants a name, so
    // the brace is what it refuses.
    row("trailing comma in object", R"({"a": 1,})", Code::ExpectedName, 8);
    row("trailing garbage", "{} x", Code::TrailingText, 3);
    row("two documents", "{}{}", Code::TrailingText, 2);
    // A zero ends its number at once. The 0 is thus a whole document and the 1 at byte 1 is text
    // after it; inside a container the same fault is reported as a missing comma or bracket, as in
    // the rows further down.
    row("leading zero", "01", Code::TrailingText, 1);
    row("bare minus", "-", Code::InvalidValue, 1);
    row("plus sign", "+1", Code::InvalidValue, 0);
    row("hex number", "0x10", Code::TrailingText, 1);
    row("point without digits", "1.", Code::DigitExpected, 2);
    row("exponent without digits", "1e", Code::DigitExpected, 2);
    // A misspelt word is reported at its first letter, unlike a faulty number, which is reported
    // at the byte where a digit was wanted.
    row("lower-case nan", "nan", Code::InvalidLiteral, 0);
    row("negative NaN", "-NaN", Code::InvalidValue, 1);
    row("truncated literal", "tru", Code::InvalidLiteral, 0);
    row("single quotes", "'a'", Code::InvalidValue, 0);
    row("unquoted member name", "{a: 1}", Code::ExpectedName, 1);
    row("missing colon", R"({"a" 1})", Code::ExpectedColon, 5);
    row("raw control character in string", "\"a\x01b\"", Code::ControlCharacter, 2);
    row("raw newline in string", "\"a\nb\"", Code::ControlCharacter, 2);
    // The quote is byte 0, the backslash 1 and the x 2. The reader has already passed the letter
    // when it finds the escape unknown, so the offset is 3.
    row("invalid escape", R"("\x")", Code::InvalidEscape, 3);
    // Here the offset is that of the first hex digit, just after the u, and not that of the quote
    // at byte 5 that cuts the escape short.
    row("short unicode escape", R"("\u12")", Code::InvalidUnicodeEscape, 3);
    row("unterminated string", R"("abc)", Code::UnterminatedString, 4);
    // Ill-formed UTF-8 is reported at the first byte of the bad sequence. The string's opening
    // quote is byte 0, so this row and the ones for surrogates, too large code points and cut
    // sequences all expect 1.
    row("overlong UTF-8", "\"\xC0\xAF\"", Code::InvalidUtf8, 1);
    row("overlong 3-byte UTF-8", "\"\xE0\x80\xAF\"", Code::InvalidUtf8, 1);
    row("encoded surrogate in UTF-8", "\"\xED\xA0\x80\"", Code::InvalidUtf8, 1);
    row("beyond U+10FFFF", "\"\xF4\x90\x80\x80\"", Code::InvalidUtf8, 1);
    row("lone continuation byte", "\"\x80\"", Code::InvalidUtf8, 1);
    row("truncated UTF-8 sequence", "\"\xE2\x82\"", Code::InvalidUtf8, 1);
    // The literal is in two parts because a hex escape takes in as many hex digits as follow it:
    // written together, the 2 would become part of the last escape.
    row("non-ASCII outside strings",
        "[1,\xC2\xA0"
        "2]",
        Code::InvalidValue, 3);
    // Offsets count from 0, so the bracket at offset kMaxDepth is the one that opens level
    // kMaxDepth + 1. The row above with exactly kMaxDepth levels is accepted, and the two together
    // pin the limit.
    row("nesting one past the limit", nested(json::kMaxDepth + 1, '[', ']'), Code::TooDeep,
        json::kMaxDepth);
    // The text is far deeper than the limit, yet the error stays at the first bracket beyond it:
    // the reader must stop there and not go on through the rest.
    row("100000 nested arrays", nested(100000, '[', ']'), Code::TooDeep, json::kMaxDepth);
    row(
        "100000 nested objects",
        [] {
            // Opens 100000 objects of five bytes each, puts a 1 in the innermost and closes them
            // all. Level n + 1 opens at byte 5 * n, so the first brace past the limit is at 5 *
            // kMaxDepth.
            std::string s;
            for (int i = 0; i < 100000; ++i)
                s += R"({"a":)";
            return s + "1" + std::string(100000, '}');
        }(),
        Code::TooDeep, 5 * json::kMaxDepth);
    // Inside an array's element, which is checked apart when text is kept.
    row("leading zero inside an element", R"([{"a": 1, "b": 01}])", Code::ExpectedCommaOrBrace, 16);
    // Counting from 0, the inner array opens at byte 7, the comma after the 2 is byte 12 and the
    // bracket byte 13, where a value was wanted.
    row("trailing comma deep in an element", R"([{"a": [1, 2,]}])", Code::InvalidValue, 13);
    row("truncated literal inside an element", R"([{"a": tru}])", Code::InvalidLiteral, 7);
    // The q is byte 10 and the offset is the byte after it, the same rule as for the invalid
    // escape at top level.
    row("invalid escape inside an element", R"([{"a": "x\qy"}])", Code::InvalidEscape, 11);
    row("point without digits inside an element", "[[1.e5]]", Code::DigitExpected, 4);
    row("unclosed array after an element", R"([{"a": 1})", Code::ExpectedCommaOrBracket, 9);
    // The second element opens at byte 11 and its number is at 17. The 0 is a complete number, so
    // the 1 at byte 18 stands where a comma or brace belongs. The first element has the same
    // layout, so a reader that reuses what it learnt from one element must still look at the
    // digits of the next.
    row("leading zero in an element shaped as the one before", R"([{"a": 1}, {"a": 01}])",
        Code::ExpectedCommaOrBrace, 18);
    row("bare minus in an element shaped as the one before", R"([{"a": 1}, {"a": -}])",
        Code::InvalidValue, 18);
    // Strings whose characters beyond ASCII run over the first stage's blocks of 16, 32 and
    // 64 bytes: the descent takes them whole, and stops at the first ill-formed byte.
    const std::string accents = [] {
        // Forty characters of two bytes each make 80 bytes, enough to cross a 64-byte block
        // wherever the string starts.
        std::string s;
        for (int k = 0; k < 40; ++k)
            s += "\xC3\xA9"; // é
        return s;
    }();
    row("well-formed characters across blocks", "[\"" + accents + "\",{\"" + accents + "\": 1}]");
    // The bracket and the quote take bytes 0 and 1 and the 80 bytes of accents run to byte 81, so
    // the broken sequence starts at 82. Its lead byte promises a continuation byte, and the
    // parenthesis after it is not one.
    row("ill-formed byte after characters across blocks", "[\"" + accents + "\xC3(\"]",
        Code::InvalidUtf8, 82);
    // The extra x moves the characters by one byte, so they lie at odd offsets here and some of
    // them straddle the block borders. The cut sequence starts at 3 + 80 = 83.
    row("sequence cut by the closing quote after blocks", "[\"x" + accents + "\xE2\x82\"]",
        Code::InvalidUtf8, 83);
    row("ill-formed byte in a name after blocks", "{\"" + accents + "\xFF\": 1}", Code::InvalidUtf8,
        82);
    // The escape in the text is a backslash and an n, bytes 3 and 4, so the bad byte is at 5. It
    // sits right after the escape, where the string is taken up again.
    row("ill-formed byte after an escape", "[\"a\\n\x80\"]", Code::InvalidUtf8, 5);
    // Two faults side by side: the control character at byte 82 comes before the bad byte at 83,
    // and the earlier one must win even if the whole block is checked for UTF-8 at once.
    row("control character before an ill-formed byte", "[\"" + accents + "\x01\xFF\"]",
        Code::ControlCharacter, 82);
    // The closing quote, the comma and the space are bytes 82 to 84. The character at 85 is
    // well-formed UTF-8, but outside a string it is simply no value.
    row("ill-formed byte outside strings", "[\"" + accents + "\", \xC3\xA9]", Code::InvalidValue,
        85);
    // The first string starts at byte 8 and ends before byte 88, and eleven bytes of punctuation
    // and name lead to the second at 99. Its 80 good bytes put the bad one at 179.
    row("ill-formed byte in a later string of a kept element",
        "[{\"a\": \"" + accents + "\"}, {\"a\": \"" + accents + "\xC0\"}]", Code::InvalidUtf8, 179);
    // The same faults of numbers with more text after them, where a number's digits are
    // found many bytes at a time.
    const std::string more(40, ' ');
    row("point without digits, text after", "[[1." + more + "]]", Code::DigitExpected, 4);
    row("exponent without digits, text after", "[[1.5e" + more + "]]", Code::DigitExpected, 6);
    // Inside an array the digit after a leading zero is a missing comma or bracket and not
    // trailing text: the 0 is byte 2 and the 1 byte 3.
    row("leading zero, text after", "[[01" + more + "]]", Code::ExpectedCommaOrBracket, 3);
    row("bare minus, text after", "[[-" + more + "]]", Code::InvalidValue, 3);
    row("minus before a point, text after", "[[-.5" + more + "]]", Code::InvalidValue, 3);
}

// Parses the row's text by each path of the first stage, once into values and once keeping text,
// and demands one answer of them all: the same success, error kind and offset.
void tst_Json::reader()
{
    QFETCH(std::string, text);
    QFETCH(int, code);
    QFETCH(int, offset);
    // Reading into values and keeping the text of elements find the same error at the same
    // byte, whichever path the first stage takes.
    using json::detail::Stage1Path;
    // A copy of the path in use. stage1Path() can be assigned to, and what is assigned stays in
    // force for the tests that run later, so the choice has to be remembered before the loop.
    const Stage1Path chosen = json::detail::stage1Path();
    for (const Stage1Path path : json::detail::stage1Paths()) {
        json::detail::stage1Path() = path;
        for (const bool keep : {false, true}) {
            json::ParseError error;
            const std::optional<json::Value> v =
                keep ? json::parseKeepingText(text, &error) : json::parse(text, &error);
            // The path is put back before the comparisons because a failing QCOMPARE returns from
            // the function at once. Without this a failure would leave the other tests running on
            // the path that was being tried.
            json::detail::stage1Path() = chosen;
            QCOMPARE(v.has_value(), code == static_cast<int>(json::ParseError::Code::None));
            QCOMPARE(static_cast<int>(error.code), code);
            QCOMPARE(static_cast<int>(error.offset), offset);
            // Chosen again for the second round of the inner loop, which would otherwise keep text
            // by the path chosen at the start and not by the one under test.
            json::detail::stage1Path() = path;
        }
    }
    // The inner loop ends with the tried path in force, so the original one has to be restored
    // once more.
    json::detail::stage1Path() = chosen;
}

// Pairs a number as read with the form the writer gives it. Floating numbers get the shortest
// digits that read back as the same double, in plain form from 0.0001 up to but not including 1e16
// and with an exponent outside that range. Integers keep their digits, however many there are.
void tst_Json::numberLayout_data()
{
    QTest::addColumn<std::string>("input");
    QTest::addColumn<std::string>("written");

    auto row = [](const char *in, const char *out) {
        QTest::newRow(in) << std::string(in) << std::string(out);
    };
    row("45.0", "45.0");
    row("45", "45");
    row("7", "7");
    // An exponent is written with its sign and at least two digits, so 1e-5 becomes 1e-05.
    row("1e-5", "1e-05");
    row("1e16", "1e+16");
    row("1.5e16", "1.5e+16");
    // The largest power of ten in plain form. The .0 is what keeps the number floating when the
    // text is read again; without it 1e15 would come back as an integer.
    row("1e15", "1000000000000000.0");
    row("0.0001", "0.0001");
    row("0.00012", "0.00012");
    row("1E2", "100.0");
    row("123.456e-2", "1.23456");
    row("45.1234560", "45.123456");
    row("0.1", "0.1");
    row("-1.5e-07", "-1.5e-07");
    row("9999999999999998.0", "9999999999999998.0");
    row("5e-324", "5e-324");
    row("1.7976931348623157e308", "1.7976931348623157e+308");
    row("0.0", "0.0");
    row("-0.0", "-0.0");
    // Without a point or an exponent this is an integer, and an integer zero has no sign to keep.
    // The row above, -0.0, is floating and keeps it.
    row("-0", "0");
    // Beyond the range of a double the reader does not fail: too large a number becomes an
    // infinity and too small a one a zero, both with the sign they had.
    row("1e400", "Infinity");
    row("-1e400", "-Infinity");
    row("1e-400", "0.0");
    row("-1e-400", "-0.0");
    row("NaN", "NaN");
    row("-Infinity", "-Infinity");
    row("123456789012345678901234567890", "123456789012345678901234567890");
    row("-123456789012345678901234567890", "-123456789012345678901234567890");
    // The largest and smallest 64-bit integers and, two rows down, the first one that no longer
    // fits. All three must come out digit for digit, though the last needs another way of being
    // held.
    row("9223372036854775807", "9223372036854775807");
    row("-9223372036854775808", "-9223372036854775808");
    row("9223372036854775808", "9223372036854775808");
    // The 17 digits name the same double as 44.000061, so the shorter form is written.
    row("44.000061000000003", "44.000061");
    row("1234567890123456789012345678901234567890", "1234567890123456789012345678901234567890");
    row("0.000012345678901234567", "1.2345678901234568e-05");
}

void tst_Json::numberLayout()
{
    QFETCH(std::string, input);
    QFETCH(std::string, written);
    json::Value v = parsed(input);
    QCOMPARE(json::writeCompact(v), written);
    QCOMPARE(*json::write(v), written);
    // The kind survives: an integer stays an integer, a floating number stays floating.
    const bool integerText = input.find_first_of(".eEIN") == std::string::npos;
    // The letters in the search string cover numbers with a point or an exponent as well as
    // Infinity and NaN. 1E2 therefore counts as floating and is written 100.0, while -0 counts as
    // an integer.
    QCOMPARE(v.isInteger(), integerText);
    // Inside an element, with more text after it, read into values or kept as text.
    const std::string inElement = "[[" + input + std::string(40, ' ') + "]]";
    // The 40 spaces leave text after the number, so the reader may look at many bytes at a time.
    // At the end of a short text it cannot, which makes the bare number above a separate case.
    QCOMPARE(json::writeCompact(parsed(inElement)), "[[" + written + "]]");
    const std::optional<json::Value> kept = json::parseKeepingText(inElement);
    QVERIFY(kept);
    QCOMPARE(json::writeCompact(*kept), "[[" + written + "]]");
}

// The writer escapes only what it must: quotes, backslashes and control characters below 0x20,
// with the short escapes where there are some. The slash, the byte 0x7f and characters beyond
// ASCII come out as they are, and the surrogate pair becomes one 4-byte UTF-8 character.
void tst_Json::stringEscapes()
{
    json::Value v = parsed(R"("q\"b\\s\/\b\f\n\r\t\u0001\u001f\u007f\u00e9\u20ac\ud83d\ude00")");
    QCOMPARE(*json::write(v), std::string("\"q\\\"b\\\\s/\\b\\f\\n\\r\\t\\u0001\\u001f\x7f"
                                          "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\""));
}

void tst_Json::duplicateMemberLastWinsAtFirstPlace()
{
    QCOMPARE(json::writeCompact(parsed(R"({"a": 1, "b": 2, "a": 3})")),
             std::string(R"({"a": 3, "b": 2})"));
    // Large objects find their repeats by another route; the rule is the same.
    std::string big = "{";
    // Writes k0 to k39 with their own numbers as values. The loop leaves a comma at the end, and
    // the two repeats are added after it, one of an early name and one of the last.
    for (int i = 0; i < 40; ++i)
        big += "\"k" + std::to_string(i) + "\": " + std::to_string(i) + ", ";
    big += R"("k3": "last", "k39": "again"})";
    json::Value v = parsed(big);
    // The 42 members read must leave 40: the repeats replace the values at places 3 and 39 and add
    // no places of their own.
    QCOMPARE(v.size(), std::size_t(40));
    QCOMPARE(v.keyAt(3), std::string_view("k3"));
    QCOMPARE(v.valueAt(3).asString(), std::string_view("last"));
    QCOMPARE(v.valueAt(39).asString(), std::string_view("again"));
}

// set() on a name that is there replaces the value where it stands, and a new name goes to the
// end. The order of members is thus part of what a document keeps when it is edited.
void tst_Json::memberOrderKeptAndSetInPlace()
{
    json::Value v = parsed(R"({"z": 1, "a": 2, "m": 3})");
    v.set("a", "replaced");
    v.set("new", json::Value());
    QCOMPARE(json::writeCompact(v),
             std::string(R"({"z": 1, "a": "replaced", "m": 3, "new": null})"));
}

void tst_Json::copiesAreIndependent()
{
    json::Value original = parsed(R"({"track": [{"lat": 1.0}], "notes": []})");
    // The text is taken before anything changes. Should a copy write into something it shares with
    // the original, the original's text would differ from this one afterwards.
    const std::string before = json::writeCompact(original);
    json::Value copy = original;
    copy.set("track", "changed");
    // Dereferencing the pointer from find() makes a copy of the member, so the push_back below
    // acts on that copy and must not reach the array inside the original.
    json::Value notes = *original.find("notes");
    notes.push_back(json::Value(1));
    QCOMPARE(json::writeCompact(original), before);
    QCOMPARE(json::writeCompact(copy), std::string(R"({"track": "changed", "notes": []})"));
    QCOMPARE(json::writeCompact(notes), std::string("[1]"));
}

// The reader accepts a lone surrogate escape, but such a code unit has no UTF-8 form, so write()
// gives nothing for a document that holds one, in a value or in a name and at whatever depth. The
// test then follows the surrogate through the ways of putting elements into an array.
void tst_Json::loneSurrogateCannotBeWritten()
{
    // In the third text a high surrogate is followed by an ordinary z, so it makes no pair. In the
    // fourth and fifth the surrogate lies deep in an element, with harmless elements beside it.
    for (const char *text : {R"(["ok", "\ud800"])", R"({"\udfff": 1})", R"("a\ud83dz")",
                             R"([{"a": [1]}, [["x", "\ud800"]]])", R"([[[{"\udfff": 1}]], [2]])"}) {
        QVERIFY2(!json::write(parsed(text)), text);
        QVERIFY2(!json::write(*json::parseKeepingText(text)), text);
    }
    // Arrays read without one, then given one by a change, by a range or by a splice.
    const json::Value lone = parsed(R"("\ud800")");
    const json::Value clean =
        *json::parseKeepingText(*json::write(parsed(R"([{"a": [1]}, ["x"]])")));
    // Only element 1 holds the surrogate; element 0 is a plain 1. Ranges of this array can
    // therefore be taken with it or without it.
    const json::Value holding = *json::parseKeepingText(R"([1, ["x", "\ud800"]])");
    json::Value pushed = clean;
    pushed.push_back(lone);
    json::Value appended = clean;
    // The range is half open: from 1 up to but not including 2 takes just the element with the
    // surrogate. Whatever is known of the array that grows must be updated by the append.
    appended.append(holding, 1, 2);
    json::Value points = json::Value::pairArray(
        std::make_shared<const std::vector<json::Value::Pair>>(1, json::Value::Pair{1.5, 2.5}),
        "lat", "lon");
    points.push_back(lone);
    json::Value inObject = json::Value::object();
    inObject.set("t", clean);
    // The surrogate arrives by a splice and then sits inside an object, so it has to be noticed
    // through two levels of building.
    inObject.set("u", json::Value::spliced({{clean, 0, 2}, {holding, 1, 2}}));
    for (const json::Value &v : {pushed, appended, points, inObject})
        QVERIFY(!json::write(v));
    // The arrays changed above started as copies of this one, and it must still be writable. The
    // next check takes only element 0 of the array with the surrogate: what counts is the elements
    // taken, not the array they came from.
    QVERIFY(json::write(clean));
    QVERIFY(json::write(json::Value::spliced({{clean, 0, 2}, {holding, 0, 1}})));
    // Diagnostics still show such a string, as its escape.
    QCOMPARE(json::writeCompact(parsed(R"("a\ud800b")")), std::string(R"("a\ud800b")"));
}

// Pins the written layout: two spaces a level, one member or element a line, a space after the
// colon, an empty array on one line and no line end after the last brace. The second argument of
// write() replaces the line ends and nothing else.
void tst_Json::writerExampleLayout()
{
    json::Value point = json::Value::object();
    point.set("lat", 45.5);
    point.set("lon", 9.25);
    json::Value track = json::Value::array();
    track.push_back(point);
    json::Value doc = json::Value::object();
    doc.set("track", track);
    doc.set("notes", json::Value::array());
    QCOMPARE(*json::write(doc), std::string("{\n"
                                            "  \"track\": [\n"
                                            "    {\n"
                                            "      \"lat\": 45.5,\n"
                                            "      \"lon\": 9.25\n"
                                            "    }\n"
                                            "  ],\n"
                                            "  \"notes\": []\n"
                                            "}"));
    QCOMPARE(*json::write(doc, "\r\n"), std::string("{\r\n  \"track\": [\r\n    {\r\n      "
                                                    "\"lat\": 45.5,\r\n      \"lon\": 9.25\r\n"
                                                    "    }\r\n  ],\r\n  \"notes\": []\r\n}"));
}

void tst_Json::writerOddFixture()
{
    const QByteArray input = readFile(fixture("odd.json"));
    const QByteArray expected = readFile(fixture("odd_expected.json"));
    // An empty fixture fails here, with a plain cause, before any parse error or comparison can
    // hide it.
    QVERIFY(!input.isEmpty() && !expected.isEmpty());
    std::optional<std::string> out = json::write(parsed(input.toStdString()));
    QVERIFY(out);
    QCOMPARE(QByteArray::fromStdString(*out), expected);
}

void tst_Json::roundTrip_data()
{
    QTest::addColumn<QString>("file");
    QTest::newRow("odd members") << fixture("odd.json");
    QTest::newRow("deviation example") << fixture("deviazione_rally.json");
    QTest::newRow("written form") << fixture("odd_expected.json");
}

// Reading and writing must settle after one round: the text written from the first values reads
// back as identical values, and writing those gives the same bytes again.
void tst_Json::roundTrip()
{
    QFETCH(QString, file);
    const QByteArray input = readFile(file);
    QVERIFY(!input.isEmpty());
    json::Value first = parsed(input.toStdString());
    std::string written = *json::write(first);
    json::Value second = parsed(written);
    QVERIFY(identical(first, second));
    QCOMPARE(*json::write(second), written);
}

// Builds texts that sit on the border of what may be copied unchanged. Starting from the writer's
// own layout, rows change one detail, one number of a repeated shape, or the space between
// elements, or make the array very long. No expected output is stored: keptText() gets it by
// reading the text into values and writing those.
void tst_Json::keptText_data()
{
    QTest::addColumn<std::string>("text");
    auto row = [](const char *name, std::string t) { QTest::newRow(name) << t; };
    // Arrays of containers in the writer's layout are kept as text; each row mixes elements
    // that may be kept with elements that must be read and written anew.
    const std::string layout = *json::write(parsed(R"({"track": [
        {"lat": 45.0, "lon": 9.25, "ele": 1000000000000000.0},
        {"lat": 0.0001, "lon": -0.0, "ele": 123456789012345.6},
        [1, "two", null, true, false, NaN, -Infinity, []],
        {"nested": [{"a": [{"b": {}}]}], "s": "caf\u00e9 \u20ac"}
    ], "notes": [{"num": 1}, {"num": 2.5}]})"));
    row("written layout", layout);
    row("written layout at top level", *json::write(parsed(R"([{"a": 1.5}, [2], {"b": [3.25]}])")));
    // Each of these differs from the writer's form in one place.
    auto variant = [&](const char *name, const char *from, const char *to) {
        // Replaces the first occurrence only, in a copy, so that the rest of the layout stays as
        // the writer made it.
        std::string t = layout;
        const std::size_t at = t.find(from);
        // A text that is not found stops the whole run. Otherwise the row would quietly test the
        // unchanged layout and pass whatever its name says.
        if (at == std::string::npos)
            qFatal("no %s in the layout", from);
        t.replace(at, std::strlen(from), to);
        QTest::newRow(name) << t;
    };
    variant("16 significant digits", "123456789012345.6", "1234567890123456.7");
    variant("trailing zero in the fraction", "9.25", "9.250");
    variant("below 0.0001", "0.0001", "0.00001");
    variant("exponent form", "45.0", "4.5e1");
    variant("integer negative zero", "\"num\": 1", "\"num\": -0");
    variant("zero with two zeros", "-0.0", "-0.00");
    variant("escape in a string", "caf\xC3\xA9", "caf\\u00e9");
    variant("escaped slash", "\"two\"", "\"t\\/o\"");
    // Gives the first point two members named lat. By the rule for repeats only the last value
    // survives, so copying the element's text would write a member too many.
    variant("repeated member", "\"lon\": 9.25,", "\"lat\": 9.25,");
    variant("space before a comma", "9.25,", "9.25 ,");
    variant("tab in the indentation", "\n      \"lat\": 45.0", "\n\t    \"lat\": 45.0");
    variant("two spaces after a colon", "\"lat\": 45.0", "\"lat\":  45.0");
    variant("carriage return", ",\n    {", ",\r\n    {");
    variant("space inside an empty array", "[]", "[ ]");
    variant("compact element", "{\n      \"nested\"", "{\"nested\"");
    std::string many = "[\n";
    for (int i = 0; i < 20; ++i)
        many += "  {\"compact\": " + std::to_string(i) + "},\n";
    row("many compact elements, then one in layout", many + "  {\n    \"a\": 1\n  }\n]");
    // Points of one shape, then one whose bytes differ in one number only: its form is that
    // number's own.
    auto shaped = [](const char *name, const std::string &number) {
        // Four points alike and a fifth that differs in its lat alone. By then the reader has met
        // the shape several times, so a shortcut for known shapes would be in use when the odd
        // number comes.
        std::string t = "[\n";
        for (int i = 0; i < 4; ++i)
            t += "  {\n    \"lat\": 45.5,\n    \"lon\": 9.25\n  },\n";
        QTest::newRow(name) << t + "  {\n    \"lat\": " + number + ",\n    \"lon\": 9.25\n  }\n]";
    };
    shaped("same shape, exponent form", "4.55e1");
    shaped("same shape, integer negative zero", "-0");
    shaped("same shape, trailing zero", "45.50");
    // Doubles near 45.5 lie about 7e-15 apart, so a difference of 1e-15 is lost in reading: the
    // digits must be written as 45.5.
    shaped("same shape, 17 digits", "45.500000000000001");
    shaped("same shape, integer", "45");
    // 16 or 17 digits, each placed against its double's bounds: kept as is only when they are
    // its shortest form, else the shorter or nearer decimal the writer writes for it.
    shaped("17 digits, the shortest form", "45.123456789012344");
    shaped("17 digits, another 17 nearer", "-45.123456789012346");
    // Doubles near 7.5 lie about 8.9e-16 apart. 7.500000000000002, with 16 digits, is nearer than
    // half of that to the double read here, so it names the same one and is the form written.
    shaped("17 digits, 16 inside the bounds", "7.5000000000000018");
    shaped("17 digits, the shorter below", "45.123456789012337");
    shaped("17 digits, the shorter above", "45.123456789012351");
    shaped("17 digits below 0.001", "0.00012345678901234567");
    // The nearest double is 100 itself, so the result is 100.0: the rounding runs through the
    // point and makes the whole part one digit longer.
    shaped("17 digits carried into the whole part", "99.999999999999999");
    shaped("16 digits, the shortest form", "45.12345678901234");
    shaped("16 digits, another 16 nearer", "1234567890123456.7");
    shaped("16 digits, the shorter below", "-9.999999999999998");
    // Points of one shape after one whose number is not in the writer's form, and points
    // whose only difference is their numbers, each with an escape the writer writes otherwise:
    // the shape's form is its layout and its strings', never its numbers'.
    std::string after = "[\n  {\n    \"lat\": 45.50,\n    \"lon\": 9.25\n  }";
    std::string escaped = "[";
    for (int i = 0; i < 4; ++i) {
        // Here the first element is the odd one, with its 45.50, and the four after it are in the
        // writer's form. In the other text, the escapes for A and the slash must be written as the
        // plain characters in each element.
        after += ",\n  {\n    \"lat\": 45.5,\n    \"lon\": 9.25\n  }";
        escaped += std::string(i > 0 ? "," : "") + "\n  {\n    \"lat\": 4" + std::to_string(i) +
                   ".5,\n    \"s\": \"\\u0041\\/\"\n  }";
    }
    row("same shape after a number not in the writer's form", after + "\n]");
    row("same shape, an escape in each", escaped + "\n]");
    // Elements each in the writer's layout, with other white space between two of them: the
    // text between is not what the writer puts there.
    auto between = [](const char *name, const char *gap) {
        // Four equal points with the gap under test between the second and the third. The writer
        // would put a comma, a line end and two spaces there, so the elements can be kept but not
        // the bytes between them.
        const std::string point = "{\n    \"lat\": 45.5,\n    \"lon\": 9.25\n  }";
        QTest::newRow(name) << "[\n  " + point + ",\n  " + point + gap + point + ",\n  " + point +
                                   "\n]";
    };
    between("one more space before an element", ",\n   ");
    between("a blank line between elements", ",\n\n  ");
    between("the comma on the next line", "\n  ,\n  ");
    between("a tab for a space before an element", ",\n\t ");
    between("a carriage return for a space", ",\r\n ");
    between("nothing between elements", ",");
    static const std::string wide = ",\n" + std::string(300, ' ');
    between("more white space between elements than a compact slot counts", wide.c_str());
    // Arrays longer than the reader's stack takes over whole, kept compactly: kept elements
    // among elements read as values (a number, a string, an escaped name), after notes that
    // leave values on the stack, and one standing above other elements on the stack.
    std::string points;
    // Makes 5000 elements in which a few of other kinds recur at uneven steps: 3 is a number, 5
    // the string "p5", 7 an object with the member esc, and most others are points. The tests are
    // tried in this order, so an index that fits two of them takes the first.
    for (int i = 0; i < 5000; ++i) {
        if (i > 0)
            points += ", ";
        if (i % 97 == 3)
            points += std::to_string(i);
        else if (i % 101 == 5)
            points += "\"p" + std::to_string(i) + "\"";
        else if (i % 89 == 7)
            points += "{\"esc\": " + std::to_string(i) + ".5}";
        else
            points += "{\"lat\": " + std::to_string(i) + ".5, \"lon\": [9.25]}";
    }
    // Rewrites the name esc with its first letter as an escape. This has to happen after writing,
    // as the writer would undo it. The element then differs from the writer's form and cannot
    // simply be kept.
    auto escapeNames = [](std::string t) {
        // The search goes on from the place just replaced. That ends, because the new text no
        // longer contains the name in its plain form.
        for (std::size_t at = t.find("\"esc\""); at != std::string::npos;
             at = t.find("\"esc\"", at))
            t.replace(at, 5, "\"\\u0065sc\"");
        return t;
    };
    row("long track mixing kept and read elements",
        escapeNames(*json::write(
            parsed(R"({"notes": [{"num": 1, "at": [1, [2, 3]]}], "track": [)" + points + "]}"))));
    // The second element holds values of its own when it is read, and kept elements stand before
    // and after it, so the reader must not mix up the elements of the inner array with those of
    // the outer one.
    row("kept elements after one read with elements of its own",
        escapeNames(
            *json::write(parsed(R"([{"a": [1]}, [{"esc": 1}, 2], {"b": [2]}, {"c": [3]}])"))));
    // Two long arrays in one document, the first with an element already waiting below it and the
    // second inside an object, so neither begins at the bottom of the reader's stack.
    row("long array above others on the stack",
        escapeNames(
            *json::write(parsed("[[1, [2]], [" + points + "], {\"t\": [" + points + "]}]"))));
}

// Keeping text never changes what is written, nor what is read.
void tst_Json::keptText()
{
    // The same text is read both ways and then compared in each form a caller can get: as values,
    // written with either line end, in one line, and element by element.
    QFETCH(std::string, text);
    const json::Value plain = parsed(text);
    const std::optional<json::Value> kept = json::parseKeepingText(text);
    QVERIFY(kept);
    QVERIFY(identical(plain, *kept));
    QCOMPARE(*json::write(*kept), *json::write(plain));
    QCOMPARE(*json::write(*kept, "\r\n"), *json::write(plain, "\r\n"));
    QCOMPARE(json::writeCompact(*kept), json::writeCompact(plain));
    // Every element of the arrays one level down, asked for one at a time.
    for (std::size_t m = 0; m < std::max(plain.size(), std::size_t{1}); ++m) {
        // The top level may be an object or an array, so the inner array is fetched by valueAt()
        // or by at(). Where that gives something that is no array, the two sides must still agree
        // on their empty answers.
        const json::Value keptArray = plain.isObject() ? kept->valueAt(m) : kept->at(m);
        const json::Value plainArray = plain.isObject() ? plain.valueAt(m) : plain.at(m);
        // The loop runs one step past the last element on purpose, to compare what both sides
        // answer there.
        for (std::size_t i = 0; i <= plainArray.size(); ++i) {
            QCOMPARE(keptArray.typeAt(i), plainArray.typeAt(i));
            QCOMPARE(keptArray.numberAt(i, "lat"), plainArray.numberAt(i, "lat"));
            QVERIFY(identical(keptArray.at(i), plainArray.at(i)));
        }
    }
}

// Kept elements must still be written correctly once they have left the place they were read in:
// beside elements of another text, at another depth, out of order or more than once.
void tst_Json::keptTextMovedAndMixed()
{
    const std::string a = *json::write(parsed(R"({"t": [{"x": 1.5}, {"x": 2.5}, {"x": 3.5}]})"));
    const std::string b = *json::write(parsed(R"({"t": [{"y": [true]}, {"y": [false]}]})"));
    const json::Value da = *json::parseKeepingText(a);
    const json::Value db = *json::parseKeepingText(b);
    // Elements of two texts in one array, and kept elements at another depth.
    json::Value mixed = json::Value::array();
    // Takes elements 1 and 2 of the first text, then both of the second. The result has four
    // elements from two texts, and index 2 is the first one of the second text.
    mixed.append(*da.find("t"), 1, 3);
    mixed.append(*db.find("t"), 0, 2);
    json::Value deeper = json::Value::array();
    deeper.push_back(mixed);
    deeper.append(*da.find("t"), 0, 1);
    QCOMPARE(
        json::writeCompact(deeper),
        std::string(R"([[{"x": 2.5}, {"x": 3.5}, {"y": [true]}, {"y": [false]}], {"x": 1.5}])"));
    // The compact text is read again into plain values, which gives a reference that shares
    // nothing with the kept texts.
    const json::Value expected = parsed(json::writeCompact(deeper));
    QCOMPARE(*json::write(deeper), *json::write(expected));
    QCOMPARE(json::writeCompact(mixed.at(2)), std::string(R"({"y": [true]})"));
    // Elements of one text side by side in an array that are not side by side in the text:
    // one left out, the order turned, the same element twice, and a splice of them.
    const json::Value &t = *da.find("t");
    // The ranges give elements 0, 2, 1, 2, 0, 1 and 1 of the same text, seven in all. Some
    // neighbours here are also neighbours in the text (1 and 2, 0 and 1) and may be copied as one
    // stretch; the others must not be, or the text between them would come along.
    json::Value apart = json::Value::array();
    apart.append(t, 0, 1);
    apart.append(t, 2, 3);
    apart.append(t, 1, 3);
    apart.append(t, 0, 2);
    apart.append(t, 1, 2);
    const json::Value spliced = json::Value::spliced({{t, 2, 3}, {t, 0, 3}, {t, 0, 1}});
    // The cast makes both pointers the same type: apart is not const and spliced is, and a braced
    // list of two types would not compile in this loop.
    for (const json::Value *array : {static_cast<const json::Value *>(&apart), &spliced}) {
        json::Value inside = json::Value::object();
        inside.set("t", *array);
        for (const json::Value &v : {*array, inside})
            QCOMPARE(*json::write(v), *json::write(parsed(json::writeCompact(v))));
    }
    QVERIFY(mixed.at(0).isObject());
    QCOMPARE(mixed.at(1).find("x")->asDouble(), 3.5);
}

// A kept track of several MB, spliced around points of another kind and written in pieces: the
// pieces make what writing the same values makes, and a sink that refuses a piece is handed no
// more and fails the write.
void tst_Json::largeKeptTrackThroughASink()
{
    // The latitudes are made by joining digits, so some end in a zero, such as 45.10. That is why
    // the document below is read from the written form and not from this text.
    std::string text = "{\"track\": [";
    for (int i = 0; i < 40000; ++i)
        text += (i > 0 ? ", " : "") + std::string(R"({"lat": 45.)") + std::to_string(i) +
                R"(, "lon": 9.5, "ele": )" + std::to_string(i % 700) + "}";
    text += R"(], "notes": [{"num": 1}]})";
    const json::Value values = parsed(text);
    const json::Value document = *json::parseKeepingText(*json::write(values));
    const auto pairs = std::make_shared<const std::vector<json::Value::Pair>>(
        std::vector<json::Value::Pair>{{1.5, 2.5}, {3.5, 4.5}});
    const json::Value gpx = json::Value::pairArray(pairs, "lat", "lon");
    json::Value result = document, expected = values;
    // The same splice is made in the kept document and in the plain one. It drops element 12000
    // and puts two pairs in its place, which leaves 12000 + 2 + 27999 = 40001 elements.
    for (json::Value *into : {&result, &expected}) {
        const json::Value &track = *into->find("track");
        // The spliced array is built from track before set() replaces that member. After the call
        // the reference must not be used again, since what it pointed to has been replaced.
        into->set("track",
                  json::Value::spliced({{track, 0, 12000}, {gpx, 0, 2}, {track, 12001, 40000}}));
    }
    std::string pieces;
    int handed = 0;
    QVERIFY(json::write(result, "\n", [&](std::string_view piece) {
        pieces.append(piece);
        ++handed;
        return true;
    }));
    // Makes sure the text really came in several pieces. With only one or two, the refusal tested
    // below would not show that the writer stops early.
    QVERIFY(handed > 2);
    QCOMPARE(pieces, *json::write(expected));
    int after = 0;
    // This sink accepts the first piece and refuses the second. A count of 2 afterwards shows that
    // no third piece was handed over, and write() must report failure although one piece was
    // taken.
    QVERIFY(!json::write(result, "\n", [&](std::string_view) { return ++after == 1; }));
    QCOMPARE(after, 2);
}

// Elements kept in other layouts, or with tokens that are not in the writer's form, are written
// exactly as reading them into values and writing those would: at their own depth and deeper,
// with either line end. Each row's track holds the shape that the row is named after.
void tst_Json::keptTextInAnyLayout_data()
{
    QTest::addColumn<std::string>("track");
    const std::string points = R"([{"lat":45.0,"lon":9.25,"ele":-0.5},{"lat":0.0001,"lon":-0.0}])";
    // The writer's lines with another line end and indentation.
    const std::string written = *json::write(parsed(points));
    // Lays the written lines out again. For each line it counts the leading spaces, two a level,
    // and puts that many units in their place: with a unit of four spaces, a line at 4 spaces ends
    // up at 8. The line end goes before every line but the first, so none follows the last one.
    auto relaid = [&](const std::string &newline, const std::string &unit) {
        std::string out;
        std::size_t at = 0;
        while (at < written.size()) {
            const std::size_t stop = std::min(written.find('\n', at), written.size());
            const std::size_t text = written.find_first_not_of(' ', at);
            if (at > 0)
                out += newline;
            for (std::size_t level = 0; level < (text - at) / 2; ++level)
                out += unit;
            out += written.substr(text, stop - text);
            at = stop + 1;
        }
        return out;
    };
    // Puts text after commas and opening brackets and replaces the colons, without regard to
    // strings. That works because the points it is given have none of these characters inside a
    // string.
    auto respaced = [](const std::string &t, const std::string &comma, const std::string &colon) {
        std::string out;
        for (char c : t) {
            out += c == ':' ? colon : std::string(1, c);
            if (c == ',' || c == '{' || c == '[')
                out += comma;
        }
        return out;
    };
    QTest::newRow("minified") << points;
    QTest::newRow("four-space indentation") << relaid("\n", "    ");
    QTest::newRow("tab indentation") << relaid("\n", "\t");
    QTest::newRow("CRLF line ends") << relaid("\r\n", "  ");
    std::string tight = relaid("\n", "    ");
    // Each round removes one space, the third character of the match, so the match is gone and the
    // loop ends when no colon has a space after it.
    for (std::size_t at; (at = tight.find("\": ")) != std::string::npos;)
        tight.erase(at + 2, 1);
    QTest::newRow("one item a line, no space after colons") << tight;
    QTest::newRow("line breaks but before closing brackets") << respaced(points, "\n  ", ": ");
    QTest::newRow("blanks around colons") << respaced(points, " ", " : ");
    // Next to trailing zeros and exponents, this row has the cases where reading changes more than
    // the form: -0 loses its sign, 1e-400 becomes 0.0 and -1E400 becomes -Infinity.
    QTest::newRow("numbers not in shortest form")
        << std::string(R"([{"lat":44.000010000000003,"lon":1.250,"ele":4.5e1,"n":-0},)"
                       R"({"big":123456789012345678901234567890,"tiny":1e-400,"huge":-1E400},)"
                       R"([1.0e0,0.00001,100.00,-0.00]])");
    // Long decimals whose shortest form is their digits rounded to fifteen, and ones where
    // that rounding carries, misses, or leaves no plain form.
    QTest::newRow("long decimals, rounded or formatted again") << std::string(
        R"([{"lat":-7.5000200000000002,"lon":9.9999999999999999,)"
        R"("a":0.099999999999999999,"b":2.50000000000000000,"c":0.30000000000000004},)"
        R"([123456789012345.67,99999999999999999.9,0.000123456789012345678,)"
        R"(0.0000123456789012345678,-0.000000000000000000,)"
        R"(1.00000000000000000000000000000000000000000000000000000000000000001]])");
    // Mixes escapes the writer uses too, such as the tab and the quote, with ones it writes as
    // plain characters, such as the slash and the accented letter.
    QTest::newRow("escapes in strings")
        << std::string(R"([{"s":"a\/b\u00e9\ud83d\ude00\u0001\t\"\\"},["\n",""]])");
    QTest::newRow("words") << std::string(R"([[true,false,null,NaN,Infinity,-Infinity,[],{}]])");
    // Forty names and a comma at the end, left open for the two rows that follow. They close it
    // with a name that repeats k0 or with a new one, so a search for repeats must find the first
    // and must not claim the second.
    std::string many = "{";
    for (int i = 0; i < 40; ++i)
        many += "\"k" + std::to_string(i) + "\":" + std::to_string(i) + ",";
    QTest::newRow("repeated name past many names") << "[" + many + "\"k0\":\"last\"}]";
    QTest::newRow("many names, none repeated") << "[" + many + "\"k40\":0}]";
    // The first name is an a written as an escape, so it repeats the last name although their
    // bytes differ. The element must be written with two members, a with the value 3 and then bb.
    QTest::newRow("name repeated behind an escape")
        << std::string(R"([{"\u0061":1,"\u0062\u0062":2,"a":3}])");
    // Index 300 is right behind the 300 opening brackets, so the object with the repeated name
    // sits in the innermost array and every array around it is affected.
    QTest::newRow("repeat deep in a chain")
        << "[" + nested(300, '[', ']').insert(300, R"({"a":[1.5],"a":[2.5]})") + "]";
    // The first element repeats the name z and so cannot be kept as it stands, while arrays and
    // objects inside it can. One of those holds 1.50 and a string with an escape, to be written at
    // their own depth.
    QTest::newRow("kept elements inside one that is not")
        << std::string(R"([{"x":[[1.50,{"p":"q\n"}],[2],{"y":[3]}],"z":0,"z":1},[4],{"w":[5]}])");
    QTest::newRow("deep element in another layout") << nested(901, '[', ']');
    QTest::newRow("deeper than the depth that is copied whole")
        << *json::write(parsed("[" + nested(300, '[', ']').insert(300, R"({"a": [1.5]})") + "]"));
}

// Puts the row's track into a document, reads it both ways and compares what is written. After
// that the track is wrapped in more arrays, so that its kept text has to be written with an
// indentation it was not read with.
void tst_Json::keptTextInAnyLayout()
{
    QFETCH(std::string, track);
    const std::string text = "{\"track\": " + track + ", \"notes\": []}";
    const json::Value plain = parsed(text);
    const std::optional<json::Value> kept = json::parseKeepingText(text);
    QVERIFY(kept);
    QVERIFY(identical(plain, *kept));
    // The optionals are compared without taking their values out, so a write that fails on one
    // side only is reported as a difference.
    for (const char *newline : {"\n", "\r\n"})
        QCOMPARE(json::write(*kept, newline), json::write(plain, newline));
    QCOMPARE(json::writeCompact(*kept), json::writeCompact(plain));
    // The same elements deeper than they were read at: one level, and down to the depth of
    // the last that the depth bits can tell.
    for (int levels : {1, 254}) {
        // The track is copied out of the document, so both values of levels start from the same
        // depth. The kept and the plain copy are then wrapped in step.
        json::Value deeper = *kept->find("track");
        json::Value deeperPlain = *plain.find("track");
        for (int i = 0; i < levels; ++i) {
            json::Value outer = json::Value::array(), outerPlain = json::Value::array();
            outer.push_back(std::move(deeper));
            outerPlain.push_back(std::move(deeperPlain));
            // The old array was moved into outer, and outer now takes its name. Moving in both
            // places avoids a copy of the chain at each of the 254 levels.
            deeper = std::move(outer);
            deeperPlain = std::move(outerPlain);
        }
        QCOMPARE(json::write(deeper), json::write(deeperPlain));
    }
}

// The columns hold the answers of a value to one fixed set of questions, all about the name "a"
// and index 1. Answers that are values are given as their compact text, where "null" stands for a
// missing element.
void tst_Json::accessorsOnEveryKind_data()
{
    QTest::addColumn<std::string>("text");
    QTest::addColumn<bool>("kept");         // read keeping the text, then element 0 taken when
    QTest::addColumn<bool>("element");      // asked for
    QTest::addColumn<std::string>("findA"); // find("a") in one line, "none" for no member
    QTest::addColumn<std::string>("at1");
    QTest::addColumn<std::string>("keyAt1");
    QTest::addColumn<std::string>("valueAt1");
    QTest::addColumn<int>("size");
    QTest::addColumn<bool>("asBool");

    auto row = [](const char *name, std::string text, bool kept, bool element, const char *a,
                  const char *at1, const char *key1, const char *value1, int size, bool b) {
        QTest::newRow(name) << text << kept << element << std::string(a) << std::string(at1)
                            << std::string(key1) << std::string(value1) << size << b;
    };
    // Members can be reached by place with keyAt() and valueAt(), but at() is for arrays only, so
    // it answers null here although the object has a second member.
    row("object", R"({"x": 0, "a": [2]})", false, false, "[2]", "null", "a", "[2]", 2, false);
    row("past the last member", R"({"a": 1})", false, false, "1", "null", "", "null", 1, false);
    row("empty object", "{}", false, false, "none", "null", "", "null", 0, false);
    row("find on an array", R"([1, {"a": 3}])", false, false, "none", R"({"a": 3})", "", "null", 2,
        false);
    row("at past the end", "[1]", false, false, "none", "null", "", "null", 1, false);
    row("empty array", "[]", false, false, "none", "null", "", "null", 0, false);
    row("string", R"("a")", false, false, "none", "null", "", "null", 0, false);
    // No kind is converted into another: a 1 is not true, and only the row with the word true
    // expects asBool() to say so.
    row("integer is no boolean", "1", false, false, "none", "null", "", "null", 0, false);
    row("big integer", "123456789012345678901234567890", false, false, "none", "null", "", "null",
        0, false);
    row("double", "2.5", false, false, "none", "null", "", "null", 0, false);
    row("null", "null", false, false, "none", "null", "", "null", 0, false);
    row("true", "true", false, false, "none", "null", "", "null", 0, true);
    const std::string layout = *json::write(parsed(R"([{"x": 0, "a": [2]}, [2, 3]])"));
    row("kept elements, past the end", layout, true, false, "none", "[2, 3]", "", "null", 2, false);
    // Element 0 is taken out of the kept array first and must answer like the object in the first
    // row, which was read into values.
    row("object read from kept text", layout, true, true, "[2]", "null", "a", "[2]", 2, false);
}

// Asked of the wrong kind or past the end, each accessor gives its empty answer.
void tst_Json::accessorsOnEveryKind()
{
    QFETCH(std::string, text);
    QFETCH(bool, kept);
    QFETCH(bool, element);
    QFETCH(std::string, findA);
    QFETCH(std::string, at1);
    QFETCH(std::string, keyAt1);
    QFETCH(std::string, valueAt1);
    QFETCH(int, size);
    QFETCH(bool, asBool);
    json::Value v = kept ? *json::parseKeepingText(text) : parsed(text);
    if (element)
        v = v.at(0);
    // find() gives a pointer to the member or a null pointer, the only accessor here whose empty
    // answer is not a value.
    const json::Value *a = v.find("a");
    QCOMPARE(a ? json::writeCompact(*a) : std::string("none"), findA);
    QCOMPARE(json::writeCompact(v.at(1)), at1);
    QCOMPARE(std::string(v.keyAt(1)), keyAt1);
    QCOMPARE(json::writeCompact(v.valueAt(1)), valueAt1);
    QCOMPARE(v.size(), static_cast<std::size_t>(size));
    QCOMPARE(v.asBool(), asBool);
    // The one string among the rows is not empty, so an empty answer can be taken as the sign of
    // another kind.
    QCOMPARE(v.asString().empty(), !v.isString());
}

// The texts are in the compact form that writeCompact() gives, so the test can compare them
// directly with what it writes.
void tst_Json::changesOnOtherKinds_data()
{
    QTest::addColumn<std::string>("text");
    QTest::addColumn<int>("change");
    QTest::addColumn<std::string>("after");

    auto row = [](const char *name, const char *text, int change, const char *after) {
        QTest::newRow(name) << std::string(text) << change << std::string(after);
    };
    row("push_back on an array", "[0]", PushBack, "[0, 7]");
    row("push_back on an object", R"({"a": 1})", PushBack, R"({"a": 1})");
    row("push_back on null", "null", PushBack, "null");
    row("reserve on a string", R"("s")", Reserve, R"("s")");
    // The test appends elements 1 to 5 of [1, 2]. The range is cut at the other array's two
    // elements, so only the 2 arrives.
    row("append cut at the end of the other array", "[0]", Append, "[0, 2]");
    row("append to an object", R"({"a": 1})", Append, R"({"a": 1})");
    row("append from an object", "[0]", AppendObject, "[0]");
    row("set on an object", R"({"a": 1})", Set, R"({"a": 1, "k": 7})");
    row("set on an array", "[1]", Set, "[1]");
    row("set on a number", "5", Set, "5");
    row("setValueAt in range", R"({"a": 1, "b": 2})", SetValueAt, R"({"a": 1, "b": 7})");
    // The test sets the value at index 1, and this object has only index 0. The call must not add
    // a member to make room.
    row("setValueAt past the last member", R"({"a": 1})", SetValueAt, R"({"a": 1})");
    row("setValueAt on an array", "[1, 2]", SetValueAt, "[1, 2]");
}

// A change asked of the wrong kind or past the end changes nothing, and harms nothing.
void tst_Json::changesOnOtherKinds()
{
    QFETCH(std::string, text);
    QFETCH(int, change);
    QFETCH(std::string, after);
    json::Value v = parsed(text);
    // Taken before the change and compared with the row's text at the end: a change that is
    // carried out must not show in the copy either.
    const json::Value copy = v;
    switch (change) {
    case PushBack:
        v.push_back(json::Value(7));
        break;
    case Reserve:
        v.reserve(100);
        break;
    case Append:
        v.append(parsed("[1, 2]"), 1, 5);
        break;
    case AppendObject:
        v.append(parsed(R"({"a": 1})"), 0, 1);
        break;
    case Set:
        v.set("k", json::Value(7));
        break;
    case SetValueAt:
        v.setValueAt(1, json::Value(7));
        break;
    }
    QCOMPARE(json::writeCompact(v), after);
    QCOMPARE(json::writeCompact(copy), text);
}

void tst_Json::asDouble_data()
{
    QTest::addColumn<std::string>("text");
    QTest::addColumn<bool>("number"); // else NaN

    auto row = [](const char *name, std::string text, bool number) {
        QTest::newRow(name) << text << number;
    };
    row("small integer", "5", true);
    row("negative integer", "-42", true);
    // 9007199254740993 lies halfway between two doubles, ...992 and ...994. The tie goes to the
    // one whose last bit is even, which is ...992.
    row("2^53 + 1 rounds to even", "9007199254740993", true);
    row("int64 max", "9223372036854775807", true);
    row("int64 min", "-9223372036854775808", true);
    row("big integer", "123456789012345678901234567890", true);
    row("negative big integer", "-98765432109876543210987654321", true);
    // A 1 and 400 zeros is more than a double can hold, so the conversion gives Infinity; the
    // column still says it is a number, since only other kinds give NaN.
    row("big integer beyond the double range", "1" + std::string(400, '0'), true);
    row("double", "2.5", true);
    row("boolean", "true", false);
    row("null", "null", false);
    row("string of digits", R"("5")", false);
    row("array", "[5]", false);
}

// An integer converts by its value, to the double nearest to it.
void tst_Json::asDouble()
{
    QFETCH(std::string, text);
    QFETCH(bool, number);
    const double d = parsed(text).asDouble();
    if (!number) {
        QVERIFY(std::isnan(d));
        return;
    }
    // strtod() reads the same digits and serves as the reference. For the integers in the table
    // the digits are exact, so there is one nearest double to agree on.
    const double nearest = std::strtod(text.c_str(), nullptr);
    // The bits are compared because QCOMPARE on doubles allows a small difference, which would let
    // a result pass that is off by one step.
    QCOMPARE(std::bit_cast<quint64>(d), std::bit_cast<quint64>(nearest));
}

// Most rows mix integers with floating numbers at points where turning both into doubles, or
// cutting a fraction off, would give a wrong answer.
void tst_Json::compareNumbers_data()
{
    QTest::addColumn<std::string>("a");
    QTest::addColumn<std::string>("b");
    QTest::addColumn<int>("expected"); // -1, 0, 1, or 2 for unordered

    auto row = [](const char *name, const char *a, const char *b, int e) {
        QTest::newRow(name) << std::string(a) << std::string(b) << e;
    };
    row("integer equals its floating twin", "5", "5.0", 0);
    row("integers by value", "-3", "2", -1);
    row("integer below a fraction", "3", "3.5", -1);
    // Cutting -3.5 down to -3 would make these equal. The fraction counts, and below zero it makes
    // the number smaller.
    row("negative integer above a lower fraction", "-3", "-3.5", 1);
    // As doubles both sides would be 9007199254740992 and look equal, so the integer must be
    // compared without being rounded.
    row("no rounding at 2^53 + 1", "9007199254740993", "9007199254740992.0", 1);
    // The nearest double to the 64-bit maximum is 2^63, the very number on the right. Only an
    // exact comparison sees that the integer is smaller by one.
    row("int64 max below 2^63 as double", "9223372036854775807", "9223372036854775808.0", -1);
    row("big integer equals 2^63 as double", "9223372036854775808", "9223372036854775808.0", 0);
    // The double nearest to 1e30 is a little larger than 10^30, so the exact integer comes out
    // below it although both look like the same number.
    row("big integer against 1e30", "1000000000000000000000000000000", "1e30", -1);
    row("big integers by value", "-123456789012345678901", "-123456789012345678900", -1);
    row("big and small integer", "123456789012345678901", "7", 1);
    row("negative big against small double", "-99999999999999999999", "-1.5", -1);
    row("big integer below Infinity", "123456789012345678901234567890", "Infinity", -1);
    row("anything above -Infinity", "-123456789012345678901234567890", "-Infinity", 1);
    row("NaN is unordered", "NaN", "1", 2);
    row("NaN against NaN", "NaN", "NaN", 2);
    row("booleans are not numbers", "true", "1", 2);
    row("strings are not numbers", "\"1\"", "1", 2);
    row("negative zero equals zero", "-0.0", "0", 0);
}

void tst_Json::compareNumbers()
{
    QFETCH(std::string, a);
    QFETCH(std::string, b);
    QFETCH(int, expected);
    // Maps the order to -1, 0 and 1, so that the comparison with the sides swapped can be expected
    // to give the negated number. Unordered leaves the switch and becomes 2, which stays as it is
    // when swapped.
    auto code = [](json::Order o) {
        switch (o) {
        case json::Order::Less:
            return -1;
        case json::Order::Equal:
            return 0;
        case json::Order::Greater:
            return 1;
        case json::Order::Unordered:
            break;
        }
        return 2;
    };
    QCOMPARE(code(json::compareNumbers(parsed(a), parsed(b))), expected);
    // The reverse comparison agrees.
    QCOMPARE(code(json::compareNumbers(parsed(b), parsed(a))), expected == 2 ? 2 : -expected);
}

// The rows cross the border between integers that fit 64 bits and larger ones in both directions,
// and make a carry or a borrow run through long chains of digits.
void tst_Json::addInteger_data()
{
    QTest::addColumn<std::string>("integer");
    QTest::addColumn<qint64>("delta");
    QTest::addColumn<std::string>("sum");

    auto row = [](const char *name, const char *i, qint64 d, const char *s) {
        QTest::newRow(name) << std::string(i) << d << std::string(s);
    };
    row("small", "12", -5, "7");
    row("30 digits plus a shift", "123456789012345678901234567890", 5,
        "123456789012345678901234567895");
    row("30 digits minus a shift with borrow", "100000000000000000000000000000", -1,
        "99999999999999999999999999999");
    row("int64 max plus one", "9223372036854775807", 1, "9223372036854775808");
    row("int64 min minus one", "-9223372036854775808", -1, "-9223372036854775809");
    // The sum fits 64 bits again. The test also compares it with the same number read from text,
    // so it must count as equal to it whichever way it was held before.
    row("big back into int64", "9223372036854775808", -1, "9223372036854775807");
    // -9223372036854775809 plus 9223372036854775807 is -2: a delta near its own limit brings a
    // long number down to a single digit.
    row("negative big crosses towards zero", "-9223372036854775809", 9223372036854775807LL, "-2");
    row("carry through nines", "99999999999999999999", 1, "100000000000000000000");
}

void tst_Json::addInteger()
{
    QFETCH(std::string, integer);
    QFETCH(qint64, delta);
    QFETCH(std::string, sum);
    std::optional<json::Value> result = json::addInteger(parsed(integer), delta);
    QVERIFY(result);
    QVERIFY(result->isInteger());
    QCOMPARE(json::writeCompact(*result), sum);
    QVERIFY(json::compareNumbers(*result, parsed(sum)) == json::Order::Equal);
    // Only integers can be added to. 1.0 is refused although its value is whole, because its kind
    // is floating, and so is a boolean.
    QVERIFY(!json::addInteger(json::Value(1.0), 1));
    QVERIFY(!json::addInteger(json::Value(true), 1));
}

// Takes more than a JSON integer allows, namely a plus sign and leading zeros, and drops both. A
// fraction, an exponent, spaces and other marks between digits are refused, not cut off.
void tst_Json::integerFromDecimal_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("value"); // empty: refused

    QTest::newRow("plus sign") << "+2"
                               << "2";
    QTest::newRow("leading zeros") << "-0007"
                                   << "-7";
    QTest::newRow("negative zero") << "-0"
                                   << "0";
    QTest::newRow("twenty digits") << "12345678901234567890"
                                   << "12345678901234567890";
    QTest::newRow("fraction") << "2.0"
                              << "";
    QTest::newRow("exponent") << "1e3"
                              << "";
    QTest::newRow("sign alone") << "-"
                                << "";
    QTest::newRow("inner space") << "1 2"
                                 << "";
    QTest::newRow("digit-group underscore") << "1_000"
                                            << "";
    // The text reaches the function as UTF-8. This and the next row hold characters that Unicode
    // counts as the digit three, but only ASCII digits are accepted.
    QTest::newRow("non-ASCII digit") << QString::fromUtf8("\u0663") << "";
    QTest::newRow("full-width digit") << QString::fromUtf8("\uFF13") << "";
}

void tst_Json::integerFromDecimal()
{
    QFETCH(QString, text);
    QFETCH(QString, value);
    std::optional<json::Value> v = json::Value::integerFromDecimal(text.toStdString());
    QCOMPARE(v.has_value(), !value.isEmpty());
    if (v)
        QCOMPARE(QString::fromStdString(json::writeCompact(*v)), value);
}

// Elements in which a quick search for a name in the text could go wrong: names inside nested
// values or strings, odd white space, and names that repeat or are spelt with an escape.
void tst_Json::numberAt_data()
{
    QTest::addColumn<QByteArray>("element"); // a track's element, kept as its text when it can be
    QTest::newRow("plain point") << QByteArray(R"({"lat": 45.5, "lon": 9.25})");
    QTest::newRow("point with a height") << QByteArray(R"({"ele": 1.0, "lon": -9, "lat": 45})");
    // The names also occur in the nested object and as strings in the array. Only the members of
    // the element itself count, so lat is 3 and not 1.
    QTest::newRow("names inside values are not members")
        << QByteArray(R"({"x": {"lat": 1, "lon": 2}, "y": ["lat", "lon"], "lat": 3, "lon": 4})");
    // The string holds escaped quotes around a false lat and ends in an escaped backslash, so the
    // quote after that backslash does close it. The real lat is 75.
    QTest::newRow("strings with quotes and escapes before")
        << QByteArray(R"({"t": "a \"lat\": 9, \\", "lat": 7.5e1, "lon": 1E-2})");
    QTest::newRow("tabs and line breaks")
        << QByteArray("{\n\t\"lat\"\t:\r\n 45.1 ,\n\t\"lon\" : 9.2\n}");
    QTest::newRow("a big integer")
        << QByteArray(R"({"lat": 123456789012345678901234567890, "lon": 0})");
    QTest::newRow("negative zero and bare words")
        << QByteArray(R"({"lat": -0, "lon": NaN, "x": Infinity})");
    QTest::newRow("not numbers") << QByteArray(R"({"lat": "45", "lon": true})");
    QTest::newRow("lat missing") << QByteArray(R"({"lon": 9, "latitude": 45})");
    QTest::newRow("an array, not an object") << QByteArray(R"([45, 9])");
    QTest::newRow("empty object") << QByteArray("{}");
    // Asking for lat must give 2, the last value, just as reading the element does.
    QTest::newRow("repeated name, read into values") << QByteArray(R"({"lat": 1, "lat": 2})");
    QTest::newRow("escaped name, read into values") << QByteArray(R"({"l\u0061t": 1, "lon": 2})");
}

// A member's number read from an element's text gives what reading the element gives.
void tst_Json::numberAt()
{
    QFETCH(QByteArray, element);
    // The same element twice, so that one can be read into values while the other stays unread.
    const std::string text =
        "[\n  " + element.toStdString() + ",\n  " + element.toStdString() + "\n]";
    const std::optional<json::Value> kept = json::parseKeepingText(text);
    QVERIFY(kept);
    for (const char *key : {"lat", "lon", "ele", "x", "y", "t", "none"}) {
        // Element 1 is looked into before it is read into values; element 0 is never read.
        const std::optional<double> fast = kept->numberAt(1, key);
        const json::Value read = kept->at(1);
        const json::Value *member = read.find(key);
        // The expected answer comes from reading the element: a number if the member is there and
        // is one, else nothing. A big integer counts as a number here and is rounded to a double.
        const std::optional<double> expected =
            member && member->isNumber() ? std::optional<double>(member->asDouble()) : std::nullopt;
        QCOMPARE(fast.has_value(), expected.has_value());
        if (expected && !std::isnan(*expected))
            QCOMPARE(*fast, *expected);
        // NaN is not equal to itself, so it is checked by its kind and kept out of the comparison
        // above.
        if (expected && std::isnan(*expected))
            QVERIFY(std::isnan(*fast));
        QCOMPARE(kept->numberAt(0, key).has_value(), expected.has_value());
    }
    QVERIFY(!kept->numberAt(2, "lat"));
}

void tst_Json::typeAt_data()
{
    QTest::addColumn<std::string>("text"); // an array, read keeping its text
    QTest::newRow("objects and arrays kept in the writer's layout")
        << *json::write(parsed(R"([{"a": [1]}, [{"b": 2}], {}, []])"));
    QTest::newRow("minified, kept as tokens") << std::string(R"([{"a":[1]},[{"b":2}],[],{}])");
    QTest::newRow("white space before each element")
        << std::string("[ \n\t{\"a\": 1} ,\r\n  [1, 2]\n]");
    // The string holds an opening brace, and the last number is too long for 64 bits. The type
    // must come from the element's own first character, not from what is inside it.
    QTest::newRow("scalars beside kept elements")
        << std::string(R"([1, "{", null, true, {"a": 1}, 2.5, [3], 12345678901234567890123])");
    QTest::newRow("elements read into values: a repeated name, a lone surrogate")
        << std::string(R"([{"a": 1, "a": 2}, ["\ud800"], {"b": 1}])");
}

// An element's type told without reading it is the type of the element read, whether it is
// kept as text, a value, a pair or a piece of a spliced array.
void tst_Json::typeAt()
{
    QFETCH(std::string, text);
    // The text is read twice on purpose. Elements are taken out of the second array, so the first
    // is asked for their types without having had any of them read by this test.
    const json::Value array = *json::parseKeepingText(text);
    const json::Value read = *json::parseKeepingText(text);
    for (std::size_t i = 0; i < array.size(); ++i)
        QCOMPARE(array.typeAt(i), read.at(i).type());
    QCOMPARE(array.typeAt(array.size()), json::Value::Type::Null);
    QCOMPARE(json::Value(1).typeAt(0), json::Value::Type::Null);
    QCOMPARE(parsed(R"({"a": [1]})").typeAt(0), json::Value::Type::Null);

    const auto pairs = std::make_shared<const std::vector<json::Value::Pair>>(
        std::vector<json::Value::Pair>{{1.5, 2.5}});
    // Element 0 is moved to the end and a pair stands between the pieces. With four elements the
    // order is 1, 2, 3, the pair, 0.
    const json::Value spliced =
        json::Value::spliced({{array, 1, array.size()},
                              {json::Value::pairArray(pairs, "lat", "lon"), 0, 1},
                              {array, 0, 1}});
    for (std::size_t i = 0; i < spliced.size(); ++i)
        QCOMPARE(spliced.typeAt(i), spliced.at(i).type());
    // The first piece has one element fewer than the array, so the pair is at index size - 1, and
    // a pair is told as an object.
    QCOMPARE(spliced.typeAt(array.size() - 1), json::Value::Type::Object);
}

// The doubles are ones whose written form is easily lost: whole numbers, a signed zero, exponents
// at both ends, 17 digits, and values that are not finite.
void tst_Json::pairArray_data()
{
    QTest::addColumn<double>("first");
    QTest::addColumn<double>("second");
    QTest::newRow("integral double keeps its .0") << 45.0 << -7.0;
    QTest::newRow("negative zero keeps its sign") << -0.0 << 0.0;
    QTest::newRow("small number in exponent form") << 1e-7 << -2.5e-5;
    QTest::newRow("17 significant digits") << 45.123456789012345 << 0.1 + 0.2;
    QTest::newRow("large number in exponent form") << 1e21 << -1.7976931348623157e308;
    QTest::newRow("not a number and infinity")
        << std::numeric_limits<double>::quiet_NaN() << -std::numeric_limits<double>::infinity();
}

// A pair array is what the same points made into objects of two doubles are: element by
// element, through the writers, and spliced into a kept track or beside another pair array.
void tst_Json::pairArray()
{
    QFETCH(double, first);
    QFETCH(double, second);
    // The row's two numbers appear in both orders, so each is once the first and once the second
    // of a pair. The third pair is plain and the same in every row.
    const auto pairs = std::make_shared<const std::vector<json::Value::Pair>>(
        std::vector<json::Value::Pair>{{first, second}, {second, first}, {1.5, -2.25}});
    const json::Value compact = json::Value::pairArray(pairs, "lat", "lon");
    // The reference: the same points built as objects, with lat set before lon so that the members
    // have the order of the names given to pairArray().
    json::Value objects = json::Value::array();
    for (const json::Value::Pair &p : *pairs) {
        json::Value point = json::Value::object();
        point.set("lat", p[0]);
        point.set("lon", p[1]);
        objects.push_back(point);
    }
    QCOMPARE(compact.size(), objects.size());
    QVERIFY(compact.isArray());
    QVERIFY(compact.at(0).isObject());
    QVERIFY(identical(compact, objects));
    QCOMPARE(json::writeCompact(compact), json::writeCompact(objects));
    QCOMPARE(*json::write(compact), *json::write(objects));
    QCOMPARE(*json::write(compact, "\r\n"), *json::write(objects, "\r\n"));
    for (std::size_t i = 0; i < pairs->size(); ++i) {
        QVERIFY(identical(compact.at(i), objects.at(i)));
        QCOMPARE(compact.at(i).keyAt(0), std::string_view("lat"));
        // Compared as bits, so a lost sign of zero shows and a NaN equals itself.
        QCOMPARE(std::bit_cast<std::uint64_t>(*compact.numberAt(i, "lon")),
                 std::bit_cast<std::uint64_t>((*pairs)[i][1]));
        QVERIFY(!compact.numberAt(i, "ele"));
    }
    QVERIFY(!compact.find("lat"));
    // There are three pairs, so index 3 is the first one past the end.
    QVERIFY(compact.at(3).isNull());
    // The same pairs in a list of another type of two doubles, as a GPX track holds them.
    struct Point {
        double lat, lon;
    };
    auto points = std::make_shared<std::vector<Point>>();
    for (const json::Value::Pair &p : *pairs)
        points->push_back({p[0], p[1]});
    // The list is given with a pointer to its first double and a count, and is read as pairs of
    // doubles in a row. That needs lat and lon to be side by side in Point with nothing after
    // them, at least one point for front(), and a vector that does not grow once the pointer is
    // taken.
    const json::Value fromPoints =
        json::Value::pairArray(points, &points->front().lat, points->size(), "lat", "lon");
    QCOMPARE(*json::write(fromPoints), *json::write(objects));
    QVERIFY(identical(fromPoints, objects));

    // Spliced as a deviation splices: a kept track, the pairs, the track again, and pairs of
    // another list, which become objects.
    const json::Value track = *json::parseKeepingText(*json::write(
        parsed(R"({"track": [{"lat": 1.5, "lon": 2.5}, {"lat": 3.5, "lon": 4.5, "ele": 7}]})")));
    const auto others = std::make_shared<const std::vector<json::Value::Pair>>(
        std::vector<json::Value::Pair>{{first, 9.75}});
    json::Value spliced = json::Value::array(), expected = json::Value::array();
    // Both arrays are filled by the same steps, and only the middle one differs: one takes pairs 1
    // and 2, the other the objects made from them. Each then has four elements, with the kept
    // points at both ends.
    for (json::Value *into : {&spliced, &expected}) {
        into->append(*track.find("track"), 0, 1);
        into->append(into == &spliced ? compact : objects, 1, 3);
        into->append(*track.find("track"), 1, 2);
    }
    spliced.append(json::Value::pairArray(others, "lat", "lon"), 0, 1);
    json::Value other = json::Value::object();
    other.set("lat", first);
    other.set("lon", 9.75);
    expected.push_back(other);
    QCOMPARE(*json::write(spliced), *json::write(expected));
    QCOMPARE(json::writeCompact(spliced), json::writeCompact(expected));
    QVERIFY(identical(spliced, expected));
    // The pair from the second list is the fifth element, after four others, so its index is 4.
    QCOMPARE(*spliced.numberAt(4, "lon"), 9.75);

    // A copy changed on its own leaves the pairs and the original as they were.
    json::Value changed = compact;
    // A boolean fits no pair, so the copy has to hold something other than two doubles from here
    // on, while the original goes on with its three pairs.
    changed.push_back(json::Value(true));
    QCOMPARE(compact.size(), pairs->size());
    // The expected text is the original's with ", true" put in just before the closing bracket,
    // its last character.
    QCOMPARE(json::writeCompact(changed),
             json::writeCompact(compact).insert(json::writeCompact(compact).size() - 1, ", true"));
}

// Makes a main() that runs the slots with a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(tst_Json)
#include "tst_json.moc"
