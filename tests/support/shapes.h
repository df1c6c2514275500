// Generated inputs shared by the benchmark and the tests: roadbooks in the layouts other
// editors write, GPX files in the forms exporters write, and small hostile files whose shape
// once cost quadratic time or memory. Everything is deterministic, made from the index alone.
//
// A roadbook has a track of lat/lon/ele points and a note every kNotesEvery points; a GPX file
// of the exporter shape carries ele, time and a track-point extension with heart rate and
// cadence on every point, as fitness watches write them.
#pragma once

#include "json/json.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace shapes {

constexpr int kNotesEvery = 500;
// Points of a roadbook of about 10 MB in the result layout: the yardstick of time per MB that
// the hostile shapes, of at most 10 MB, are held to.
constexpr int kPlainPoints = 126000;

// How a JSON text is laid out: the unit of indentation, the line end and the text after a
// member name's colon. An empty line end gives the minified form.
struct Layout {
    const char *name;
    std::string_view indent;
    std::string_view eol;
    std::string_view colon;
    bool fullDigits; // coordinates with 17 significant digits instead of the shortest form
};

inline constexpr Layout kResultLayout{"indent 2 (the result layout)", "  ", "\n", ": ", false};
inline constexpr Layout kMinified{"minified", "", "", ":", false};

inline const std::vector<Layout> &roadbookLayouts()
{
    static const std::vector<Layout> layouts = {
        kResultLayout,
        kMinified,
        {"indent 4", "    ", "\n", ": ", false},
        {"tab indentation", "\t", "\n", ": ", false},
        {"indent 2, 17-digit coordinates", "  ", "\n", ": ", true},
        {"indent 2, CRLF line ends", "  ", "\r\n", ": ", false},
    };
    return layouts;
}

// Writes JSON in a given layout, one token at a time.
class Writer
{
public:
    explicit Writer(const Layout &layout, std::size_t reserve = 0) : layout_(layout)
    {
        out.reserve(reserve);
    }

    void open(char bracket)
    {
        item();
        out += bracket;
        first_.push_back(true);
    }
    void close(char bracket)
    {
        const bool empty = first_.back();
        first_.pop_back();
        if (!empty)
            newLine();
        out += bracket;
    }
    void key(std::string_view name)
    {
        item();
        out += '"';
        out += name;
        out += '"';
        out += layout_.colon;
        afterKey_ = true;
    }
    // A value written as given: a number, or a string with its quotes.
    void raw(std::string_view text)
    {
        item();
        out += text;
    }
    // A measurement at the resolution GPS files carry (scale 1e6 for degrees, 10 for
    // metres), in the writer's shortest form, or with 17 significant digits.
    void number(double d, double scale = 1e6)
    {
        item();
        if (layout_.fullDigits) {
            char buf[32];
            out.append(buf,
                       std::to_chars(buf, buf + sizeof buf, d, std::chars_format::general, 17).ptr);
        } else {
            json::appendDouble(out, std::round(d * scale) / scale);
        }
    }
    void member(std::string_view name, std::string_view text)
    {
        key(name);
        raw(text);
    }

    std::string out;

private:
    void newLine()
    {
        out += layout_.eol;
        for (std::size_t i = 0; i < first_.size(); ++i)
            out += layout_.indent;
    }
    void item()
    {
        if (afterKey_) {
            afterKey_ = false;
            return;
        }
        if (first_.empty())
            return;
        if (!first_.back())
            out += ',';
        first_.back() = false;
        newLine();
    }

    const Layout &layout_;
    std::vector<bool> first_;
    bool afterKey_ = false;
};

inline int noteCount(int points)
{
    return (points + kNotesEvery - 1) / kNotesEvery;
}

// The notes a benchmark deviation replaces: from a third of the way along, ten notes on.
struct NoteSpan {
    int start;
    int final;
};
inline NoteSpan deviationSpan(int points)
{
    const int notes = noteCount(points);
    const int k = notes / 3;
    return {k + 1, std::min(k + 11, notes)};
}

