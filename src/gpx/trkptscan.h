// A fast reader for the common form of GPX files, used before the full XML parser.
//
// GPX files of millions of points take seconds through a general XML parser that builds a
// UTF-16 string for every name and attribute. This scanner walks the UTF-8 bytes once and
// reports each `trkpt` element with the raw texts of its `lat` and `lon` attributes.
//
// It knows a strict subset of XML: UTF-8, with an optional byte-order mark and XML
// declaration, or ISO-8859-1 when the declaration says so (each byte is then one character,
// so nothing needs transcoding); no DOCTYPE; ASCII names; and in text and attribute values
// only the five predefined entities and character references. Within that subset it checks
// every well-formedness and
// namespace rule. Whatever lies outside, malformed text included, makes it give up, and the
// caller then reads the file with the full parser, which decides. So the scanner never has to
// be right about a file it cannot read, only about the ones it accepts.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace trkptscan {

// A `trkpt` element below the root, in the namespace asked for or in none.
struct Trkpt {
    bool inNamespace;
    std::optional<std::string_view> lat; // the attribute's text, when present
    std::optional<std::string_view> lon;
};

// Walks `text`, calling `found` for each such element in document order. Gives false when
// the text is outside the subset or not well-formed; `found` may have been called by then.
bool scan(std::string_view text, std::string_view namespaceUri,
          const std::function<void(const Trkpt &)> &found);

// The same for a text that was in another encoding and is given decoded, in UTF-8: no
// byte-order mark is skipped, and the XML declaration may name any encoding. That name is
// put in `declared` (empty when there is none), for the caller to make sure that it decodes
// the file to the same text.
bool scanDecoded(std::string_view utf8, std::string_view namespaceUri,
                 const std::function<void(const Trkpt &)> &found, std::string &declared);

} // namespace trkptscan
