// The writer: the result-file layout and one-line text, from values.
//
// The writer fills a buffer through a raw pointer, making room before each piece: millions of
// small appends to a std::string cost more than the formatting itself. With a sink, the buffer
// is handed over whenever it passes a chunk, so it stays small. Kept text (kept.h) is copied
// whole, line by line or token by token, whichever its verdict allows; a run of kept elements
// that stand in their text as they are written is one slice, which a sink is handed from the
// text itself.
#include "json/writer.h"

#include "json/heap.h"
#include "json/kept.h"
#include "json/numbers.h"
#include "json/shortest.h"
#include "json/tokens.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cstring>
#include <memory>
#include <type_traits>

namespace json {

using detail::formatDouble;
using detail::Member;
using detail::put;
using detail::StrRep;

struct Writer {
    Writer(std::string_view newline, bool pretty, const Sink *sink = nullptr)
        : newline(newline), pretty(pretty), sink(sink),
          indentation(std::string(newline) + std::string(2 * (kMaxDepth + 1), ' '))
    {
        buf.resize(sink ? kChunk + 4096 : 4096);
        p = buf.data();
    }

    std::string_view newline;
    bool pretty;
    const Sink *sink; // when set, takes the text in pieces of about kChunk bytes
    bool ok = true;
    std::string buf;
    char *p;
    std::unique_ptr<detail::EscapedStrings> escapes; // for strings of kept text with escapes
    std::string indentation; // a line end and the spaces of the deepest level a reader makes

    static constexpr std::size_t kChunk = std::size_t{1} << 20;
    static constexpr std::size_t kRunBytes = std::size_t{4} << 20;

    // The kept text written last, and from where it has not been let go: a live text is let
    // go of behind the writer a few chunks at a time.
    const detail::SourceRep *written = nullptr;
    const char *keptFrom = nullptr;
    void passed(const detail::ArrRep &in, const char *upTo) noexcept
    {
        if (in.source != written || upTo < keptFrom) {
            written = in.source;
            keptFrom = upTo;
        } else if (upTo - keptFrom >= static_cast<std::ptrdiff_t>(kRunBytes)) {
            written->letGo(written->text.data(), upTo);
            keptFrom = upTo;
        }
    }
    // Room for a scalar and its separator; strings and indentation ask for their own.
    static constexpr std::size_t kScalarRoom = 64;

    std::size_t used() const noexcept { return static_cast<std::size_t>(p - buf.data()); }

    void room(std::size_t n)
    {
        if (buf.size() - used() < n) [[unlikely]]
            grow(n);
    }

    [[gnu::noinline]] void grow(std::size_t n)
    {
        const std::size_t at = used();
        buf.resize(std::max(buf.size() * 2, at + n));
        p = buf.data() + at;
    }

    void maybeFlush()
    {
        if (sink && used() >= kChunk) {
            ok = ok && (*sink)(std::string_view(buf.data(), used()));
            p = buf.data();
        }
    }

    // What has been written, for the sink or as the whole text.
    std::string_view text() const noexcept { return {buf.data(), used()}; }

    void raw(std::string_view s)
    {
        room(s.size());
        std::memcpy(p, s.data(), s.size());
        p += s.size();
    }

    void lineAndIndent(int depth)
    {
        const auto spaces = static_cast<std::size_t>(depth) * 2;
        const std::size_t n = newline.size() + spaces;
        room(n + kScalarRoom);
        constexpr std::size_t kShort = 32; // within kScalarRoom: one fixed move
        if (n <= kShort) {
            std::memcpy(p, indentation.data(), kShort);
            p += n;
            return;
        }
        if (n <= indentation.size()) {
            std::memcpy(p, indentation.data(), n);
            p += n;
            return;
        }
        std::memcpy(p, newline.data(), newline.size());
        p += newline.size();
        std::memset(p, ' ', spaces);
        p += spaces;
    }

    // Bytes written as they are: all but controls, the quotation mark, the backslash, and the
    // lead byte 0xED, which may start the three-byte form of an unpaired surrogate.
    static constexpr std::array<bool, 256> kPlain = [] {
        std::array<bool, 256> t{};
        for (int c = 0; c < 256; ++c)
            t[static_cast<std::size_t>(c)] = c >= 0x20 && c != '"' && c != '\\' && c != 0xED;
        return t;
    }();

