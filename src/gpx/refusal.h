// Why the GPX layer refuses a file, as facts: the kind of refusal, expat's error code, and
// the place, for the application to put in words.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace gpx {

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
    int expatCode = 0; // XML_Error of NotWellFormed and EntitiesTooLarge, 0 for none
    // Where, both from 1, the column in characters: of NotWellFormed as expat counts them
    // (with a byte-order mark as a character), of NotUtf8 at the byte.
    std::int64_t line = 0;
    std::int64_t column = 0;
    // Of NotUtf8, the file's byte; of NotWellFormed, the byte where expat stopped in the text
    // it read (the file's bytes, or their UTF-8 when the file was decoded first).
    std::size_t byte = 0;
    // Of NotWellFormed: whether an element had started before expat stopped; the name of the
    // encoding expat does not know (XML_ERROR_UNKNOWN_ENCODING) or the prefix that is not
    // bound, when it could be found (XML_ERROR_UNBOUND_PREFIX); otherwise empty.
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