// A roadbook of n points with a note every kNotesEvery points.
inline std::string roadbook(int n, const Layout &layout = kResultLayout)
{
    Writer w(layout, static_cast<std::size_t>(n) * 110 + 1024);
    w.open('{');
    w.member("nome", "\"Rally di prova\"");
    w.member("versione", "3");
    w.key("track");
    w.open('[');
    for (int i = 0; i < n; ++i) {
        w.open('{');
        w.key("lat");
        w.number(44.0 + i * 1e-5 + (i % 7) * 1e-7);
        w.key("lon");
        w.number(7.5 + i * 2e-5 + (i % 11) * 1e-7);
        w.key("ele");
        w.number(200.0 + (i % 1000) * 0.1, 10);
        w.close('}');
    }
    w.close(']');
    w.key("notes");
    w.open('[');
    for (int k = 0; k < noteCount(n); ++k) {
        const int idx = k * kNotesEvery;
        w.open('{');
        w.member("num", std::to_string(k + 1));
        w.member("idx", std::to_string(idx));
        w.key("lat");
        w.number(44.0 + idx * 1e-5);
        w.key("lon");
        w.number(7.5 + idx * 2e-5);
        w.member("testo",
                 "\"Bivio a destra, attenzione: è più stretto — km " + std::to_string(k) + "\"");
        w.key("bivio");
        w.open('{');
        w.member("tipo", "\"T\"");
        w.member("direzione", "\"destra\"");
        w.close('}');
        w.key("icons");
        w.open('[');
        w.raw("\"pericolo\"");
        w.raw("\"bivio\"");
        w.close(']');
        w.close('}');
    }
    w.close(']');
    w.member("autore", "\"Sentrova\"");
    w.member("unita", "\"km\"");
    w.close('}');
    return std::move(w.out);
}

// A GPX file of m points in the simplest form: lat, lon and ele only.
inline std::string simpleGpx(int m)
{
    std::string s = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                    "<gpx version=\"1.1\" creator=\"bench\" "
                    "xmlns=\"http://www.topografix.com/GPX/1/1\">\n<trk><name>Deviazione</name>"
                    "<trkseg>\n";
    for (int i = 0; i < m; ++i) {
        s += "<trkpt lat=\"";
        json::appendDouble(s, std::round((44.5 + i * 1e-5) * 1e6) / 1e6);
        s += "\" lon=\"";
        json::appendDouble(s, std::round((7.9 + i * 1e-5) * 1e6) / 1e6);
        s += "\"><ele>";
        json::appendDouble(s, 300.0 + (i % 100));
        s += "</ele></trkpt>\n";
    }
    return s + "</trkseg></trk>\n</gpx>\n";
}

// The forms of one GPX track that exporters write.
enum class GpxForm { Plain, Crlf, CommentsAndCdata, MultiLineAttributes, Bom, Latin1 };

struct GpxFormInfo {
    GpxForm form;
    const char *name;
};
inline const std::vector<GpxFormInfo> &gpxForms()
{
    static const std::vector<GpxFormInfo> forms = {
        {GpxForm::Plain, "plain"},
        {GpxForm::Crlf, "CRLF line ends"},
        {GpxForm::CommentsAndCdata, "comments and CDATA between points"},
        {GpxForm::MultiLineAttributes, "multi-line attribute values"},
        {GpxForm::Bom, "UTF-8 BOM"},
        {GpxForm::Latin1, "ISO-8859-1"},
    };
    return forms;
}

