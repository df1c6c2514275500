#include "gpx/expatreader.h"

#include "gpx/encodings.h"
#include "gpx/entities.h"
#include "gpx/expatbase.h"
#include "io/stream.h"
#include "text/utf8.h"

#include <expat.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace gpx {

namespace {

// The state of one parse, shared by its handlers.
struct Parse {
    XML_Parser parser = nullptr;
    const std::function<void(const PointElement &)> *found = nullptr;
    bool mayCount = true;
    bool counting = false; // references in content counted instead of expanded
    bool trackPrefixes = false;
    std::size_t contextSize = 0; // elements opened by the context are not the text's
    int depth = 0;
    bool rootSeen = false;

    EntityCount entities;
    bool inTag = false;
    std::string tag; // the raw start tag, while its references are counted

    std::vector<std::string> prefixes; // bound in scope, innermost last
    std::string declaredEncoding;      // as the XML declaration names it
    std::string unknownEncoding;       // a name expat does not know
    bool needsDecoding = false;        // that encoding is not one byte per character

    void stopPast(bool past)
    {
        if (past)
            XML_StopParser(parser, XML_FALSE);
    }
};

Parse &state(void *data)
{
    return *static_cast<Parse *>(data);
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
        p.stopPast(p.entities.referencesInTag(p.tag));
    }
    if (p.depth == 1 || (p.contextSize && static_cast<std::size_t>(
                                              XML_GetCurrentByteIndex(p.parser)) < p.contextSize))
        return;
    const char *separator = std::strchr(name, kSeparator);
    const std::string_view uri =
        separator ? std::string_view(name, static_cast<std::size_t>(separator - name))
                  : std::string_view();
    const std::optional<PointElement::Kind> kind = pointKind(separator ? separator + 1 : name);
    if (!kind)
        return;
    PointElement e{*kind, uri, std::nullopt, std::nullopt};
    if (*kind == PointElement::Kind::TrackPoint) {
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
    if (!parameter) {
        Parse &p = state(data);
        p.stopPast(p.entities.reference(name, true));
    }
}

void XMLCALL entityDeclaration(void *data, const XML_Char *name, int parameter,
                               const XML_Char *value, int length, const XML_Char *,
                               const XML_Char *, const XML_Char *, const XML_Char *)
{
    if (!parameter && value)
        state(data).entities.declare(name,
                                     std::string_view(value, static_cast<std::size_t>(length)));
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
    switch (byteTable(name, info->map)) {
    case ByteTable::NoEncoding:
        return XML_STATUS_ERROR;
    case ByteTable::Decode:
        p.needsDecoding = true;
        return XML_STATUS_ERROR;
    case ByteTable::Filled:
        break;
    }
    info->data = nullptr;
    info->convert = nullptr;
    info->release = nullptr;
    return XML_STATUS_OK;
}

// The prefix that a start tag at `at` uses without binding it, when it can be found in the
// text: the attributes' prefixes are checked first, then the element's, as expat checks them.
std::string unboundPrefix(std::string_view text, std::size_t at,
                          const std::vector<std::string> &bound)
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
            return std::string(prefix);
    }
    return {};
}

struct Outcome {
    bool wellFormed = false;
    Refusal refusal; // when not well-formed
};

// What expat is given: the file that `stream` reads, from offset `from` on, after `context`
// (empty, or markup on one line, in ASCII, that puts expat in the state the text before
// `from` leaves it in). Places are said in the whole file, where `from` stands at `line`
// (from 1) after `column` characters.
struct Input {
    io::Stream &stream;
    std::size_t from = 0;
    std::string_view context;
    std::int64_t line = 1;
    std::int64_t column = 0;
};

bool isSpaceOnly(std::string_view s)
{
    return s.find_first_not_of(" \t\r\n") == std::string_view::npos;
}

// Whether the file holds nothing but white space from `at` on.
bool spaceOnlyFrom(io::Stream &stream, std::size_t at)
{
    if (!stream.restartAt(at))
        return false;
    for (;;) {
        if (!isSpaceOnly(stream.held()))
            return false;
        if (stream.atEnd())
            return true;
        if (!stream.more(stream.end()))
            return false;
    }
}

