// The parser shared by the reader's parts: its state, and the steps of the descent over the
// byte rules of JSON's tokens (tokens.h), for reading values and for checking kept text alike.
// Not for callers.
//
// The parts: reader.cpp reads values by a recursive descent over the text, and with `out`
// null the same descent only checks; check.cpp judges the array elements that may be kept
// as text (the verdicts and the shape of the last element); kept.cpp reads
// kept text back.
#pragma once

#include "json/reader.h"

#include "text/utf8.h"
#include "json/heap.h"
#include "json/kept.h"
#include "json/numbers.h"
#include "json/stage1.h"
#include "json/tokens.h"

#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace json {

using detail::ArrRep;
using detail::isDigit;
using detail::kEscaped;
using detail::KeyRef;
using detail::Member;
using detail::newObj;
using detail::newStr;
using detail::NumberParts;
using detail::ObjRep;
using detail::sameKey;
using detail::SourceRep;
using detail::StrRep;
using detail::writtenAsIs;

namespace detail {

// Keys repeat across objects (every track point has "lat" and "lon"); a small direct-mapped
// cache lets objects of one file share one copy of each frequent key.
class KeyCache
{
public:
    KeyRef get(std::string_view key, bool loneSurrogate)
    {
        if (key.size() > 32)
            return KeyRef(newStr(key, loneSurrogate));
        std::uint32_t h = 2166136261u;
        for (char c : key)
            h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
        KeyRef &slot = slots_[h % slots_.size()];
        if (!slot || !sameKey(slot.get(), key) || slot->loneSurrogate != loneSurrogate)
            slot = KeyRef(newStr(key, loneSurrogate));
        return slot;
    }

private:
    std::array<KeyRef, 256> slots_{};
};

} // namespace detail

using detail::KeyCache;

// What checking an element's text tells: whether it may be kept as text, and whether the
// writer may then copy it as it stands. Its white space and its tokens are judged apart, so
// that an element's layout is known whatever its numbers (the shape of the last element
// keeps the one and takes the other from each element compared with it).
struct Form {
    // For reading into values, where nothing is kept and nothing needs checking.
    static constexpr Form unchecked() noexcept { return {false, false, false, false, false}; }

    // Its tokens say exactly what reading them would: no repeated member name, no escaped
    // name (repeats could not be told apart), no unpaired surrogate. The writer then writes
    // it by copying tokens in its own layout, formatting again only numbers that are not
    // in their shortest form and strings with escapes.
    bool keep = true;
    // Its strings have no escapes.
    bool plainStrings = true;
    // Its numbers stand in the writer's form.
    bool plainNumbers = true;
    // Its white space is the writer's but for the indentation and the line ends ("\r\n"
    // or "\n"): each item on a line of its own, one space after each colon, none elsewhere.
    // With plain tokens the writer then copies it line by line.
    bool lines = true;
    // Its white space is exactly the writer's at its depth.
    bool exactSpace = true;

    // Each of its tokens stands as the writer writes it.
    bool plain() const noexcept { return plainStrings && plainNumbers; }
    // It stands exactly as the writer writes it at its depth, white space and all.
    bool exact() const noexcept { return exactSpace && plain(); }

    // What a text is like that holds an element of this form: each holds only when it holds
    // for both.
    void meet(const Form &inner) noexcept
    {
        keep = keep && inner.keep;
        plainStrings = plainStrings && inner.plainStrings;
        plainNumbers = plainNumbers && inner.plainNumbers;
        lines = lines && inner.lines;
        exactSpace = exactSpace && inner.exactSpace;
    }
};

// The verdict on the text of one container that is an array element, found while checking
// the element that holds it and remembered until reading comes to it: an element that failed
// is read into values once, and its parts are never checked again.
struct Verdict {
    std::uint32_t length = 0;
    Form form = Form::unchecked();
};
struct Parser {
    Parser(std::string_view text, SourceRep *source)
        : begin(text.data()), p(text.data()), end(text.data() + text.size()), source(source)
    {}

    const char *begin;
    const char *p;
    const char *end;
    // What the first stage found in the window of the text that the descent is in; none
    // for the texts of kept elements, read again without it.
    std::unique_ptr<detail::TextIndex> index;
    SourceRep *source; // when set, elements may be kept as their text in it
    ParseError::Code error = ParseError::Code::None;
    KeyCache keys;
    std::vector<Member> members; // members of the objects being read, innermost last
    detail::Items items{
        detail::Items::Form::Compact};   // elements of the arrays being read, innermost last
    std::string scratch;                 // unescaped text of the string being read
    std::vector<std::string_view> names; // member names of the objects being read or checked
    std::vector<Verdict> verdicts;       // of the elements inside the one being read, in order
    std::size_t loneStrings = 0;         // strings and names read with an unpaired surrogate
    std::size_t nextVerdict = 0;