    // The escape of each byte that is written escaped: the short ones, then "\u00XX" for
    // the other control characters. Empty for the bytes written as they are.
    static constexpr std::array<std::string_view, 256> kEscapes = [] {
        std::array<std::string_view, 256> t{};
        t['"'] = "\\\"";
        t['\\'] = "\\\\";
        t['\n'] = "\\n";
        t['\r'] = "\\r";
        t['\t'] = "\\t";
        t['\b'] = "\\b";
        t['\f'] = "\\f";
        return t;
    }();
    static constexpr char kHex[] = "0123456789abcdef";

    void string(StrRep *rep)
    {
        const char *q = rep->data();
        const char *e = q + rep->size;
        // Each byte takes at most six (\u00XX), plus the quotes and what follows.
        room(rep->size * 6 + kScalarRoom);
        *p++ = '"';
        while (q < e) {
            const char *run = q;
            while (q < e && kPlain[static_cast<unsigned char>(*q)])
                ++q;
            std::memcpy(p, run, static_cast<std::size_t>(q - run));
            p += q - run;
            if (q == e)
                break;
            q = escaped(q, rep->loneSurrogate);
        }
        *p++ = '"';
    }

    // Writes the byte at q that the plain run stopped at, and gives what follows it.
    const char *escaped(const char *q, bool loneSurrogates)
    {
        const auto c = static_cast<unsigned char>(*q);
        if (c == 0xED) {
            if (!loneSurrogates || static_cast<unsigned char>(q[1]) < 0xA0) {
                *p++ = *q;
                return q + 1;
            }
            // The three-byte form of an unpaired surrogate is not UTF-8: shown as its escape
            // (only one-line text meets it; write() refuses such values first).
            const unsigned cp = 0xD000 | ((static_cast<unsigned char>(q[1]) & 0x3F) << 6) |
                                (static_cast<unsigned char>(q[2]) & 0x3F);
            p = put(p, "\\u");
            for (int shift = 12; shift >= 0; shift -= 4)
                *p++ = kHex[(cp >> shift) & 15];
            return q + 3;
        }
        if (const std::string_view escape = kEscapes[c]; !escape.empty()) {
            std::memcpy(p, escape.data(), escape.size());
            p += escape.size();
        } else { // another control character
            p = put(p, "\\u00");
            *p++ = kHex[c >> 4];
            *p++ = kHex[c & 15];
        }
        return q + 1;
    }

    void value(const Value &v, int depth)
    {
        using Tag = Value::Tag;
        room(kScalarRoom);
        switch (v.tag_) {
        case Tag::Null:
            p = put(p, "null");
            break;
        case Tag::Bool:
            p = v.i_ ? put(p, "true") : put(p, "false");
            break;
        case Tag::Int:
            p = std::to_chars(p, p + kScalarRoom, v.i_).ptr;
            break;
        case Tag::BigInt:
            raw(v.bigDigits());
            break;
        case Tag::Double:
            p = formatDouble(p, v.d_);
            break;
        case Tag::Raw:
            keptValue(v, depth);
            break;
        case Tag::Pair: // only in an array, which writes it with its names
            break;
        case Tag::String:
            string(v.s_);
            break;
        case Tag::Array:
            array(*v.a_, depth);
            break;
        case Tag::Object:
            object(*v.o_, depth);
            break;
        }
    }

    // Kept text is already in this layout when it was found to be so at this very depth;
    // else its lines or its tokens are copied in this layout.
    void keptValue(const Value &v, int depth)
    {
        if (!pretty)
            value(detail::readKept(v.rawText()), depth);
        else if (asItStands(v, depth))
            raw(v.rawText());
        else if (v.rawDepth() != detail::kRelaidTokens && v.rawDepth() != detail::kPlainTokens)
            keptLines(v.rawText(), depth);
        else
            kept(v.rawText(), depth, v.rawDepth() == detail::kPlainTokens);
    }

    // Whether the element kept as text `v` is written at `depth` by copying its text as it
    // stands: it was found in this very layout at this depth, with "\n" line ends.
    bool asItStands(const Value &v, int depth) const noexcept
    {
        return pretty && v.tag_ == Value::Tag::Raw && newline == "\n" &&
               detail::copiedWhole(v.rawDepth(), depth);
    }

