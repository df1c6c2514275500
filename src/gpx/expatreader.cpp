#include "expatreader.h"

#include "dettagli.h"

#include <QStringDecoder>
#include <QStringEncoder>

#include <expat.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace gpx {

namespace {

// Between a name's namespace and its local part in the names expat reports. No XML text can
// hold this character, so no namespace name holds it.
constexpr char kSeparator = '\x01';

// Expat takes a length of type int: a larger text goes in pieces this large.
constexpr std::size_t kPiece = std::size_t{1} << 30;

// Bytes decoded at a time where a text is decoded before expat reads it.
constexpr qsizetype kDecodePiece = qsizetype{1} << 20;

// The characters of a UTF-8 text.
std::size_t characters(std::string_view utf8)
{
    return static_cast<std::size_t>(std::count_if(utf8.begin(), utf8.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

// The state of one parse, shared by its handlers.
struct Parse {
    XML_Parser parser = nullptr;
    const std::function<void(const PointElement &)> *found = nullptr;
    bool mayCount = true;
    bool counting = false;   // references in content counted instead of expanded
    bool unexpanded = false; // a reference counted that could have expanded to markup
    bool trackPrefixes = false;
    std::size_t contextSize = 0; // elements opened by the context are not the text's
    int depth = 0;
    bool rootSeen = false;

    // The internal general entities, the first declaration of a name winning as it does in
    // expansion, with their full lengths once worked out.
    struct Entity {
        std::string value; // the replacement text
        std::optional<std::size_t> length;
        bool markup = false; // whether it holds markup or references, or none of them
    };
    std::unordered_map<std::string, Entity> entities;
    std::size_t added = 0; // characters the references so far add
    bool excess = false;
    bool inTag = false;
    std::string tag; // the raw start tag, while its references are counted

    std::vector<std::string> prefixes; // bound in scope, innermost last
    std::string declaredEncoding;      // as the XML declaration names it
    std::string unknownEncoding;       // a name expat does not know
    bool needsDecoding = false;        // that encoding is not one byte per character

    // The full length of an entity's expansion. A cycle, or a length over the bound, gives a
    // length over the bound.
    std::size_t length(Entity &e, int level = 0)
    {
        if (e.length)
            return *e.length;
        if (level > 64)
            return kMaxEntityExpansion + 1;
        std::size_t n = 0;
        const std::string_view v = e.value;
        for (std::size_t i = 0; i < v.size() && n <= kMaxEntityExpansion;) {
            const std::size_t amp = v.find('&', i);
            const std::size_t semi = amp == std::string_view::npos ? amp : v.find(';', amp);
            if (semi == std::string_view::npos) {
                n += characters(v.substr(i));
                break;
            }
            n += characters(v.substr(i, amp - i));
            const auto referenced = entities.find(std::string(v.substr(amp + 1, semi - amp - 1)));
            if (referenced != entities.end())
                n += length(referenced->second, level + 1);
            else // a predefined entity, kept as written in the value
                n += characters(v.substr(amp, semi + 1 - amp));
            i = semi + 1;
        }
        e.length = n;
        return n;
    }

    // Adds what a reference to `name` expands to; stops the parse past the bound. Only a
    // text without markup or references expands in content to nothing but characters.
    void reference(const char *name, bool inContent = false)
    {
        const auto it = entities.find(name);
        if (it == entities.end())
            return;
        unexpanded = unexpanded || (inContent && it->second.markup);
        added += length(it->second);
        if (added > kMaxEntityExpansion && !excess) {
            excess = true;
            XML_StopParser(parser, XML_FALSE);
        }
    }
};

Parse &state(void *data)
{
    return *static_cast<Parse *>(data);
}

// The references in the attribute values of a raw start tag: every `&` in a start tag opens
// one, up to the next `;`.
void countTag(Parse &p)
{
    const std::string_view t = p.tag;
    for (std::size_t amp = t.find('&'); amp != std::string_view::npos && !p.excess;
         amp = t.find('&', amp + 1)) {
        const std::size_t semi = t.find(';', amp);
        if (semi == std::string_view::npos)
            break;
        p.reference(std::string(t.substr(amp + 1, semi - amp - 1)).c_str());
    }
}

void XMLCALL startElement(void *data, const XML_Char *name, const XML_Char **attributes)
{
    Parse &p = state(data);
    ++p.depth;
    p.rootSeen = true;
    if (p.counting && attributes[0]) {
        p.tag.clear();
        p.inTag = true;
        XML_DefaultCurrent(p.parser);
        p.inTag = false;
        countTag(p);
    }
    if (p.depth == 1 || (p.contextSize && static_cast<std::size_t>(
                                              XML_GetCurrentByteIndex(p.parser)) < p.contextSize))
        return;
    const char *separator = std::strchr(name, kSeparator);
    const std::string_view uri =
        separator ? std::string_view(name, static_cast<std::size_t>(separator - name))
                  : std::string_view();
    const std::string_view local = separator ? separator + 1 : name;
    PointElement e{PointElement::Kind::TrackPoint, uri, std::nullopt, std::nullopt};
    if (local == "rtept") {
        e.kind = PointElement::Kind::RoutePoint;
    } else if (local == "wpt") {
        e.kind = PointElement::Kind::Waypoint;
    } else if (local != "trkpt") {
        return;
    } else {
        for (const XML_Char **a = attributes; *a; a += 2) {
            if (std::strcmp(*a, "lat") == 0)
                e.lat = a[1];
            else if (std::strcmp(*a, "lon") == 0)
                e.lon = a[1];
        }
    }
    (*p.found)(e);
}

void XMLCALL endElement(void *data, const XML_Char *)
{
    --state(data).depth;
}

void XMLCALL noCharacters(void *, const XML_Char *, int) {}

void XMLCALL rawText(void *data, const XML_Char *s, int len)
{
    Parse &p = state(data);
    if (p.inTag)
        p.tag.append(s, static_cast<std::size_t>(len));
}

void XMLCALL skippedEntity(void *data, const XML_Char *name, int parameter)
{
    if (!parameter)
        state(data).reference(name, true);
}

void XMLCALL entityDeclaration(void *data, const XML_Char *name, int parameter,
                               const XML_Char *value, int length, const XML_Char *,
                               const XML_Char *, const XML_Char *, const XML_Char *)
{
    if (!parameter && value)
        state(data).entities.try_emplace(
            name, Parse::Entity{std::string(value, static_cast<std::size_t>(length)), std::nullopt,
                                std::string_view(value, static_cast<std::size_t>(length))
                                        .find_first_of("<&]") != std::string_view::npos});
}

// After the DTD, a file that declared entities has its references counted rather than
// expanded in content: the parse goes on for the verdict, and when a reference could have
// expanded to markup, a second parse takes the points once the count is within the bound.
// References in attribute values are always expanded, by expat within its own amplification
// limits; they are counted in the raw tags.
void XMLCALL endDoctype(void *data)
{
    Parse &p = state(data);
    if (!p.mayCount || p.entities.empty())
        return;
    p.counting = true;
    XML_SetCharacterDataHandler(p.parser, noCharacters);
    XML_SetDefaultHandler(p.parser, rawText);
    XML_SetSkippedEntityHandler(p.parser, skippedEntity);
}

void XMLCALL xmlDeclaration(void *data, const XML_Char *, const XML_Char *encoding, int)
{
    if (encoding)
        state(data).declaredEncoding = encoding;
}

void XMLCALL startNamespace(void *data, const XML_Char *prefix, const XML_Char *)
{
    state(data).prefixes.emplace_back(prefix ? prefix : "");
}

void XMLCALL endNamespace(void *data, const XML_Char *)
{
    Parse &p = state(data);
    if (!p.prefixes.empty())
        p.prefixes.pop_back();
}

// An encoding that expat does not know, by the toolkit's converters: one of one byte per
// character, ASCII where ASCII stands, goes to expat as a table; any other is decoded first.
int XMLCALL unknownEncoding(void *data, const XML_Char *name, XML_Encoding *info)
{
    Parse &p = state(data);
    p.unknownEncoding = name;
    QStringDecoder decoder(name);
    if (!decoder.isValid())
        return XML_STATUS_ERROR;
    for (int b = 0; b < 256; ++b) {
        decoder.resetState();
        const char byte = static_cast<char>(b);
        const QString c = decoder(QByteArrayView(&byte, 1));
        if (c.size() != 1 || c[0].isSurrogate() || (b < 0x80 && c[0].unicode() != b)) {
            p.needsDecoding = true;
            return XML_STATUS_ERROR;
        }
        info->map[b] = decoder.hasError() ? -1 : c[0].unicode();
    }
    info->data = nullptr;
    info->convert = nullptr;
    info->release = nullptr;
    return XML_STATUS_OK;
}

// The text of `bytes` in UTF-8, decoded from `encoding`; none when the bytes are not valid
// in it, or hold what UTF-8 cannot (a lone surrogate).
std::optional<std::string> decoded(QByteArrayView bytes, QStringDecoder decoder)
{
    QStringEncoder utf8(QStringConverter::Utf8);
    std::string text;
    for (qsizetype from = 0; from < bytes.size(); from += kDecodePiece) {
        const QByteArray piece =
            utf8(decoder(bytes.sliced(from, std::min(kDecodePiece, bytes.size() - from))));
        text.append(piece.constData(), static_cast<std::size_t>(piece.size()));
    }
    if (decoder.hasError() || utf8.hasError())
        return std::nullopt;
    return text;
}

// The prefix that a start tag at `at` uses without binding it, when it can be found in the
// text: the attributes' prefixes are checked first, then the element's, as expat checks them.
QString unboundPrefix(std::string_view text, std::size_t at, const std::vector<std::string> &bound)
{
    if (at + 1 >= text.size() || text[at] != '<' || text[at + 1] == '\0')
        return {};
    const std::size_t end = text.find('>', at);
    const std::string_view tag =
        text.substr(at + 1, end == std::string_view::npos ? end : end - at - 1);
    std::vector<std::string_view> names;
    for (std::size_t i = 0; i < tag.size();) {
        const char c = tag[i];
        if (c == '"' || c == '\'') {
            const std::size_t close = tag.find(c, i + 1);
            if (close == std::string_view::npos)
                break;
            i = close + 1;
        } else if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '/' || c == '=') {
            ++i;
        } else {
            const std::size_t stop = tag.find_first_of(" \t\r\n/=\"'", i);
            names.push_back(tag.substr(i, stop == std::string_view::npos ? stop : stop - i));
            i = stop == std::string_view::npos ? tag.size() : stop;
        }
    }
    if (names.empty())
        return {};
    std::rotate(names.begin(), names.begin() + 1, names.end()); // the element's name last
    for (const std::string_view n : names) {
        const std::size_t colon = n.find(':');
        if (colon == std::string_view::npos)
            continue;
        const std::string_view prefix = n.substr(0, colon);
        if (prefix == "xmlns" || prefix == "xml")
            continue;
        if (std::find(bound.begin(), bound.end(), prefix) == bound.end())
            return QString::fromUtf8(prefix.data(), static_cast<qsizetype>(prefix.size()));
    }
    return {};
}

QString entitiesTooLarge()
{
    return QStringLiteral("Il file dichiara entità che si espandono troppo (oltre %1 caratteri).")
        .arg(dettagli::numero(static_cast<std::int64_t>(kMaxEntityExpansion)));
}

// Why expat stopped, in Italian.
QString description(const Parse &p, XML_Error code, std::string_view text, std::size_t at)
{
    switch (code) {
    case XML_ERROR_SYNTAX:
        return QStringLiteral("errore di sintassi XML");
    case XML_ERROR_INVALID_TOKEN:
        return QStringLiteral("carattere o nome non ammesso in XML");
    case XML_ERROR_NO_ELEMENTS:
        if (!p.rootSeen)
            return QStringLiteral("atteso un tag di apertura: il file non contiene elementi");
        [[fallthrough]];
    case XML_ERROR_UNCLOSED_TOKEN:
    case XML_ERROR_PARTIAL_CHAR:
        return QStringLiteral("il file finisce prima che tutti gli elementi siano chiusi");
    case XML_ERROR_TAG_MISMATCH:
        return QStringLiteral("il tag di chiusura non corrisponde al tag di apertura");
    case XML_ERROR_DUPLICATE_ATTRIBUTE:
        return QStringLiteral("un attributo compare due volte nello stesso elemento");
    case XML_ERROR_JUNK_AFTER_DOC_ELEMENT:
        return QStringLiteral("dopo la fine del documento c'è altro testo");
    case XML_ERROR_PARAM_ENTITY_REF:
        return QStringLiteral("riferimento a un'entità parametro fuori dal DTD");
    case XML_ERROR_UNDEFINED_ENTITY:
        return QStringLiteral("un'entità usata non è dichiarata");
    case XML_ERROR_RECURSIVE_ENTITY_REF:
        return QStringLiteral("un'entità si riferisce a sé stessa");
    case XML_ERROR_ASYNC_ENTITY:
        return QStringLiteral("un'entità non contiene elementi completi");
    case XML_ERROR_BAD_CHAR_REF:
        return QStringLiteral("riferimento a carattere non valido");
    case XML_ERROR_BINARY_ENTITY_REF:
        return QStringLiteral("riferimento a un'entità non analizzabile");
    case XML_ERROR_ATTRIBUTE_EXTERNAL_ENTITY_REF:
        return QStringLiteral("riferimento a un'entità esterna in un attributo");
    case XML_ERROR_MISPLACED_XML_PI:
        return QStringLiteral("la dichiarazione XML non è all'inizio del file");
    case XML_ERROR_UNKNOWN_ENCODING:
        return QStringLiteral("«%1» non è il nome di una codifica")
            .arg(QString::fromStdString(p.unknownEncoding));
    case XML_ERROR_INCORRECT_ENCODING:
        return QStringLiteral("la codifica dichiarata non è quella del file");
    case XML_ERROR_UNCLOSED_CDATA_SECTION:
        return QStringLiteral("una sezione CDATA non è chiusa");
    case XML_ERROR_UNBOUND_PREFIX: {
        const QString prefix = unboundPrefix(text, at, p.prefixes);
        return prefix.isEmpty() ? QStringLiteral("un prefisso non è dichiarato")
                                : QStringLiteral("il prefisso «%1» non è dichiarato").arg(prefix);
    }
    case XML_ERROR_UNDECLARING_PREFIX:
        return QStringLiteral("un prefisso è legato a uno spazio dei nomi vuoto");
    case XML_ERROR_XML_DECL:
        return QStringLiteral("dichiarazione XML non valida");
    case XML_ERROR_PUBLICID:
        return QStringLiteral("identificatore pubblico non valido");
    case XML_ERROR_RESERVED_PREFIX_XML:
    case XML_ERROR_RESERVED_PREFIX_XMLNS:
    case XML_ERROR_RESERVED_NAMESPACE_URI:
        return QStringLiteral("uso non ammesso dei prefissi riservati xml e xmlns");
    default:
        return QStringLiteral("il testo non è XML ben formato");
    }
}

struct Outcome {
    bool wellFormed = false;
    XML_Error code = XML_ERROR_NONE;
    QString error;
};

// What expat is given: the text of a file from `from` on, after `context` (empty, or markup
// that puts expat in the state the text before `from` leaves it in). Places are said in the
// whole text.
struct Input {
    std::string_view whole;
    std::size_t from = 0;
    std::string_view context;

    std::string_view text() const { return whole.substr(from); }
};

// One parse, with `encoding` (none: as the text says) overriding the declaration.
Outcome parseOnce(Parse &p, const Input &in, const char *encoding, bool mayCount)
{
    XML_Parser parser = XML_ParserCreateNS(encoding, kSeparator);
    if (!parser)
        return {false, XML_ERROR_NO_MEMORY,
                QStringLiteral("memoria insufficiente per leggere il file.")};
    p.parser = parser;
    p.mayCount = mayCount;
    p.contextSize = in.context.size();
    XML_SetUserData(parser, &p);
    XML_SetElementHandler(parser, startElement, endElement);
    XML_SetEntityDeclHandler(parser, entityDeclaration);
    XML_SetEndDoctypeDeclHandler(parser, endDoctype);
    XML_SetXmlDeclHandler(parser, xmlDeclaration);
    if (p.trackPrefixes)
        XML_SetNamespaceDeclHandler(parser, startNamespace, endNamespace);
    XML_SetUnknownEncodingHandler(parser, unknownEncoding, &p);
    const std::string_view text = in.text();
    XML_Status status =
        in.context.empty()
            ? XML_STATUS_OK
            : XML_Parse(parser, in.context.data(), static_cast<int>(in.context.size()), XML_FALSE);
    for (std::size_t from = 0; status == XML_STATUS_OK;) {
        const std::size_t n = std::min(kPiece, text.size() - from);
        const bool last = from + n == text.size();
        status = XML_Parse(parser, text.data() + from, static_cast<int>(n), last);
        from += n;
        if (last)
            break;
    }
    Outcome o;
    o.wellFormed = status == XML_STATUS_OK && !p.excess;
    if (!o.wellFormed) {
        const XML_Error code = XML_GetErrorCode(parser);
        o.code = code;
        if (p.excess || code == XML_ERROR_AMPLIFICATION_LIMIT_BREACH) {
            o.error = entitiesTooLarge();
        } else if (const std::optional<QString> nothing = dettagli::fileVuoto(in.whole)) {
            o.error = *nothing;
        } else {
            const XML_Index at = XML_GetCurrentByteIndex(parser);
            const std::size_t given =
                at < 0 ? in.context.size() + text.size() : static_cast<std::size_t>(at);
            const std::size_t offset =
                in.from + (given > in.context.size() ? given - in.context.size() : 0);
            // A byte that is not UTF-8 where expat reads UTF-8: said as a byte, with its place.
            // Only the bytes up to the error's place are looked at, and only for such errors.
            const bool utf8 =
                !encoding && (code == XML_ERROR_INVALID_TOKEN || code == XML_ERROR_PARTIAL_CHAR) &&
                (p.declaredEncoding.empty() ||
                 QString::fromStdString(p.declaredEncoding)
                         .compare(QLatin1StringView("UTF-8"), Qt::CaseInsensitive) == 0);
            const std::optional<std::size_t> bad =
                utf8 ? dettagli::primoByteNonUtf8(in.whole.substr(0, offset + 4)) : std::nullopt;
            if (bad && *bad == offset) {
                o.error = dettagli::byteNonUtf8(in.whole, *bad);
            } else {
                o.error = dettagli::testoPosizione(
                              static_cast<std::int64_t>(XML_GetCurrentLineNumber(parser)),
                              static_cast<std::int64_t>(XML_GetCurrentColumnNumber(parser)) + 1) +
                          QStringLiteral(": ") + description(p, code, in.whole, offset) + u'.';
            }
        }
    }
    XML_ParserFree(parser);
    p.parser = nullptr;
    return o;
}

// What a parse gives its elements to, and how it takes back those of a parse given again.
struct Sink {
    const std::function<void(const PointElement &)> &found;
    const std::function<void()> &restart;
};

// Parses a text in an encoding expat reads, or given decoded in UTF-8, with the entity count.
// It is parsed again for the points when a reference in content could have expanded to
// markup, and again to name a prefix that is not bound.
std::optional<QString> parseText(const Input &text, const char *encoding, const Sink &sink,
                                 Parse &first)
{
    first.found = &sink.found;
    Outcome o = parseOnce(first, text, encoding, true);
    if (o.code == XML_ERROR_UNBOUND_PREFIX) {
        // The prefixes in scope are followed only to say which one is missing.
        const std::function<void(const PointElement &)> ignore = [](const PointElement &) {};
        Parse named;
        named.found = &ignore;
        named.trackPrefixes = true;
        o = parseOnce(named, text, encoding, true);
    }
    if (!o.wellFormed)
        return o.error;
    if (!first.unexpanded)
        return std::nullopt;
    sink.restart();
    Parse second;
    second.found = &sink.found;
    const Outcome again = parseOnce(second, text, encoding, false);
    if (!again.wellFormed)
        return again.error;
    return std::nullopt;
}

QString notInItsEncoding()
{
    return QStringLiteral("Il testo non è valido nella codifica del file.");
}

// The document type declaration at the head of a text, as expat reads it: where it ends, and
// whether it declares or refers to anything that changes how the elements after it read.
struct Doctype {
    XML_Parser parser = nullptr;
    bool changesBody = false;
    std::optional<std::size_t> end;
};

Doctype &doctype(void *data)
{
    return *static_cast<Doctype *>(data);
}

void changesBody(void *data)
{
    Doctype &d = doctype(data);
    d.changesBody = true;
    XML_StopParser(d.parser, XML_FALSE);
}

// An external subset may declare entities expat then leaves unreported, or defaults.
void XMLCALL doctypeStart(void *data, const XML_Char *, const XML_Char *system,
                          const XML_Char *publicId, int)
{
    if (system || publicId)
        changesBody(data);
}

void XMLCALL doctypeEnd(void *data)
{
    Doctype &d = doctype(data);
    d.end = static_cast<std::size_t>(XML_GetCurrentByteIndex(d.parser) +
                                     XML_GetCurrentByteCount(d.parser));
    XML_StopParser(d.parser, XML_FALSE);
}

// General entities give references a meaning, parameter entities may declare anything.
void XMLCALL doctypeEntity(void *data, const XML_Char *, int, const XML_Char *, int,
                           const XML_Char *, const XML_Char *, const XML_Char *, const XML_Char *)
{
    changesBody(data);
}

// Attribute-list declarations give defaults, namespace declarations among them, and
// normalise the values of tokenised types.
void XMLCALL doctypeAttributeList(void *data, const XML_Char *, const XML_Char *, const XML_Char *,
                                  const XML_Char *, int)
{
    changesBody(data);
}

// A reference to a parameter entity that is not read.
void XMLCALL doctypeSkipped(void *data, const XML_Char *, int)
{
    changesBody(data);
}

// The DTD's tokens that no other handler takes. A reference to a parameter entity, which a
// text declared standalone refers to without any other call, starts with a percent sign.
void XMLCALL doctypeToken(void *data, const XML_Char *s, int length)
{
    if (length > 0 && s[0] == '%')
        changesBody(data);
}

// Called when a parameter entity is referred to and the text is not declared standalone.
int XMLCALL doctypeNotStandalone(void *data)
{
    changesBody(data);
    return XML_STATUS_ERROR;
}

} // namespace

std::optional<QString> parseWithExpat(const QByteArray &bytes,
                                      const std::function<void(const PointElement &)> &found,
                                      const std::function<void()> &restart)
{
    const Sink sink{found, restart};
    const std::string_view text(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    // UTF-32, which expat does not read, is decoded first; the declaration may name only an
    // encoding that reads the bytes as the same text.
    const std::optional<QStringConverter::Encoding> shown =
        bytes.size() >= 4 ? QStringConverter::encodingForData(bytes, u'<') : std::nullopt;
    if (shown == QStringConverter::Utf32 || shown == QStringConverter::Utf32LE ||
        shown == QStringConverter::Utf32BE) {
        const std::optional<std::string> utf8 = decoded(bytes, QStringDecoder(*shown));
        if (!utf8)
            return notInItsEncoding();
        Parse p;
        if (std::optional<QString> error = parseText({*utf8, 0, {}}, "UTF-8", sink, p))
            return error;
        if (!p.declaredEncoding.empty()) {
            QStringDecoder declared(p.declaredEncoding.c_str());
            const std::optional<std::string> again =
                declared.isValid() ? decoded(bytes, std::move(declared)) : std::nullopt;
            if (again != utf8)
                return notInItsEncoding();
        }
        return std::nullopt;
    }
    // A first parse that stops at an encoding of several bytes per character stops at the
    // declaration, before any element.
    Parse p;
    std::optional<QString> error = parseText({text, 0, {}}, nullptr, sink, p);
    if (!error || !p.needsDecoding)
        return error;
    const std::optional<std::string> utf8 =
        decoded(bytes, QStringDecoder(p.unknownEncoding.c_str()));
    if (!utf8)
        return notInItsEncoding();
    Parse again;
    return parseText({*utf8, 0, {}}, "UTF-8", sink, again);
}

std::optional<std::optional<QString>>
continueWithExpat(const QByteArray &bytes, const Resume &resume,
                  const std::function<void(const PointElement &)> &found)
{
    const std::string_view whole(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    // The line and the column where the text is taken over, as expat counts them: LF, CR LF
    // and a lone CR each end a line; the column counts characters.
    std::size_t line = 1, lineStart = 0;
    for (std::size_t i = 0; i < resume.from; ++i) {
        if (whole[i] == '\n' ||
            (whole[i] == '\r' && (i + 1 == whole.size() || whole[i + 1] != '\n'))) {
            ++line;
            lineStart = i + 1;
        }
    }
    // The lines and columns before the text are made of white space after the context, which
    // changes nothing where it stands. The context is written on the first line, in ASCII,
    // and never longer than the markup it stands for, so on the first line too it takes no
    // more columns than the text before the place (where expat counts a byte-order mark as
    // a character).
    const std::string_view last = whole.substr(lineStart, resume.from - lineStart);
    std::size_t column = resume.latin1 ? last.size() : characters(last);
    std::string context = resume.context;
    if (line == 1) {
        if (column < context.size())
            return std::nullopt;
        column -= context.size();
    }
    context.append(line - 1, '\n');
    context.append(column, ' ');
    // No entity is declared in a text the scanner read, so nothing is walked again.
    const std::function<void()> never = [] {};
    Parse p;
    return std::optional<std::optional<QString>>(
        std::in_place, parseText({whole, resume.from, context}, nullptr, {found, never}, p));
}

std::optional<std::size_t> plainDoctypeEnd(std::string_view text)
{
    XML_Parser parser = XML_ParserCreateNS(nullptr, kSeparator);
    if (!parser)
        return std::nullopt;
    Doctype d;
    d.parser = parser;
    XML_SetUserData(parser, &d);
    XML_SetStartDoctypeDeclHandler(parser, doctypeStart);
    XML_SetEndDoctypeDeclHandler(parser, doctypeEnd);
    XML_SetEntityDeclHandler(parser, doctypeEntity);
    XML_SetAttlistDeclHandler(parser, doctypeAttributeList);
    XML_SetSkippedEntityHandler(parser, doctypeSkipped);
    XML_SetNotStandaloneHandler(parser, doctypeNotStandalone);
    XML_SetDefaultHandler(parser, doctypeToken);
    // Pieces that grow, so that a short declaration costs little before a long body, and a
    // long one is not read again token by token.
    std::size_t piece = std::size_t{1} << 16;
    for (std::size_t from = 0; from < text.size() && !d.end && !d.changesBody; piece *= 2) {
        const std::size_t n = std::min({piece, kPiece, text.size() - from});
        const bool last = from + n == text.size();
        if (XML_Parse(parser, text.data() + from, static_cast<int>(n), last) != XML_STATUS_OK)
            break;
        from += n;
    }
    XML_ParserFree(parser);
    if (d.changesBody)
        return std::nullopt;
    return d.end;
}

} // namespace gpx