    // A live text (reader.h): `end` is how far its bytes are present, `last` where it ends.
    // At the start of each item of a container, the bytes ahead are made present when fewer
    // than half of the window are, and those behind are let go, a quarter of the window at a
    // time, when nothing points into them: outside any check, whose names lie in the text
    // (`checks`). An item that comes within kSlack of `end`, where a step might have looked
    // past it (no step looks more than 64 bytes ahead), makes the read untrustworthy
    // (`nearEnd`): then it is read again with the whole text present.
    LiveText *live = nullptr;
    const char *last = nullptr;
    const char *keptFrom = nullptr; // the bytes from here on have not been let go
    int checks = 0;
    bool nearEnd = false;
    std::size_t window = 0;
    static constexpr std::size_t kSlack = 4096;
    // At the start of an item: false when the read must be given up.
    bool ahead() noexcept
    {
        if (!live)
            return true;
        if (end != last) {
            if (static_cast<std::size_t>(end - p) < kSlack) {
                nearEnd = true;
                return false;
            }
            if (static_cast<std::size_t>(end - p) < window / 2) {
                const char *to = static_cast<std::size_t>(last - p) > window ? p + window : last;
                if (!live->ensure(static_cast<std::size_t>(end - begin),
                                  static_cast<std::size_t>(to - begin)))
                    return false;
                end = to;
            }
        }
        if (checks == 0 && static_cast<std::size_t>(p - keptFrom) >= window / 4) {
            live->release(0, static_cast<std::size_t>(p - begin));
            keptFrom = p;
        }
        return true;
    }

    // The last element kept at a depth, as its bytes but for its numbers: a track's points
    // differ from one another in their numbers only, so the next element is first compared
    // with it. Its bytes are a copy, since a live text lets go of the element's own.
    struct Shape {
        static constexpr int kNumbers = 8;
        const char *text = nullptr; // into `bytes`; null when there is none
        std::string bytes;
        std::size_t size = 0;
        int depth = 0;
        int numbers = 0;
        std::uint32_t numberAt[kNumbers]; // offsets of its numbers, and of their ends
        std::uint32_t numberEnd[kNumbers];
        Form form; // its form, less what its numbers say
    } shape;
    // While the full check goes through an element that may become the shape: where it
    // starts (null when none does), and its numbers, counted past kNumbers.
    const char *shapeFrom = nullptr;
    int shapeNumbers = 0;
    std::uint32_t shapeNumberAt[Shape::kNumbers], shapeNumberEnd[Shape::kNumbers];

    // An array of more elements than this, alone on the stack, takes the stack's storage.
    static constexpr std::size_t kTakeOver = 4096;
    // Past this many members an object finds repeated names in a hash.
    static constexpr std::size_t kScanLimit = 16;
    using NameIndex = std::unordered_map<std::string_view, std::size_t>;
    static constexpr std::size_t kNewName = SIZE_MAX;

    bool fail(ParseError::Code what)
    {
        if (error == ParseError::Code::None)
            error = what;
        return false;
    }

    void skipSpace() noexcept { p = detail::pastBlanks(p, end); }

    // Skips spaces and tabs; runs of spaces eight at a time.
    void skipIndentation() noexcept { p = detail::pastIndentation(p, end); }

    // Skips the white space where the writer puts a line break and `indent` spaces (nothing
    // when `indent` is negative), and notes whether it was just that.
    void gap(int indent, Form &form) noexcept
    {
        if (form.exactSpace) {
            const char *from = p;
            form.exactSpace = layout(indent);
            if (!form.exactSpace)
                form.lines = form.lines && lineBreak(from, indent);
        } else if (form.lines) {
            form.lines = skipLineBreak(indent);
        } else {
            skipSpace();
        }
    }

    // Whether the white space from `from` to p is a line break and an indentation of any
    // spaces and tabs, or nothing when `indent` is negative.
    bool lineBreak(const char *from, int indent) noexcept
    {
        const char *const to = p;
        p = from;
        const bool lines = skipLineBreak(indent);
        p = to;
        return lines;
    }