// A GPX file of m points in the shape fitness-watch exporters write (one space of indentation
// per level, about 276 bytes a point), in the given form.
inline std::string exporterGpx(int m, GpxForm form)
{
    const bool latin1 = form == GpxForm::Latin1;
    const std::string_view nl = form == GpxForm::Crlf ? "\r\n" : "\n";
    // The schema location as some exporters break it over lines; others keep it on one.
    const std::string_view schemaBreak = form == GpxForm::MultiLineAttributes ? "\n    " : " ";
    std::string s;
    s.reserve(static_cast<std::size_t>(m) * 300 + 2048);
    if (form == GpxForm::Bom)
        s += "\xEF\xBB\xBF";
    s += latin1 ? "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>"
                : "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
    s += nl;
    s += "<gpx creator=\"bench\" version=\"1.1\" xsi:schemaLocation=\"http://www.topografix.com/"
         "GPX/1/1";
    s += schemaBreak;
    s += "http://www.topografix.com/GPX/1/1/gpx.xsd";
    s += schemaBreak;
    s += "http://www.example.com/xmlschemas/TrackPointExtension/v1";
    s += schemaBreak;
    s += "http://www.example.com/xmlschemas/TrackPointExtensionv1.xsd\" "
         "xmlns:ns3=\"http://www.example.com/xmlschemas/TrackPointExtension/v1\" "
         "xmlns=\"http://www.topografix.com/GPX/1/1\" "
         "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">";
    s += nl;
    s += " <metadata>";
    s += nl;
    s += "  <time>2024-05-01T07:00:00.000Z</time>";
    s += nl;
    s += " </metadata>";
    s += nl;
    s += " <trk>";
    s += nl;
    s += latin1 ? "  <name>Colle dell'Agnello, pi\xF9 a nord</name>"
                : "  <name>Colle dell'Agnello, pi\xC3\xB9 a nord</name>";
    s += nl;
    s += "  <type>cycling</type>";
    s += nl;
    s += "  <trkseg>";
    s += nl;
    char time[32];
    for (int i = 0; i < m; ++i) {
        const int t = 7 * 3600 + i;
        std::snprintf(time, sizeof time, "2024-05-%02dT%02d:%02d:%02d.000Z", 1 + t / 86400 % 28,
                      t / 3600 % 24, t / 60 % 60, t % 60);
        s += "   <trkpt lat=\"";
        json::appendDouble(s, std::round((44.5 + i * 1e-5 + (i % 7) * 1e-7) * 1e8) / 1e8);
        s += "\" lon=\"";
        json::appendDouble(s, std::round((7.9 + i * 1e-5 + (i % 13) * 1e-7) * 1e8) / 1e8);
        s += "\">";
        s += nl;
        s += "    <ele>";
        json::appendDouble(s, 300.0 + (i % 1000) * 0.2);
        s += "</ele>";
        s += nl;
        s += "    <time>";
        s += time;
        s += "</time>";
        s += nl;
        s += "    <extensions>";
        s += nl;
        s += "     <ns3:TrackPointExtension>";
        s += nl;
        s += "      <ns3:hr>" + std::to_string(100 + i % 60) + "</ns3:hr>";
        s += nl;
        s += "      <ns3:cad>" + std::to_string(60 + i % 30) + "</ns3:cad>";
        s += nl;
        s += "     </ns3:TrackPointExtension>";
        s += nl;
        s += "    </extensions>";
        s += nl;
        s += "   </trkpt>";
        s += nl;
        if (form == GpxForm::CommentsAndCdata)
            s += i % 2 ? "   <![CDATA[ lap <" + std::to_string(i) + "> ]]>\n"
                       : "   <!-- point " + std::to_string(i) + " -->\n";
    }
    s += "  </trkseg>";
    s += nl;
    s += " </trk>";
    s += nl;
    s += "</gpx>";
    s += nl;
    return s;
}

// ---------------------------------------------------------------------------------------
// Hostile shapes: each is a deviation that must end, with a result or a warning, in time and
// memory proportional to its size, and to the size of its result when the hostile points
// stay in it.

struct Deviation {
    std::string roadbook;
    std::string gpx;
    // From note 1 on the first point to note 2 on the last, the whole track replaced; or, for
    // the shapes whose hostile points stay in the result, from note 2 to note 3 (keptShape).
    NoteSpan span{1, 2};
};

// A roadbook whose track is `count` points made by `point`, with notes numbered from 1 on the
// points `noteAt` (by default the first and the last).
inline std::string roadbookOf(const Layout &layout, int count,
                              const std::function<void(Writer &, int)> &point,
                              std::vector<int> noteAt = {})
{
    if (noteAt.empty())
        noteAt = {0, count - 1};
    Writer w(layout);
    w.open('{');
    w.key("track");
    w.open('[');
    for (int i = 0; i < count; ++i)
        point(w, i);
    w.close(']');
    w.key("notes");
    w.open('[');
    for (std::size_t k = 0; k < noteAt.size(); ++k) {
        w.open('{');
        w.member("num", std::to_string(k + 1));
        w.member("idx", std::to_string(noteAt[k]));
        w.close('}');
    }
    w.close(']');
    w.close('}');
    return std::move(w.out);
}

inline void plainPoint(Writer &w, int i)
{
    w.open('{');
    w.key("lat");
    w.number(44.0 + i * 1e-5);
    w.key("lon");
    w.number(7.5 + i * 1e-5);
    w.close('}');
}

// The member names m0, m1, ...
inline std::string numbered(int m)
{
    std::string name = "m";
    name += std::to_string(m);
    return name;
}

// A track point that is an object of `members` members named by `name`, each 1.5 but the
// last, written `last`.
inline void wideObject(Writer &w, int members, const std::function<std::string(int)> &name,
                       std::string_view last = "1.5")
{
    w.open('{');
    for (int m = 0; m < members; ++m)
        w.member(name(m), m + 1 < members ? std::string_view("1.5") : last);
    w.close('}');
}