    // The last of the elements from k on, below `to`, that follow one another in their text
    // with exactly what separator() writes between them at `depth` (a comma, the line end and
    // the indentation of the items), each copied as it stands as element k is: the run and what
    // is between its elements are one slice of the text.
    // A run ends before it passes kRunBytes, so that a live text (reader.h) is had a run at a
    // time.
    std::size_t runEnd(const detail::ArrRep &in, std::size_t k, std::size_t to,
                       int depth) const noexcept
    {
        const detail::Items &items = in.items;
        const std::size_t gap = newline.size() + 2 * static_cast<std::size_t>(depth + 1);
        if (gap > indentation.size())
            return k;
        const char *const first = items[k].rawText().data();
        for (std::string_view text = items[k].rawText(); k + 1 < to; ++k) {
            const Value next = items[k + 1];
            const char *const after = text.data() + text.size();
            // The elements of one flat array are slices of one text.
            if (!asItStands(next, depth + 1) ||
                static_cast<const char *>(next.p_) - after !=
                    static_cast<std::ptrdiff_t>(gap + 1) ||
                after - first > static_cast<std::ptrdiff_t>(kRunBytes))
                break;
            if (!in.source->have(std::string_view(after, next.rawText().data() +
                                                             next.rawText().size() - after)) ||
                *after != ',')
                break;
            text = next.rawText();
            const auto room = static_cast<std::size_t>(text.data() + text.size() - (after + 1));
            if (!detail::sameBytes(after + 1, indentation.data(), gap,
                                   std::min(room, indentation.size())))
                break;
        }
        return k;
    }

    // Writes `n` bytes of kept text as they stand. With a sink, a slice of a chunk or more is
    // handed to it from the text itself, a chunk at a time after what was written before it,
    // so that the bytes of a kept track are never copied on their way out; shorter ones are
    // copied.
    void slice(const char *q, std::size_t n)
    {
        if (sink && n >= kChunk) {
            if (used() > 0) {
                ok = ok && (*sink)(text());
                p = buf.data();
            }
            while (n > 0 && ok) {
                const std::size_t part = std::min(n, kChunk);
                ok = (*sink)(std::string_view(q, part));
                q += part;
                n -= part;
            }
            return;
        }
        while (n > 0) {
            const std::size_t part =
                sink ? std::min(n, std::max(buf.size() - used(), kScalarRoom)) : n;
            raw(std::string_view(q, part));
            q += part;
            n -= part;
            maybeFlush();
        }
    }

    // A spliced array is written piece by piece, each element with the array that holds it.
    // A run of kept elements that stand in the text one after another as they are written is
    // copied as one slice of the text.
    void array(const detail::ArrRep &a, int depth)
    {
        if (a.size() == 0) {
            p = put(p, "[]");
            return;
        }
        *p++ = '[';
        std::size_t i = 0;
        detail::eachFlatRange(
            a, 0, a.size(),
            [this, &i, depth](const detail::ArrRep &in, std::size_t k, std::size_t to) {
                const detail::Items &items = in.items;
                while (k < to && ok) {
                    const Value item = items[k];
                    separator(i++, depth);
                    if (item.tag_ == Value::Tag::Pair) {
                        pair(item.pair(), *in.pairs, depth + 1);
                    } else if (item.tag_ != Value::Tag::Raw) {
                        value(item, depth + 1);
                    } else if (!in.source->have(item.rawText())) {
                        ok = false; // a live text that changed (reader.h): nothing is written
                    } else if (asItStands(item, depth + 1)) {
                        const std::size_t last = runEnd(in, k, to, depth);
                        const std::string_view first = item.rawText();
                        const std::string_view final = items[last].rawText();
                        slice(first.data(),
                              static_cast<std::size_t>(final.data() + final.size() - first.data()));
                        passed(in, final.data() + final.size());
                        i += last - k;
                        k = last;
                    } else {
                        value(item, depth + 1);
                        passed(in, item.rawText().data() + item.rawText().size());
                    }
                    ++k;
                    maybeFlush();
                }
            });
        close(depth, ']');
    }