    // Skips white space and tells whether it was a line break ("\r\n" or "\n") and an
    // indentation of any spaces and tabs, or nothing when `indent` is negative.
    bool skipLineBreak(int indent) noexcept
    {
        if (indent >= 0) {
            if (p < end && *p == '\r')
                ++p;
            if (p == end || *p != '\n') {
                skipSpace();
                return false;
            }
            ++p;
            skipIndentation();
        }
        if (p < end && detail::kBlank[static_cast<unsigned char>(*p)]) {
            skipSpace();
            return false;
        }
        return true;
    }

    bool literal(std::string_view word) noexcept
    {
        if (static_cast<std::size_t>(end - p) < word.size() ||
            std::memcmp(p, word.data(), word.size()) != 0)
            return false;
        p += word.size();
        return true;
    }

    // Reads one value at p. With `out` null the text is only checked, and `form` learns
    // what the text is like.
    bool value(Value *out, int depth, Form &form);

    bool word(std::string_view text, Value *out, Value v);

    bool number(Value *out, Form &form);

    static void appendUtf8(std::string &s, std::uint32_t cp)
    {
        if (cp < 0x80) {
            s += static_cast<char>(cp);
        } else if (cp < 0x800) {
            s += static_cast<char>(0xC0 | (cp >> 6));
            s += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            s += static_cast<char>(0xE0 | (cp >> 12));
            s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            s += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            s += static_cast<char>(0xF0 | (cp >> 18));
            s += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            s += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }

    std::size_t utf8Length(const char *q) const noexcept
    {
        return text::utf8SequenceLength(std::string_view(q, static_cast<std::size_t>(end - q)), 0);
    }

    // At a backslash in a string: appends what the escape stands for to `scratch` and moves
    // past it. `lone` turns true for the escape of an unpaired surrogate.
    bool escape(bool &lone)
    {
        if (end - p < 2)
            return fail(ParseError::Code::UnterminatedString);
        const char e = p[1];
        p += 2;
        if (e == 'u')
            return unicodeEscape(lone);
        const char meant = kEscaped[static_cast<unsigned char>(e)];
        if (meant == 0)
            return fail(ParseError::Code::InvalidEscape);
        scratch += meant;
        return true;
    }

    // After "\u": four hex digits, joined with a following low surrogate's escape into one
    // character when they are a high surrogate.
    bool unicodeEscape(bool &lone)
    {
        long cp = detail::hex4(p, end);
        if (cp < 0)
            return fail(ParseError::Code::InvalidUnicodeEscape);
        p += 4;
        if (cp >= 0xD800 && cp <= 0xDBFF && end - p >= 6 && p[0] == '\\' && p[1] == 'u') {
            const long low = detail::hex4(p + 2, end);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                p += 6;
            }
        }
        if (cp >= 0xD800 && cp <= 0xDFFF)
            lone = true;
        appendUtf8(scratch, static_cast<std::uint32_t>(cp));
        return true;
    }

    // What a string stands for: a value, or a member's name, which is not kept when it is
    // escaped (it could repeat another name written otherwise).
    enum class Role : std::uint8_t { Value, Name };

    // At an opening quote: reads the string and hands `take` its text, unescaped, and whether
    // it holds an unpaired surrogate, as a reader hands events to a handler. The text lasts
    // only until the next string when it had escapes.
    template <typename Take> bool string(Role role, Form &form, Take &&take)
    {
        ++p;
        const char *run = p;
        bool escaped = false, lone = false;
        scratch.clear();
        for (;;) {
            p = runEnd(p);
            if (p == end)
                return fail(ParseError::Code::UnterminatedString);
            auto c = static_cast<unsigned char>(*p);
            if (c == '"')
                break;
            if (c < 0x20)
                return fail(ParseError::Code::ControlCharacter);
            if (c < 0x80 && c != '\\') {
                ++p;
                continue;
            }
            if (c >= 0x80) {
                std::size_t len = utf8Length(p);
                if (len == 0)
                    return fail(ParseError::Code::InvalidUtf8);
                p += len;
                continue;
            }
            // a backslash
            scratch.append(run, p);
            escaped = true;
            if (!escape(lone))
                return false;
            run = p;
        }
        std::string_view text(run, static_cast<std::size_t>(p - run));
        if (escaped) {
            scratch.append(text);
            text = scratch;
            form.plainStrings = false;
            form.keep = form.keep && role != Role::Name;
        }
        // A value that holds an unpaired surrogate cannot be written: not kept.
        form.keep = form.keep && !lone;
        loneStrings += lone;
        ++p; // closing quote
        if (text.size() > detail::kMaxStringSize)
            return fail(ParseError::Code::TooLarge);
        take(text, lone);
        return true;
    }