inline Deviation roadbookShape(const Layout &layout, int count,
                               const std::function<void(Writer &, int)> &point)
{
    return {roadbookOf(layout, count, point), simpleGpx(3)};
}

// A deviation that keeps the hostile points in its result: notes 1 to 4 stand on points 0, 1,
// 2 and the last, and the deviation from note 2 to note 3 replaces points 1 and 2 only, so
// `point` makes all the others and the writer writes them.
inline Deviation keptShape(const Layout &layout, int count,
                           const std::function<void(Writer &, int)> &point)
{
    return {roadbookOf(layout, count,
                       [&](Writer &w, int i) { i == 1 || i == 2 ? plainPoint(w, i) : point(w, i); },
                       {0, 1, 2, count - 1}),
            simpleGpx(3),
            {2, 3}};
}

// The size in bytes of the roadbook written again in the result layout: about that of the
// result of a shape whose hostile points stay in it, on which its limits go. 0 when the whole
// track is replaced, or the roadbook is refused.
inline std::size_t writtenSize(const Deviation &d)
{
    if (d.span.start == 1)
        return 0;
    const std::optional<json::Value> v = json::parse(d.roadbook);
    std::size_t n = 0;
    if (v)
        json::write(*v, "\n", [&n](std::string_view piece) {
            n += piece.size();
            return true;
        });
    return n;
}

// 60 kept points, each `inner` inside 900 arrays: the result layout indents every level, so
// each point takes about 1.6 MB of the result, 100 MB in all.
inline Deviation keptChains(const std::string &inner)
{
    return keptShape(kMinified, 62, [&](Writer &w, int) {
        w.raw(std::string(900, '[') + inner + std::string(900, ']'));
    });
}

// A minified roadbook whose middle point is `count` numbers inside `depth` arrays, one of
// the numbers written 1.250: not in its shortest form, so no level can be kept as it is.
inline Deviation nestedNumbers(int depth, int count)
{
    return roadbookShape(kMinified, 3, [=](Writer &w, int i) {
        if (i != 1)
            return plainPoint(w, i);
        for (int d = 0; d < depth; ++d)
            w.open('[');
        for (int k = 0; k < count; ++k)
            k == count / 2 ? w.raw("1.250") : w.number(44.0 + k * 1e-6);
        for (int d = 0; d < depth; ++d)
            w.close(']');
    });
}

// A GPX file holding `body` in its track segment after two plain points, after `prolog`.
inline std::string gpxAround(std::string_view body, std::string_view prolog = {},
                             std::string_view rootAttributes = {})
{
    std::string s = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    s += prolog;
    s += "<gpx version=\"1.1\" xmlns=\"http://www.topografix.com/GPX/1/1\"";
    s += rootAttributes;
    s += "><trk><trkseg>\n<trkpt lat=\"45.1\" lon=\"9.1\"/>\n<trkpt lat=\"45.2\" lon=\"9.2\"/>\n";
    s += body;
    return s + "</trkseg></trk></gpx>\n";
}

inline Deviation gpxShape(std::string gpx)
{
    return {roadbook(1000), std::move(gpx)};
}

// The text in UTF-16 (little or big endian) with a byte-order mark; ASCII input only.
inline std::string utf16(std::string_view ascii, bool bigEndian)
{
    std::string out = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    out.reserve(ascii.size() * 2 + 2);
    for (const char c : ascii) {
        out += bigEndian ? '\0' : c;
        out += bigEndian ? c : '\0';
    }
    return out;
}

// 2,000 references to an entity of 100,000 characters: 200 million characters if expanded,
// far past the bound on expansion, in a file of 0.2 MB.
inline std::string entityFlood(std::string_view encoding)
{
    std::string s = "<?xml version=\"1.0\" encoding=\"";
    s += encoding;
    s += "\"?>\n<!DOCTYPE gpx [<!ENTITY e \"" + std::string(100000, 'x') +
         "\">]>\n<gpx version=\"1.1\" xmlns=\"http://www.topografix.com/GPX/1/1\"><trk><desc>";
    for (int i = 0; i < 2000; ++i)
        s += "&e;";
    return s + "</desc><trkseg><trkpt lat=\"45.1\" lon=\"9.1\"/><trkpt lat=\"45.2\" "
               "lon=\"9.2\"/></trkseg></trk></gpx>\n";
}