// Whether the first byte of the file before `limit` that begins no UTF-8 sequence (a
// sequence cut by `limit` counting as none) stands at `offset`: then its line and column.
// The file is read again from its start, only for an error that such a byte may explain.
std::optional<text::LineColumn> notUtf8At(io::Stream &stream, std::size_t offset, std::size_t limit)
{
    if (!stream.restartAt(0))
        return std::nullopt;
    text::LineColumn place;
    std::size_t i = 0; // where the next sequence starts, in the file
    for (;;) {
        const std::string_view held = stream.held();
        const bool complete = stream.atEnd() || stream.end() >= limit; // all up to limit held
        const std::string_view t = held.substr(0, std::min(stream.end(), limit) - stream.start());
        const std::size_t from = i - stream.start();
        std::size_t k = from;
        for (std::size_t n = 0; k < t.size() && (n = text::utf8SequenceLength(t, k)) != 0;)
            k += n;
        place.advance(t.substr(from, k - from));
        i = stream.start() + k;
        // A sequence cut by the end of the held bytes may go on in the next piece.
        if (k < t.size() && (complete || t.size() - k >= 4))
            return i == offset ? std::optional(place) : std::nullopt;
        if (k >= t.size() && complete)
            return std::nullopt;
        if (!stream.more(i))
            return std::nullopt;
    }
}

// The start tag at offset `at` of the file, up to its ">".
std::string tagAt(io::Stream &stream, std::size_t at)
{
    std::string tag;
    if (!stream.restartAt(at))
        return tag;
    for (;;) {
        const std::string_view held = stream.held();
        const std::size_t close = held.find('>');
        tag.append(held.substr(0, close == std::string_view::npos ? held.size() : close + 1));
        if (close != std::string_view::npos || stream.atEnd() || !stream.more(stream.end()))
            return tag;
    }
}

// Expat's error as the refusal names it.
XmlError xmlError(XML_Error code)
{
    switch (code) {
    case XML_ERROR_NONE:
        return XmlError::None;
    case XML_ERROR_SYNTAX:
        return XmlError::Syntax;
    case XML_ERROR_INVALID_TOKEN:
        return XmlError::InvalidToken;
    case XML_ERROR_NO_ELEMENTS:
        return XmlError::NoElements;
    case XML_ERROR_UNCLOSED_TOKEN:
    case XML_ERROR_PARTIAL_CHAR:
        return XmlError::Unclosed;
    case XML_ERROR_TAG_MISMATCH:
        return XmlError::TagMismatch;
    case XML_ERROR_DUPLICATE_ATTRIBUTE:
        return XmlError::DuplicateAttribute;
    case XML_ERROR_JUNK_AFTER_DOC_ELEMENT:
        return XmlError::JunkAfterDocElement;
    case XML_ERROR_PARAM_ENTITY_REF:
        return XmlError::ParamEntityRef;
    case XML_ERROR_UNDEFINED_ENTITY:
        return XmlError::UndefinedEntity;
    case XML_ERROR_RECURSIVE_ENTITY_REF:
        return XmlError::RecursiveEntityRef;
    case XML_ERROR_ASYNC_ENTITY:
        return XmlError::AsyncEntity;
    case XML_ERROR_BAD_CHAR_REF:
        return XmlError::BadCharRef;
    case XML_ERROR_BINARY_ENTITY_REF:
        return XmlError::BinaryEntityRef;
    case XML_ERROR_ATTRIBUTE_EXTERNAL_ENTITY_REF:
        return XmlError::AttributeExternalEntityRef;
    case XML_ERROR_MISPLACED_XML_PI:
        return XmlError::MisplacedXmlPi;
    case XML_ERROR_UNKNOWN_ENCODING:
        return XmlError::UnknownEncoding;
    case XML_ERROR_INCORRECT_ENCODING:
        return XmlError::IncorrectEncoding;
    case XML_ERROR_UNCLOSED_CDATA_SECTION:
        return XmlError::UnclosedCdataSection;
    case XML_ERROR_UNBOUND_PREFIX:
        return XmlError::UnboundPrefix;
    case XML_ERROR_UNDECLARING_PREFIX:
        return XmlError::UndeclaringPrefix;
    case XML_ERROR_XML_DECL:
        return XmlError::XmlDecl;
    case XML_ERROR_PUBLICID:
        return XmlError::PublicId;
    case XML_ERROR_RESERVED_PREFIX_XML:
    case XML_ERROR_RESERVED_PREFIX_XMLNS:
    case XML_ERROR_RESERVED_NAMESPACE_URI:
        return XmlError::ReservedPrefix;
    default:
        return XmlError::Other;
    }
}