    // The end of the run of plain bytes in a string from q, a byte where a UTF-8 sequence
    // starts: where the first stage's index says, the string's well-formed characters beyond
    // ASCII included, or else by plainRun.
    const char *runEnd(const char *q) noexcept
    {
        if (!index)
            return detail::plainRun(q, end);
        const auto at = static_cast<std::size_t>(q - begin);
        if (!index->covers(at))
            index->build(std::string_view(begin, static_cast<std::size_t>(end - begin)), at,
                         detail::stage1Path());
        return begin + index->next(at);
    }

    // At the opening quote of a string without escapes and controls, as names and most
    // values are, when only checking: takes it whole, as string() would, without the work that
    // escapes and other bytes need. Else leaves p where it is, for string().
    bool plainString(std::string_view &name) noexcept
    {
        const char *q = runEnd(p + 1);
        if (q == end || *q != '"')
            return false;
        name = std::string_view(p + 1, static_cast<std::size_t>(q - p - 1));
        if (name.size() > detail::kMaxStringSize)
            return false;
        p = q + 1;
        return true;
    }

    // Skips white space and tells whether it was the writer's layout: nothing when `indent`
    // is negative, else a line break and `indent` spaces.
    bool layout(int indent) noexcept
    {
        // The common case first: a line break, the indentation, then no more white space.
        if (indent >= 0 && detail::writersLine(p, indent, end)) {
            p += indent + 1;
            return true;
        }
        const char *from = p;
        skipSpace();
        const auto n = static_cast<std::size_t>(p - from);
        if (indent < 0)
            return n == 0;
        return n == static_cast<std::size_t>(indent) + 1 && *from == '\n' &&
               detail::spaces(from + 1, indent, end);
    }

    // Arrays and objects at `depth` (1 for the top level): items stand at 2 * depth spaces,
    // the closing bracket at 2 * (depth - 1).
    bool array(Value *out, int depth, Form &form);

    // One element of an array. A container is checked once, with everything inside it; when
    // its text may be kept, it stays a slice of the text, and when not, it is read into a
    // value whose own elements take the verdicts found by that check.
    bool element(Value *out, int depth, Form &form, bool &usedSource);

    // How an element kept with this form at `depth` is written (kept.h).
    static int keptAs(const Form &f, int depth) noexcept;

    // Checks the container at p, an element of an array at `depth`, and notes its verdict.
    // The verdicts of the containers inside it are only needed when it cannot be kept.
    bool checkElement(int depth, Form &form);

    // Makes the element at `start`, just checked at `depth` and kept, the shape that the
    // next elements are compared with.
    void noteShape(const char *start, int depth);

    // Whether the element at p, in an array at `depth`, has the bytes of the last one kept
    // at that depth, but for its numbers, each a whole number token where that one had one.
    // The full check would then go the same way through it, and find the same form but for
    // what the numbers say; this tells the form without it, and gives false, with p and
    // `form` untouched, at the first difference.
    bool sameShape(int depth, Form &form) noexcept;

    // `loneFree`: no string or name read since the array opened had an unpaired surrogate.
    void assembleArray(Value *out, std::size_t base, bool usedSource, bool loneFree);

    bool object(Value *out, int depth, Form &form);

    // Reads a member into `members`. A repeated name keeps its first place and takes the
    // last value.
    bool member(int depth, std::size_t base, std::size_t nameBase,
                std::unique_ptr<NameIndex> &index);

    // Checks a member; a repeated name means that the text cannot be kept.
    bool checkMember(int depth, Form &form, std::size_t nameBase,
                     std::unique_ptr<NameIndex> &index);

    // Names are short: comparing them here costs less than a call to memcmp.
    static bool sameName(std::string_view a, std::string_view b) noexcept;

    // The place of `name` among the names of the object whose names start at names[from],
    // or kNewName when it is new, and then it is noted. Small objects scan their names;
    // from kScanLimit names on they are looked up in a hash, so that no object costs a
    // comparison of each name with every other.
    std::size_t noteName(std::string_view name, std::size_t from,
                         std::unique_ptr<NameIndex> &index);

    bool colon(Form &form);

    bool assembleObject(Value *out, std::size_t base);

    // After the opening bracket: the white space before the first item, or the closing
    // bracket of an empty container (then false, with p after it).
    bool opening(char close, int depth, Form &form);

    enum class Next : std::uint8_t { Item, Closed, Error };

    // After an item: the comma and the white space before the next item, or the closing
    // bracket and the white space before it.
    Next separator(char close, int depth, Form &form);
};

} // namespace json