// A DTD that declares nothing the file uses.
inline constexpr std::string_view kSmallDtd = "<!DOCTYPE gpx [<!ELEMENT gpx ANY>]>\n";

struct Hostile {
    const char *name;
    bool refused; // whether the only right outcome is a warning
    std::function<Deviation()> make;
};

inline const std::vector<Hostile> &hostileShapes()
{
    static const std::vector<Hostile> shapes = {
        {"GPX: a DTD, then 1,000,000 lone & in CDATA and a ; at the end", false,
         [] {
             return gpxShape(gpxAround("<![CDATA[" + std::string(1000000, '&') + "]]>;\n",
                                       "<!DOCTYPE gpx [<!ENTITY e \"x\">]>\n"));
         }},
        {"roadbook: one track point of 200,000 members", false,
         [] {
             return roadbookShape(kResultLayout, 3, [](Writer &w, int i) {
                 i == 1 ? wideObject(w, 200000, numbered) : plainPoint(w, i);
             });
         }},
        {"roadbook: 5,000 track points, each 900 arrays deep (minified)", false,
         [] {
             return roadbookShape(kMinified, 5000, [](Writer &w, int) {
                 w.raw(std::string(900, '[') + "1.5" + std::string(900, ']'));
             });
         }},
        {"roadbook: 10 arrays around a 20,000-member object, one number 1.250", false,
         [] {
             return roadbookShape(kResultLayout, 3, [](Writer &w, int i) {
                 if (i != 1)
                     return plainPoint(w, i);
                 for (int d = 0; d < 10; ++d)
                     w.open('[');
                 wideObject(w, 20000, numbered, "1.250");
                 for (int d = 0; d < 10; ++d)
                     w.close(']');
             });
         }},
        {"roadbook: 250 arrays around 600,000 numbers, one 1.250 (minified)", false,
         [] { return nestedNumbers(250, 600000); }},
        {"roadbook: 900 arrays around 900,000 numbers, one 1.250 (minified)", false,
         [] { return nestedNumbers(900, 900000); }},
        {"roadbook: one track point of 400,000 members of one name", false,
         [] {
             return roadbookShape(kMinified, 3, [](Writer &w, int i) {
                 i == 1 ? wideObject(w, 400000, [](int) { return std::string("lat"); })
                        : plainPoint(w, i);
             });
         }},
        {"roadbook: a note text of 8 MB with escapes", false,
         [] {
             std::string text = "\"";
             while (text.size() < 8000000)
                 text += "Bivio \\\"stretto\\\" \\u00e8 \\\\ pi\\u00f9 a destra \\ud83d\\ude97 ";
             text += '"';
             Deviation d = roadbookShape(kResultLayout, 3, plainPoint);
             d.roadbook.insert(1, "\"testo\": " + text + ",");
             return d;
         }},
        {"roadbook: an integer of a million digits", false,
         [] {
             return roadbookShape(kResultLayout, 3, [](Writer &w, int i) {
                 w.open('{');
                 w.member("lat", "45.5");
                 w.member("ele", i == 1 ? std::string(1000000, '7') : std::string("1"));
                 w.close('}');
             });
         }},
        {"roadbook: a chain of objects 1,000,000 deep", false,
         [] {
             Deviation d = roadbookShape(kMinified, 3, plainPoint);
             std::string chain;
             for (int k = 0; k < 1000000; ++k)
                 chain += "{\"a\":";
             chain += "1" + std::string(1000000, '}');
             d.roadbook.insert(1, "\"extra\":" + chain + ",");
             return d;
         }},
        {"roadbook, written: 60 points, each 1.5 inside 900 arrays (minified)", false,
         [] { return keptChains("1.5"); }},
        {"roadbook, written: 60 points, each a string inside 900 arrays (minified)", false,
         [] { return keptChains("\"x\""); }},
        {"roadbook, written: 60 points, each true inside 900 arrays (minified)", false,
         [] { return keptChains("true"); }},
        {"roadbook, written: 60 points, each [] inside 900 arrays (minified)", false,
         [] { return keptChains("[]"); }},
        {"roadbook, written: 60 points, each {} inside 900 arrays (minified)", false,
         [] { return keptChains("{}"); }},
        {"roadbook, written: 60 points, each [1] inside 900 arrays (minified)", false,
         [] { return keptChains("[1]"); }},
        {"roadbook, written: 60 points, each {\"a\":1} inside 900 arrays (minified)", false,
         [] { return keptChains("{\"a\":1}"); }},
        {"roadbook, written: 60 points, each a chain of 900 objects (minified)", false,
         [] {
             return keptShape(kMinified, 62, [](Writer &w, int) {
                 std::string chain;
                 for (int k = 0; k < 900; ++k)
                     chain += "{\"a\":";
                 w.raw(chain + "1" + std::string(900, '}'));
             });
         }},
        {"GPX: one trkpt with 100,000 attributes", false,
         [] {
             std::string body = "<trkpt lat=\"45.3\" lon=\"9.3\"";
             for (int k = 0; k < 100000; ++k)
                 body += " a" + std::to_string(k) + "=\"1\"";
             return gpxShape(gpxAround(body + "/>\n"));
         }},
        {"GPX: 100,000 namespace declarations on the root", false,
         [] {
             std::string attributes;
             for (int k = 0; k < 100000; ++k)
                 attributes +=
                     " xmlns:p" + std::to_string(k) + "=\"urn:x:" + std::to_string(k) + "\"";
             return gpxShape(gpxAround("", {}, attributes));
         }},
        {"GPX: elements 500,000 deep inside a point", false,
         [] {
             return gpxShape(gpxAround("<trkpt lat=\"45.3\" lon=\"9.3\"><extensions>" + [] {
                 std::string e;
                 for (int k = 0; k < 500000; ++k)
                     e += "<e>";
                 for (int k = 0; k < 500000; ++k)
                     e += "</e>";
                 return e;
             }() + "</extensions></trkpt>\n"));
         }},
        {"GPX: 20,000 points with coordinates padded by 100 blanks", false,
         [] {
             const std::string pad(100, ' ');
             std::string body;
             for (int k = 0; k < 20000; ++k)
                 body += "<trkpt lat=\"" + pad + "45." + std::to_string(k) + pad + "\" lon=\"" +
                         pad + "9." + std::to_string(k) + pad + "\"/>\n";
             return gpxShape(gpxAround(body));
         }},
        {"GPX in UTF-16 LE: 2,000 references to a 100,000-character entity", true,
         [] { return gpxShape(utf16(entityFlood("UTF-16"), false)); }},
        {"GPX in UTF-16 BE: 2,000 references to a 100,000-character entity", true,
         [] { return gpxShape(utf16(entityFlood("UTF-16"), true)); }},
        {"GPX in ISO-8859-1: 2,000 references to a 100,000-character entity", true,
         [] { return gpxShape(entityFlood("ISO-8859-1")); }},
        // Behind a DTD that declares nothing the fast scanner reads on, once expat has judged
        // the DTD; one that declares entities leaves the whole file to expat.
        {"GPX: a DTD, then one trkpt with 100,000 attributes", false,
         [] {
             std::string body = "<trkpt lat=\"45.3\" lon=\"9.3\"";
             for (int k = 0; k < 100000; ++k)
                 body += " a" + std::to_string(k) + "=\"1\"";
             return gpxShape(gpxAround(body + "/>\n", kSmallDtd));
         }},
        {"GPX: a DTD, then 100,000 namespace declarations on the root", false,
         [] {
             std::string attributes;
             for (int k = 0; k < 100000; ++k)
                 attributes +=
                     " xmlns:p" + std::to_string(k) + "=\"urn:x:" + std::to_string(k) + "\"";
             return gpxShape(gpxAround("", kSmallDtd, attributes));
         }},
        {"GPX: a DTD of 20,000 entity declarations, each used once", false,
         [] {
             std::string dtd = "<!DOCTYPE gpx [\n", uses = "<trkpt lat=\"45.3\" lon=\"9.3\"><desc>";
             for (int k = 0; k < 20000; ++k) {
                 dtd += "<!ENTITY e" + std::to_string(k) + " \"v" + std::to_string(k) + "\">\n";
                 uses += "&e" + std::to_string(k) + ";";
             }
             return gpxShape(gpxAround(uses + "</desc></trkpt>\n", dtd + "]>\n"));
         }},
        {"GPX: 2,000 references to a 100,000-character entity in an attribute", true,
         [] {
             std::string refs;
             for (int k = 0; k < 2000; ++k)
                 refs += "&e;";
             return gpxShape(
                 gpxAround("<trkpt lat=\"45.3\" lon=\"9.3\" note=\"" + refs + "\"/>\n",
                           "<!DOCTYPE gpx [<!ENTITY e \"" + std::string(100000, 'x') + "\">]>\n"));
         }},
    };
    return shapes;
}

} // namespace shapes