// Why a parse that `parser` stopped refused the text; `spaceOnly` whether all it was given
// of the file was white space, `given` the offset up to which it was given.
Refusal refusal(const Parse &p, XML_Parser parser, const Input &in, const char *encoding,
                bool spaceOnly, std::size_t given)
{
    Refusal r;
    const XML_Error code = XML_GetErrorCode(parser);
    r.xmlError = xmlError(code);
    if (p.entities.past() || code == XML_ERROR_AMPLIFICATION_LIMIT_BREACH) {
        r.kind = Refusal::Kind::EntitiesTooLarge;
        return r;
    }
    const XML_Index index = XML_GetCurrentByteIndex(parser);
    const std::size_t stopped =
        index < 0 ? in.context.size() + (given - in.from) : static_cast<std::size_t>(index);
    const std::size_t offset =
        in.from + (stopped > in.context.size() ? stopped - in.context.size() : 0);
    // Expat counts from the start of the context, which takes the first line's columns
    // before the text.
    const auto expatLine = static_cast<std::int64_t>(XML_GetCurrentLineNumber(parser));
    const auto expatColumn = static_cast<std::int64_t>(XML_GetCurrentColumnNumber(parser));
    const std::int64_t line = expatLine + in.line - 1;
    const std::int64_t column =
        1 + (expatLine == 1 ? expatColumn - static_cast<std::int64_t>(in.context.size()) + in.column
                            : expatColumn);
    if (in.from == 0 && spaceOnly && spaceOnlyFrom(in.stream, given)) {
        r.kind = Refusal::Kind::Empty;
        return r;
    }
    // A byte that is not UTF-8 where expat reads UTF-8: said as a byte, with its place. Only
    // the bytes up to the error's place are looked at, and only for such errors.
    constexpr std::string_view kUtf8 = "UTF-8";
    const bool utf8 =
        !encoding && (code == XML_ERROR_INVALID_TOKEN || code == XML_ERROR_PARTIAL_CHAR) &&
        (p.declaredEncoding.empty() ||
         std::equal(p.declaredEncoding.begin(), p.declaredEncoding.end(), kUtf8.begin(),
                    kUtf8.end(), [](char a, char b) {
                        return (a >= 'a' && a <= 'z' ? static_cast<char>(a - 'a' + 'A') : a) == b;
                    }));
    if (utf8) {
        if (const std::optional<text::LineColumn> place =
                notUtf8At(in.stream, offset, offset + 4)) {
            r.kind = Refusal::Kind::NotUtf8;
            r.line = place->line();
            r.column = place->column();
            r.byte = offset;
            return r;
        }
    }
    r.kind = Refusal::Kind::NotWellFormed;
    r.line = line;
    r.column = column;
    r.byte = offset;
    r.elementSeen = p.rootSeen;
    if (code == XML_ERROR_UNKNOWN_ENCODING)
        r.name = p.unknownEncoding;
    else if (code == XML_ERROR_UNBOUND_PREFIX)
        r.name = unboundPrefix(tagAt(in.stream, offset), 0, p.prefixes);
    return r;
}

// One parse, with `encoding` (none: as the text says) overriding the declaration.
Outcome parseOnce(Parse &p, const Input &in, const char *encoding, bool mayCount)
{
    io::Stream &stream = in.stream;
    Outcome o;
    if ((stream.start() > in.from || stream.end() < in.from) && !stream.restartAt(in.from)) {
        o.refusal.kind = Refusal::Kind::Unreadable;
        return o;
    }
    XML_Parser parser = XML_ParserCreateNS(encoding, kSeparator);
    if (!parser) {
        o.refusal.kind = Refusal::Kind::NoMemory;
        return o;
    }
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
    XML_Status status =
        in.context.empty()
            ? XML_STATUS_OK
            : XML_Parse(parser, in.context.data(), static_cast<int>(in.context.size()), XML_FALSE);
    // The file goes to expat piece by piece as the stream reads it. Expat judges a name cut
    // by the end of a piece after the root differently from the whole name, so each piece
    // but the last ends just after a ">", where no name can be cut.
    std::size_t at = in.from;     // the next byte to give
    std::size_t looked = in.from; // where the search for a ">" goes on
    bool spaceOnly = true;
    bool readFailed = false;
    while (status == XML_STATUS_OK) {
        const std::string_view held = stream.held();
        const bool last = stream.atEnd();
        std::string_view piece = held.substr(at - stream.start());
        if (!last) {
            const std::size_t close = held.substr(looked - stream.start()).rfind('>');
            piece = piece.substr(0, close == std::string_view::npos ? 0 : looked - at + close + 1);
            looked = stream.end();
        }
        spaceOnly = spaceOnly && isSpaceOnly(piece);
        for (std::size_t from = 0; status == XML_STATUS_OK;) {
            const std::size_t n = std::min(kExpatPiece, piece.size() - from);
            const bool end = from + n == piece.size();
            status = XML_Parse(parser, piece.data() + from, static_cast<int>(n), last && end);
            from += n;
            if (end)
                break;
        }
        at += piece.size();
        if (status != XML_STATUS_OK || last)
            break;
        if (!stream.more(at)) {
            readFailed = true;
            break;
        }
    }
    o.wellFormed = status == XML_STATUS_OK && !p.entities.past() && !readFailed;
    if (readFailed)
        o.refusal.kind = Refusal::Kind::Unreadable;
    else if (!o.wellFormed)
        o.refusal = refusal(p, parser, in, encoding, spaceOnly, at);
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
std::optional<Refusal> parseText(const Input &text, const char *encoding, const Sink &sink,
                                 Parse &first)
{
    first.found = &sink.found;
    Outcome o = parseOnce(first, text, encoding, true);
    if (!o.wellFormed && o.refusal.kind == Refusal::Kind::NotWellFormed &&
        o.refusal.xmlError == XmlError::UnboundPrefix) {
        // The prefixes in scope are followed only to say which one is missing.
        const std::function<void(const PointElement &)> ignore = [](const PointElement &) {};
        Parse named;
        named.found = &ignore;
        named.trackPrefixes = true;
        o = parseOnce(named, text, encoding, true);
    }
    if (!o.wellFormed)
        return o.refusal;
    if (!first.entities.unexpanded())
        return std::nullopt;
    sink.restart();
    Parse second;
    second.found = &sink.found;
    const Outcome again = parseOnce(second, text, encoding, false);
    if (!again.wellFormed)
        return again.refusal;
    return std::nullopt;
}

Refusal notInItsEncoding()
{
    return refusalOf(Refusal::Kind::NotInItsEncoding);
}

// The whole file, for the encodings that are decoded before expat reads them.
std::optional<std::string> wholeFile(io::Stream &stream)
{
    std::string bytes;
    if (!stream.restartAt(0))
        return std::nullopt;
    for (;;) {
        bytes.append(stream.held());
        if (stream.atEnd())
            return bytes;
        if (!stream.more(stream.end()))
            return std::nullopt;
    }
}

} // namespace