    // An element of a pair array, as object() writes the object of its two doubles.
    void pair(const double *d, const detail::PairsRep &names, int depth)
    {
        room(kScalarRoom);
        *p++ = '{';
        for (int k = 0; k < 2; ++k) {
            separator(static_cast<std::size_t>(k), depth);
            string(names.names[k].get());
            colon();
            room(kScalarRoom);
            p = formatDouble(p, d[k]);
        }
        close(depth, '}');
    }

    void object(detail::ObjRep &o, int depth)
    {
        if (o.size == 0) {
            p = put(p, "{}");
            return;
        }
        *p++ = '{';
        Member *m = o.items();
        for (std::uint32_t i = 0; i < o.size && ok; ++i) {
            separator(i, depth);
            string(m[i].key.get());
            colon();
            value(m[i].value, depth + 1);
            maybeFlush();
        }
        close(depth, '}');
    }

    // Kept text at `depth`, token by token: white space gives way to this layout. Unless the
    // reader found every token `plain`, the few tokens that it would not give back as they
    // stand (numbers not in the writer's form, strings with escapes) are read and written
    // as values are.
    void kept(std::string_view text, int depth, bool plain)
    {
        const char *q = text.data();
        const char *const e = q + text.size();
        for (;;) {
            q = detail::pastBlanks(q, e);
            if (q == e)
                break;
            switch (*q) {
            case '"':
                q = keptString(q, e, plain);
                break;
            case '{':
            case '[': {
                const char open = *q++;
                q = detail::pastBlanks(q, e);
                room(2);
                *p++ = open;
                if (*q == '}' || *q == ']')
                    *p++ = *q++;
                else
                    lineAndIndent(++depth);
                break;
            }
            case '}':
            case ']':
                lineAndIndent(--depth);
                *p++ = *q++;
                break;
            case ',':
                room(1);
                *p++ = ',';
                ++q;
                maybeFlush();
                lineAndIndent(depth);
                break;
            case ':':
                colon();
                ++q;
                break;
            default:
                q = keptScalar(q, e, plain);
                break;
            }
        }
    }

    // Kept text whose lines hold what the writer's lines hold: each line is copied after this
    // layout's line end and indentation. A line that opens a container ends with its bracket,
    // and one that closes a container starts with its bracket.
    void keptLines(std::string_view text, int depth)
    {
        const char *q = text.data();
        const char *const e = q + text.size();
        for (bool first = true;; first = false) {
            const char *lineEnd = detail::findLineEnd(q, e);
            const char *stop = lineEnd ? lineEnd : e;
            if (stop[-1] == '\r')
                --stop;
            if (!first)
                lineAndIndent(*q == '}' || *q == ']' ? --depth : depth);
            copy(q, static_cast<std::size_t>(stop - q), e);
            if (stop[-1] == '{' || stop[-1] == '[')
                ++depth;
            if (!lineEnd)
                break;
            maybeFlush();
            q = detail::pastIndentation(lineEnd + 1, e);
        }
    }

    // Copies a token of kept text that ends before `limit`: short ones in one fixed move.
    void copy(const char *q, std::size_t n, const char *limit)
    {
        constexpr std::size_t kShort = 32;
        room(std::max(n, kShort));
        if (n <= kShort && limit - q >= static_cast<std::ptrdiff_t>(kShort))
            std::memcpy(p, q, kShort);
        else if (n <= kShort) // near the end of the element: two moves that overlap, within it
            copyShort(q, n);
        else
            std::memcpy(p, q, n);
        p += n;
    }

    // Copies n bytes (at most 32) at q to p in two fixed moves of the widest size that fits
    // twice, overlapping in the middle: the last tokens of an element, its closing bracket
    // above all, without a call to memcpy for each.
    void copyShort(const char *q, std::size_t n) noexcept
    {
        auto twice = [this, q, n](auto width) {
            std::memcpy(p, q, width);
            std::memcpy(p + n - width, q + n - width, width);
        };
        if (n >= 16)
            twice(std::integral_constant<std::size_t, 16>{});
        else if (n >= 8)
            twice(std::integral_constant<std::size_t, 8>{});
        else if (n >= 4)
            twice(std::integral_constant<std::size_t, 4>{});
        else if (n > 0) {
            p[0] = q[0];
            p[n / 2] = q[n / 2];
            p[n - 1] = q[n - 1];
        }
    }

