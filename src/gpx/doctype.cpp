#include "gpx/doctype.h"

#include "gpx/expatbase.h"

#include <expat.h>

#include <algorithm>

namespace gpx {

namespace {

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

DoctypeEnd plainDoctypeEnd(std::string_view text, bool whole)
{
    DoctypeEnd result;
    XML_Parser parser = XML_ParserCreateNS(nullptr, kSeparator);
    if (!parser)
        return result;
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
    bool failed = false;
    std::size_t piece = std::size_t{1} << 16;
    for (std::size_t from = 0; from < text.size() && !d.end && !d.changesBody; piece *= 2) {
        const std::size_t n = std::min({piece, kExpatPiece, text.size() - from});
        const bool last = whole && from + n == text.size();
        if (XML_Parse(parser, text.data() + from, static_cast<int>(n), last) != XML_STATUS_OK) {
            failed = true;
            break;
        }
        from += n;
    }
    XML_ParserFree(parser);
    if (d.changesBody)
        return result;
    result.end = d.end;
    result.unfinished = !whole && !failed && !d.end;
    return result;
}

} // namespace gpx
