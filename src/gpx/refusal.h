// Why the GPX layer refuses a file, as facts: the kind of refusal, the XML error, and the
// place, for the application to put in words.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace gpx {

// Why expat found a text not well-formed, as far as what is said of it differs: each of its
// errors that a user can be told apart, the others as Other. The GPX layer alone sets it
// from expat's own code, so that no one above it needs expat.
enum class XmlError {
    None,                       // no XML error
    Syntax,                     // a syntax error
    InvalidToken,               // a character or name XML does not allow
    NoElements,                 // no element, or the text ends inside one (see elementSeen)
    Unclosed,                   // the text ends inside a token or a character
    TagMismatch,                // an end tag that is not the start tag's
    DuplicateAttribute,         // an attribute twice in one element
    JunkAfterDocElement,        // text after the document's element
    ParamEntityRef,             // a parameter entity outside the DTD
    UndefinedEntity,            // an entity that is not declared
    RecursiveEntityRef,         // an entity that refers to itself
    AsyncEntity,                // an entity that does not hold whole elements
    BadCharRef,                 // a character reference to no allowed character
    BinaryEntityRef,            // a reference to an unparsed entity
    AttributeExternalEntityRef, // an external entity in an attribute
    MisplacedXmlPi,             // the XML declaration not at the start
    UnknownEncoding,            // an encoding that is not known (its name in `name`)
    IncorrectEncoding,          // the declared encoding is not the text's
    UnclosedCdataSection,       // a CDATA section that is not closed
    UnboundPrefix,              // a prefix that is not declared (its name in `name`)
    UndeclaringPrefix,          // a prefix bound to an empty namespace
    XmlDecl,                    // an XML declaration that is not valid
    PublicId,                   // a public identifier that is not valid
    ReservedPrefix,             // the reserved prefixes xml and xmlns, or their namespaces
    Other,                      // any other of expat's errors
};

struct Refusal {
    enum class Kind {
        Unreadable,       // the file could not be read
        Changed,          // the file changed while it was read
        Empty,            // nothing but white space
        NoMemory,         // expat could not get the memory to start
        EntitiesTooLarge, // references past kMaxEntityExpansion characters, or expat's own guard
        NotInItsEncoding, // bytes that do not decode in the encoding the file is decoded from
        NotUtf8,          // a byte that begins no UTF-8 sequence where UTF-8 is read
        NotWellFormed,    // expat's verdict, with its code
    };
    Kind kind = Kind::NotWellFormed;
    XmlError xmlError = XmlError::None; // of NotWellFormed and EntitiesTooLarge
    // Where, both from 1, the column in characters: of NotWellFormed as expat counts them
    // (with a byte-order mark as a character), of NotUtf8 at the byte.
    std::int64_t line = 0;
    std::int64_t column = 0;
    // Of NotUtf8, the file's byte; of NotWellFormed, the byte where expat stopped in the text
    // it read (the file's bytes, or their UTF-8 when the file was decoded first).
    std::size_t byte = 0;
    // Of NotWellFormed: whether an element had started before expat stopped; the name of the
    // encoding expat does not know (XmlError::UnknownEncoding) or the prefix that is not
    // bound, when it could be found (XmlError::UnboundPrefix); otherwise empty.
    bool elementSeen = false;
    std::string name;

    bool operator==(const Refusal &) const = default;
};

// A refusal of a kind that says nothing more.
inline Refusal refusalOf(Refusal::Kind kind)
{
    Refusal r;
    r.kind = kind;
    return r;
}

} // namespace gpx