    // A string of kept text, which the reader has found whole and well formed.
    const char *keptString(const char *q, const char *e, bool plain)
    {
        const char *r = q + 1;
        bool escaped = false;
        while (*(r = detail::quoteOrBackslash(r, e)) != '"') { // a backslash, and what it escapes
            escaped = true;
            r += 2;
        }
        ++r;
        if (plain || !escaped) {
            copy(q, static_cast<std::size_t>(r - q), e);
            return r;
        }
        if (!escapes)
            escapes = std::make_unique<detail::EscapedStrings>();
        string(escapes->read(std::string_view(q, static_cast<std::size_t>(r - q))).get());
        return r;
    }

    // A number or a word (true, NaN, -Infinity...) of kept text.
    const char *keptScalar(const char *q, const char *e, bool plain)
    {
        const char lead = *q == '-' && e - q > 1 ? q[1] : *q;
        if (plain || !detail::isDigit(lead)) {
            const char *r = q;
            while (r < e && !kEndsScalar[static_cast<unsigned char>(*r)])
                ++r;
            copy(q, static_cast<std::size_t>(r - q), e);
            return r;
        }
        detail::NumberParts n;
        const char *const r = detail::splitNumber(q, e, n); // accepted by the reader
        const std::string_view token = n.text;
        if (detail::writtenAsIs(n))
            copy(q, token.size(), e);
        else if (n.point || n.exponent)
            keptDouble(n, decimalToDouble(token));
        else
            value(*Value::integerFromDecimal(token), 0);
        return r;
    }

    // A double of kept text that is not in the writer's form: for 16 or 17 digits, the form
    // found by placing the text and its shorter neighbours against d's bounds; else its
    // rounded digits when they are the shortest form; else formatted again.
    void keptDouble(const detail::NumberParts &n, double d)
    {
        char form[detail::kLongestRounded + 8];
        const char *stop = detail::shortestForm(n, d, form);
        if (!stop)
            stop = detail::roundedForm(n, d, form);
        if (stop)
            raw(std::string_view(form, static_cast<std::size_t>(stop - form)));
        else
            value(Value(d), 0);
    }

    // The bytes that end a number or a word in kept text.
    static constexpr std::array<bool, 256> kEndsScalar = [] {
        std::array<bool, 256> t = detail::kBlank;
        for (const char c : {',', ']', '}', ':'})
            t[static_cast<unsigned char>(c)] = true;
        return t;
    }();

    // After a member's name: the writer's one space after the colon.
    void colon()
    {
        room(2);
        p = put(p, ": ");
    }

    // Before item i of a container opened at `depth`.
    void separator(std::size_t i, int depth)
    {
        room(2);
        if (pretty) {
            if (i > 0)
                *p++ = ',';
            lineAndIndent(depth + 1);
        } else if (i > 0) {
            p = put(p, ", ");
        }
    }

    void close(int depth, char bracket)
    {
        if (pretty)
            lineAndIndent(depth);
        room(1);
        *p++ = bracket;
    }
};

bool encodable(const Value &value) noexcept
{
    switch (value.tag_) {
    case Value::Tag::String:
        return !value.s_->loneSurrogate;
    case Value::Tag::Array:
        return value.a_->knownLoneFree() ||
               value.a_->all([](const Value &v, const detail::ArrRep &) { return encodable(v); });
    case Value::Tag::Object: {
        Member *m = value.o_->items();
        for (std::uint32_t i = 0; i < value.o_->size; ++i) {
            if (m[i].key->loneSurrogate || !encodable(m[i].value))
                return false;
        }
        return true;
    }
    default: // the reader keeps no text that holds an unpaired surrogate
        return true;
    }
}

bool write(const Value &value, std::string_view newline, const Sink &sink)
{
    if (!encodable(value))
        return false;
    Writer writer(newline, true, &sink);
    writer.value(value, 0);
    return writer.ok && (writer.used() == 0 || sink(writer.text()));
}

std::optional<std::string> write(const Value &value, std::string_view newline)
{
    std::string out;
    if (!write(value, newline, [&out](std::string_view piece) {
            out.append(piece);
            return true;
        }))
        return std::nullopt;
    return out;
}

std::string writeCompact(const Value &value)
{
    Writer writer({}, false);
    writer.value(value, 0);
    writer.buf.resize(writer.used());
    return std::move(writer.buf);
}

} // namespace json