std::optional<Refusal> parseWithExpat(io::Stream &stream,
                                      const std::function<void(const PointElement &)> &found,
                                      const std::function<void()> &restart)
{
    const Sink sink{found, restart};
    if (!stream.restartAt(0))
        return refusalOf(Refusal::Kind::Unreadable);
    while (stream.held().size() < 4 && !stream.atEnd()) {
        if (!stream.more(0))
            return refusalOf(Refusal::Kind::Unreadable);
    }
    // UTF-32, which expat does not read, is decoded first; the declaration may name only an
    // encoding that reads the bytes as the same text.
    const std::string_view head = stream.held();
    if (const std::optional<QStringConverter::Encoding> shown =
            utf32(QByteArrayView(head.data(), static_cast<qsizetype>(head.size())))) {
        const std::optional<std::string> bytes = wholeFile(stream);
        if (!bytes)
            return refusalOf(Refusal::Kind::Unreadable);
        const std::optional<std::string> utf8 = decoded(*bytes, QStringDecoder(*shown));
        if (!utf8)
            return notInItsEncoding();
        Parse p;
        io::Stream text(*utf8);
        if (std::optional<Refusal> refused = parseText({text, 0, {}}, "UTF-8", sink, p))
            return refused;
        if (!p.declaredEncoding.empty()) {
            QStringDecoder declared(p.declaredEncoding.c_str());
            const std::optional<std::string> again =
                declared.isValid() ? decoded(*bytes, std::move(declared)) : std::nullopt;
            if (again != utf8)
                return notInItsEncoding();
        }
        return std::nullopt;
    }
    // A first parse that stops at an encoding of several bytes per character stops at the
    // declaration, before any element.
    Parse p;
    std::optional<Refusal> refused = parseText({stream, 0, {}}, nullptr, sink, p);
    if (!refused || !p.needsDecoding)
        return refused;
    const std::optional<std::string> bytes = wholeFile(stream);
    if (!bytes)
        return refusalOf(Refusal::Kind::Unreadable);
    const std::optional<std::string> utf8 =
        decoded(*bytes, QStringDecoder(p.unknownEncoding.c_str()));
    if (!utf8)
        return notInItsEncoding();
    Parse again;
    io::Stream text(*utf8);
    return parseText({text, 0, {}}, "UTF-8", sink, again);
}

Continuation continueWithExpat(io::Stream &stream, const Resume &resume,
                               const std::function<void(const PointElement &)> &found)
{
    // The context is written on the first line, in ASCII, and never longer than the markup it
    // stands for, so on the first line too it takes no more columns than the text before the
    // place (where expat counts a byte-order mark as a character); expat's places are then
    // moved to the place's line and column, without giving it the lines before.
    if (resume.line == 1 && static_cast<std::size_t>(resume.column) < resume.context.size())
        return {};
    // No entity is declared in a text the scanner read, so nothing is walked again.
    const std::function<void()> never = [] {};
    Parse p;
    Continuation c;
    if (std::optional<Refusal> refused =
            parseText({stream, resume.from, resume.context, resume.line, resume.column}, nullptr,
                      {found, never}, p)) {
        c.verdict = Continuation::Verdict::Refused;
        c.refusal = std::move(*refused);
    } else {
        c.verdict = Continuation::Verdict::WellFormed;
    }
    return c;
}

} // namespace gpx
