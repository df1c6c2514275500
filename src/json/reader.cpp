// The reader: a recursive descent over the text, which can keep elements as text (kept.h).
//
// Elements are gathered on two stacks shared by all levels (members and items), so that a
// container is allocated once at its final size. With the text kept, each array element that
// opens a container is first only checked, with everything inside it, in one pass: when its
// text may be kept, it stays a slice of the text. When not, it is read into values, and the
// verdicts found by that one check serve the arrays inside it, so that no text is checked
// twice however deep the element. Member names are found by a scan in small objects and in
// a hash past a few members, so no object costs a comparison of each name with every other.
#include "reader.h"

#include "heap.h"
#include "kept.h"
#include "numbers.h"
#include "utf8.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <unordered_map>
#include <vector>

namespace json {

using detail::ArrRep;
using detail::isDigit;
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

namespace {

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

} // namespace

// What checking an element's text tells: whether it may be kept as text, and whether the
// writer may then copy it as it stands.
struct Form {
    // For reading into values, where nothing is kept and nothing needs checking.
    static constexpr Form unchecked() noexcept { return {false, false, false, false}; }

    // Its tokens say exactly what reading them would: no repeated member name, no escaped
    // name (repeats could not be told apart), no unpaired surrogate. The writer then writes
    // it by copying tokens in its own layout, formatting again only numbers that are not
    // in their shortest form and strings with escapes.
    bool keep = true;
    // Each of its tokens stands as the writer writes it: numbers in the writer's form and
    // strings without escapes.
    bool plain = true;
    // Its white space is the writer's but for the indentation and the line ends ("\r\n"
    // or "\n"): each item on a line of its own, one space after each colon, none elsewhere.
    // With plain tokens the writer then copies it line by line.
    bool lines = true;
    // It also stands exactly as the writer writes it at its depth, white space and all.
    bool exact = true;

    // What a text is like that holds an element of this form: each holds only when it holds
    // for both.
    void meet(const Form &inner) noexcept
    {
        keep = keep && inner.keep;
        plain = plain && inner.plain;
        lines = lines && inner.lines;
        exact = exact && inner.exact;
    }
};

// What each one-letter escape stands for; 0 for a letter that is no escape (\u is read apart).
constexpr std::array<char, 256> kEscaped = [] {
    std::array<char, 256> t{};
    t['"'] = '"';
    t['\\'] = '\\';
    t['/'] = '/';
    t['b'] = '\b';
    t['f'] = '\f';
    t['n'] = '\n';
    t['r'] = '\r';
    t['t'] = '\t';
    return t;
}();

// The verdict on the text of one container that is an array element, found while checking
// the element that holds it and remembered until reading comes to it: an element that failed
// is read into values once, and its parts are never checked again.
struct Verdict {
    std::uint32_t length = 0;
    Form form = Form::unchecked();
};

struct Parser {
    Parser(std::string_view text, SourceRep *source)
        : p(text.data()), end(text.data() + text.size()), source(source)
    {}

    const char *p;
    const char *end;
    SourceRep *source; // when set, elements may be kept as their text in it
    ParseError::Code error = ParseError::Code::None;
    KeyCache keys;
    std::vector<Member> members;         // members of the objects being read, innermost last
    std::vector<Value> items;            // elements of the arrays being read, innermost last
    std::string scratch;                 // unescaped text of the string being read
    std::vector<std::string_view> names; // member names of the objects being read or checked
    std::vector<Verdict> verdicts;       // of the elements inside the one being read, in order
    std::size_t nextVerdict = 0;

    // The last element that passed the quick check, as its bytes but for its numbers: a
    // track's points differ from one another in their numbers only, so the next element is
    // first compared with it. Its text lives in the text being read.
    struct Shape {
        static constexpr int kNumbers = 8;
        const char *text = nullptr; // null when there is none
        std::size_t size = 0;
        int depth = 0;
        int numbers = 0;
        std::uint32_t numberAt[kNumbers]; // offsets of its numbers, and of their ends
        std::uint32_t numberEnd[kNumbers];
        bool lines = false, exact = false; // its form, less what its numbers say
    } shape;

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

    // The bytes that stand for themselves in a string: ASCII but controls, '"' and '\\'.
    static constexpr std::array<bool, 256> kStringPlain = [] {
        std::array<bool, 256> t{};
        for (int c = 0x20; c < 0x80; ++c)
            t[static_cast<std::size_t>(c)] = c != '"' && c != '\\';
        return t;
    }();

    void skipSpace() noexcept { p = detail::pastBlanks(p, end); }

    // Skips spaces and tabs; runs of spaces eight at a time.
    void skipIndentation() noexcept
    {
        p = detail::pastEightSpaces(p, end);
        while (p < end && (*p == ' ' || *p == '\t'))
            ++p;
    }

    // Whether the `n` bytes at q, all within the text, are spaces; eight at a time, inline:
    // a call to memcmp for each line costs more than the comparison.
    bool spaces(const char *q, int n) const noexcept
    {
        const char *past = detail::pastEightSpaces(q, q + n);
        n -= static_cast<int>(past - q);
        q = past;
        if (n >= 8)
            return false;
        if (n > 0 && end - q >= 8) { // the last few in one word, masked
            std::uint64_t eight;
            std::memcpy(&eight, q, 8);
            const std::uint64_t mask = ~std::uint64_t{0} >> (64 - 8 * n);
            if constexpr (std::endian::native == std::endian::little)
                return ((eight ^ detail::kEightSpaces) & mask) == 0;
        }
        for (; n > 0; ++q, --n) {
            if (*q != ' ')
                return false;
        }
        return true;
    }

    // Whether q starts a line break and `indent` spaces (indent >= 0) that the next token
    // follows, as the writer lays lines out. An indentation of up to fourteen spaces is tested
    // in one mask of sixteen bytes where SSE2 is there.
    bool writersLine(const char *q, int indent) const noexcept
    {
        if (end - q <= indent + 1 || *q != '\n' ||
            detail::kBlank[static_cast<unsigned char>(q[indent + 1])])
            return false;
#if defined(__SSE2__)
        if (indent <= 14 && end - q >= 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(q));
            const auto spaced =
                static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8(' '))));
            const unsigned want = (1u << (indent + 1)) - 2; // bytes 1 to indent
            return (spaced & want) == want;
        }
#endif
        return spaces(q + 1, indent);
    }

    // Skips the white space where the writer puts a line break and `indent` spaces (nothing
    // when `indent` is negative), and notes whether it was just that.
    void gap(int indent, Form &form) noexcept
    {
        if (form.exact) {
            const char *from = p;
            form.exact = layout(indent);
            if (!form.exact)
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
    bool value(Value *out, int depth, Form &form)
    {
        if (p == end)
            return fail(ParseError::Code::EndOfInput);
        switch (*p) {
        case '{':
            return object(out, depth + 1, form);
        case '[':
            return array(out, depth + 1, form);
        case '"': {
            if (std::string_view text; !out && plainString(text))
                return true;
            return string(Role::Value, form, [out](std::string_view text, bool lone) {
                if (out)
                    *out = Value(Value::Tag::String, newStr(text, lone));
            });
        }
        case 't':
            return word("true", out, Value(true));
        case 'f':
            return word("false", out, Value(false));
        case 'n':
            return word("null", out, Value());
        case 'N':
            return word("NaN", out, Value(std::numeric_limits<double>::quiet_NaN()));
        case 'I':
            return word("Infinity", out, Value(HUGE_VAL));
        default:
            return number(out, form);
        }
    }

    bool word(std::string_view text, Value *out, Value v)
    {
        if (!literal(text))
            return fail(ParseError::Code::InvalidLiteral);
        if (out)
            *out = std::move(v);
        return true;
    }

    bool number(Value *out, Form &form)
    {
        if (*p == '-' && end - p > 1 && p[1] == 'I') {
            ++p;
            return word("Infinity", out, Value(-HUGE_VAL));
        }
        NumberParts n;
        const char *stop = detail::splitNumber(p, end, n);
        if (!stop) {
            p = n.text.data() + n.text.size();
            return fail(n.point || n.exponent ? ParseError::Code::DigitExpected
                                              : ParseError::Code::InvalidValue);
        }
        p = stop;
        const bool asIs = writtenAsIs(n);
        form.plain = form.plain && asIs;
        form.exact = form.exact && asIs;
        if (out)
            *out = detail::numberValue(n);
        return true;
    }

    static int hexDigit(char c) noexcept
    {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    }

    // Reads the four hex digits of a \u escape at q; -1 when they are not there.
    long hex4(const char *q) const noexcept
    {
        if (end - q < 4)
            return -1;
        long v = 0;
        for (int k = 0; k < 4; ++k) {
            int h = hexDigit(q[k]);
            if (h < 0)
                return -1;
            v = v * 16 + h;
        }
        return v;
    }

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
        long cp = hex4(p);
        if (cp < 0)
            return fail(ParseError::Code::InvalidUnicodeEscape);
        p += 4;
        if (cp >= 0xD800 && cp <= 0xDBFF && end - p >= 6 && p[0] == '\\' && p[1] == 'u') {
            const long low = hex4(p + 2);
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
            p = plainRun(p, end);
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
            form.plain = form.exact = false;
            form.keep = form.keep && role != Role::Name;
        }
        // A value that holds an unpaired surrogate cannot be written: not kept.
        form.keep = form.keep && !lone;
        ++p; // closing quote
        if (text.size() > detail::kMaxStringSize)
            return fail(ParseError::Code::TooLarge);
        take(text, lone);
        return true;
    }

    // The end of the run of bytes from q, before e, that stand for themselves in a string
    // (kStringPlain). Eight at a time: in a little-endian word, a byte below 0x20 borrows in
    // the subtraction, the quote and the backslash are zero after the exclusive or, and bytes
    // from 0x80 on have their top bit; each test flags the first such byte exactly (a borrow
    // only spoils the bytes above it), so the lowest flag of the three is the end of the run.
    static const char *plainRun(const char *q, const char *e) noexcept
    {
        if constexpr (std::endian::native == std::endian::little) {
            using detail::kHighBits, detail::kOnes, detail::zeroBytes;
            for (std::uint64_t w; e - q >= 8; q += 8) {
                std::memcpy(&w, q, 8);
                const std::uint64_t stop = ((w - 0x20 * kOnes) & ~w & kHighBits) | (w & kHighBits) |
                                           zeroBytes(w ^ ('"' * kOnes)) |
                                           zeroBytes(w ^ ('\\' * kOnes));
                if (stop != 0)
                    return q + std::countr_zero(stop) / 8;
            }
        }
        while (q < e && kStringPlain[static_cast<unsigned char>(*q)])
            ++q;
        return q;
    }

    // At the opening quote of a string that is all plain ASCII, as names and most values
    // are, when only checking: takes it whole, as string() would, without the work that
    // escapes and other bytes need. Else leaves p where it is, for string().
    bool plainString(std::string_view &name) noexcept
    {
        const char *q = plainRun(p + 1, end);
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
        if (indent >= 0 && writersLine(p, indent)) {
            p += indent + 1;
            return true;
        }
        const char *from = p;
        skipSpace();
        const auto n = static_cast<std::size_t>(p - from);
        if (indent < 0)
            return n == 0;
        if (n != static_cast<std::size_t>(indent) + 1 || *from != '\n')
            return false;
        for (const char *q = from + 1; q < p; ++q) {
            if (*q != ' ')
                return false;
        }
        return true;
    }

    // Arrays and objects at `depth` (1 for the top level): items stand at 2 * depth spaces,
    // the closing bracket at 2 * (depth - 1).
    bool array(Value *out, int depth, Form &form)
    {
        if (depth > kMaxDepth)
            return fail(ParseError::Code::TooDeep);
        ++p;
        const std::size_t base = items.size();
        bool usedSource = false;
        if (opening(']', depth, form)) {
            for (;;) {
                if (p == end)
                    return fail(ParseError::Code::EndOfInput);
                if (!element(out, depth, form, usedSource))
                    return false;
                const Next next = separator(']', depth, form);
                if (next == Next::Error)
                    return fail(ParseError::Code::ExpectedCommaOrBracket);
                if (next == Next::Closed)
                    break;
            }
        }
        if (out)
            assembleArray(out, base, usedSource);
        return true;
    }

    // One element of an array. A container is checked once, with everything inside it; when
    // its text may be kept, it stays a slice of the text, and when not, it is read into a
    // value whose own elements take the verdicts found by that check.
    bool element(Value *out, int depth, Form &form, bool &usedSource)
    {
        const bool container = source && (*p == '{' || *p == '[');
        if (!out)
            return container ? checkElement(depth, form) : value(nullptr, depth, form);
        if (container) {
            const char *start = p;
            if (nextVerdict == verdicts.size()) {
                // Most elements pass the quick check, and are kept at once.
                if (Form quick; sameShape(depth, quick) || quickCheck(depth, quick)) {
                    items.push_back(Value::raw(start, static_cast<std::size_t>(p - start),
                                               keptAs(quick, depth)));
                    usedSource = true;
                    return true;
                }
                verdicts.clear();
                nextVerdict = 0;
                Form outer;
                if (!checkElement(depth, outer))
                    return false;
                p = start;
            }
            const Verdict verdict = verdicts[nextVerdict++];
            if (verdict.form.keep) {
                p = start + verdict.length;
                items.push_back(Value::raw(start, verdict.length, keptAs(verdict.form, depth)));
                usedSource = true;
                return true;
            }
        }
        Value v;
        Form ignored = Form::unchecked();
        if (!value(&v, depth, ignored))
            return false;
        items.push_back(std::move(v));
        return true;
    }

    // How an element kept with this form at `depth` is written (kept.h).
    static int keptAs(const Form &f, int depth) noexcept
    {
        if (f.exact && depth < detail::kFirstMark)
            return depth;
        return f.plain && f.lines ? detail::kReindentedLines
               : f.plain          ? detail::kPlainTokens
                                  : detail::kRelaidTokens;
    }

    // Checks the container at p, an element of an array at `depth`, and notes its verdict.
    // The verdicts of the containers inside it are only needed when it cannot be kept. The
    // quick check is not tried again on the elements inside: the one that failed it went at
    // least as deep, and each of a deep chain's levels would try it again.
    bool checkElement(int depth, Form &form)
    {
        const char *start = p;
        const std::size_t slot = verdicts.size();
        verdicts.emplace_back();
        Form inner;
        if (!value(nullptr, depth, inner))
            return false;
        const auto length = static_cast<std::size_t>(p - start);
        inner.keep = inner.keep && length < detail::kRawLengthLimit;
        verdicts[slot] = {static_cast<std::uint32_t>(length), inner};
        if (inner.keep)
            verdicts.resize(slot + 1);
        form.meet(inner);
        return true;
    }

    // Whether the element at p, in an array at `depth`, has the bytes of the last one that
    // passed the quick check at that depth, but for its numbers, each a whole number token
    // where that one had one. The quick check would then go the same way through it, and
    // find the same form but for what the numbers say; this tells the form without it, and
    // gives false, with p and `form` untouched, at the first difference.
    bool sameShape(int depth, Form &form) noexcept
    {
        if (!shape.text || shape.depth != depth)
            return false;
        const char *q = p;
        bool asIs = true;
        std::size_t from = 0;
        for (int k = 0; k < shape.numbers; ++k) {
            const std::size_t literal = shape.numberAt[k] - from;
            if (static_cast<std::size_t>(end - q) < literal ||
                std::memcmp(q, shape.text + from, literal) != 0)
                return false;
            q += literal;
            NumberParts n;
            const char *stop = detail::splitNumber(q, end, n);
            if (!stop)
                return false;
            q = stop;
            asIs = asIs && writtenAsIs(n);
            from = shape.numberEnd[k];
        }
        const std::size_t literal = shape.size - from;
        if (static_cast<std::size_t>(end - q) < literal ||
            std::memcmp(q, shape.text + from, literal) != 0 ||
            static_cast<std::size_t>(q + literal - p) >= detail::kRawLengthLimit)
            return false;
        form.meet({true, asIs, shape.lines, shape.exact && asIs});
        p = q + literal;
        return true;
    }

    // The check of an element, at p in an array at `depth`, for the elements that most
    // roadbooks are made of: containers of plain ASCII strings, numbers and words, a few
    // levels deep, whose names do not repeat. It finds what the full check would find for
    // them, in one pass over local state. It gives false, with p and `form` untouched, at
    // anything else (an escape, a byte beyond ASCII, a large object, deeper nesting, a
    // repeated name, an error), and the full check then reads the element from its start, so
    // each verdict and each error stays the full check's own.
    bool quickCheck(int depth, Form &form) noexcept
    {
        constexpr int kLevels = 16; // nesting within the element
        constexpr int kNames = 64;  // names of the open objects
        constexpr int kObjectNames = static_cast<int>(kScanLimit);
        struct Level {
            char close;
            int nameBase;
        };
        // Left uninitialized: only the entries below `open` and `nameCount` are ever read.
        struct Name {
            const char *data;
            std::size_t size;
        };
        Level levels[kLevels];
        Name names[kNames];
        int open = 0, nameCount = 0;
        const char *q = p;
        const char *const e = end;
        bool lines = true, exact = true; // white space only
        bool numbersAsIs = true;         // what the numbers say of `plain` and `exact`
        int numbers = 0;
        std::uint32_t numberAt[Shape::kNumbers], numberEnd[Shape::kNumbers];

        auto blank = [](char c) { return detail::kBlank[static_cast<unsigned char>(c)]; };
        auto skipBlanks = [&](const char *r) { return detail::pastBlanks(r, e); };
        // The white space where the writer puts a line break and `indent` spaces (nothing
        // when `indent` is negative): exact when it is just that, lines when it is a line
        // break and any spaces and tabs (gap() and lineBreak() say the same).
        auto gap = [&](int indent) {
            if (exact && indent >= 0 && writersLine(q, indent)) {
                q += indent + 1;
                return;
            }
            const char *from = q;
            q = skipBlanks(q);
            if (indent < 0) {
                exact = exact && q == from;
                lines = lines && q == from;
                return;
            }
            bool exactRun = q - from == indent + 1 && *from == '\n';
            for (const char *r = from + 1; exactRun && r < q; ++r)
                exactRun = *r == ' ';
            exact = exact && exactRun;
            const char *r = from;
            r += r < q && *r == '\r';
            bool lineRun = r < q && *r == '\n';
            for (++r; lineRun && r < q; ++r)
                lineRun = *r == ' ' || *r == '\t';
            lines = lines && lineRun;
        };
        // A string of plain ASCII; false for any other.
        auto plainToken = [&](std::string_view &text) {
            const char *r = plainRun(q + 1, e);
            if (r == e || *r != '"')
                return false;
            text = std::string_view(q + 1, static_cast<std::size_t>(r - q - 1));
            q = r + 1;
            return true;
        };
        auto literalAt = [&](std::string_view w) {
            if (static_cast<std::size_t>(e - q) < w.size() ||
                std::memcmp(q, w.data(), w.size()) != 0)
                return false;
            q += w.size();
            return true;
        };

        for (;;) {
            // A value at q.
            if (q == e)
                return false;
            const char c = *q;
            if (c == '{' || c == '[') {
                if (open == kLevels || depth + 1 > kMaxDepth)
                    return false;
                ++depth;
                const char close = c == '{' ? '}' : ']';
                levels[open++] = {close, nameCount};
                const char *opened = ++q;
                const bool lines0 = lines, exact0 = exact;
                gap(2 * depth);
                if (q < e && *q == close) {
                    lines = lines0 && q == opened;
                    exact = exact0 && q == opened;
                    ++q;
                    --open;
                    --depth;
                } else if (close == '}') {
                    goto member;
                } else {
                    continue;
                }
            } else if (c == '"') {
                std::string_view text;
                if (!plainToken(text))
                    return false;
            } else if (c == 't' || c == 'f' || c == 'n' || c == 'N' || c == 'I') {
                if (!literalAt(c == 't'   ? "true"
                               : c == 'f' ? "false"
                               : c == 'n' ? "null"
                               : c == 'N' ? "NaN"
                                          : "Infinity"))
                    return false;
            } else if (c == '-' && e - q > 1 && q[1] == 'I') {
                ++q;
                if (!literalAt("Infinity"))
                    return false;
            } else {
                NumberParts n;
                const char *stop = detail::splitNumber(q, e, n);
                if (!stop)
                    return false;
                if (numbers < Shape::kNumbers) {
                    numberAt[numbers] = static_cast<std::uint32_t>(q - p);
                    numberEnd[numbers] = static_cast<std::uint32_t>(stop - p);
                }
                ++numbers;
                q = stop;
                numbersAsIs = numbersAsIs && writtenAsIs(n);
            }
            // After a value: the next item, or the ends of the containers it closes.
            for (;;) {
                if (open == 0) {
                    const auto length = static_cast<std::size_t>(q - p);
                    if (length >= detail::kRawLengthLimit)
                        return false;
                    form.meet({true, numbersAsIs, lines, exact && numbersAsIs});
                    if (numbers <= Shape::kNumbers) {
                        shape.text = p;
                        shape.size = length;
                        shape.depth = depth;
                        shape.numbers = numbers;
                        std::copy_n(numberAt, numbers, shape.numberAt);
                        std::copy_n(numberEnd, numbers, shape.numberEnd);
                        shape.lines = lines;
                        shape.exact = exact;
                    }
                    p = q;
                    return true;
                }
                const Level &top = levels[open - 1];
                const char *after = q;
                q = skipBlanks(q);
                if (q < e && *q == ',') {
                    lines = lines && q == after;
                    exact = exact && q == after;
                    ++q;
                    gap(2 * depth);
                    if (top.close == '}')
                        goto member;
                    break;
                }
                if (q == e || *q != top.close)
                    return false;
                const char *closing = q;
                q = after;
                gap(2 * (depth - 1));
                q = closing + 1;
                nameCount = top.nameBase;
                --open;
                --depth;
            }
            continue;
        member:
            // A member's name and colon; its value follows.
            {
                std::string_view name;
                if (q == e || *q != '"' || !plainToken(name))
                    return false;
                const int base = levels[open - 1].nameBase;
                if (nameCount - base == kObjectNames || nameCount == kNames)
                    return false;
                for (int k = base; k < nameCount; ++k) {
                    if (sameName({names[k].data, names[k].size}, name))
                        return false;
                }
                names[nameCount++] = {name.data(), name.size()};
                if (e - q >= 3 && q[0] == ':' && q[1] == ' ' && !blank(q[2])) {
                    q += 2;
                } else {
                    gap(-1);
                    if (q == e || *q != ':')
                        return false;
                    const char *from = ++q;
                    q = skipBlanks(q);
                    const bool oneSpace = q - from == 1 && *from == ' ';
                    lines = lines && oneSpace;
                    exact = exact && oneSpace;
                }
            }
        }
    }

    void assembleArray(Value *out, std::size_t base, bool usedSource)
    {
        auto *rep = new ArrRep();
        if (usedSource) {
            rep->source = source;
            ++source->refs;
        }
        if (base == 0 && items.size() > kTakeOver) {
            // The array holds the whole stack, as a track does: it takes the stack's storage
            // rather than a copy, so that the track is never held twice.
            rep->items.swap(items);
        } else {
            rep->items.reserve(items.size() - base);
            std::move(items.begin() + static_cast<std::ptrdiff_t>(base), items.end(),
                      std::back_inserter(rep->items));
            items.resize(base);
        }
        *out = Value(Value::Tag::Array, rep);
    }

    bool object(Value *out, int depth, Form &form)
    {
        if (depth > kMaxDepth)
            return fail(ParseError::Code::TooDeep);
        ++p;
        const std::size_t base = members.size();
        const std::size_t nameBase = names.size();
        std::unique_ptr<NameIndex> index;
        if (opening('}', depth, form)) {
            for (;;) {
                if (p == end || *p != '"')
                    return fail(ParseError::Code::ExpectedName);
                if (!(out ? member(depth, base, nameBase, index)
                          : checkMember(depth, form, nameBase, index)))
                    return false;
                const Next next = separator('}', depth, form);
                if (next == Next::Error)
                    return fail(ParseError::Code::ExpectedCommaOrBrace);
                if (next == Next::Closed)
                    break;
            }
        }
        names.resize(nameBase);
        return !out || assembleObject(out, base);
    }

    // Reads a member into `members`. A repeated name keeps its first place and takes the
    // last value.
    bool member(int depth, std::size_t base, std::size_t nameBase,
                std::unique_ptr<NameIndex> &index)
    {
        KeyRef key;
        Form ignored = Form::unchecked();
        Value v;
        if (!string(Role::Name, ignored,
                    [&](std::string_view text, bool lone) { key = keys.get(text, lone); }) ||
            !colon(ignored) || !value(&v, depth, ignored))
            return false;
        const std::size_t earlier = noteName(key.view(), nameBase, index);
        if (earlier != kNewName)
            members[base + earlier].value = std::move(v);
        else
            members.push_back(Member{std::move(key), std::move(v)});
        return true;
    }

    // Checks a member; a repeated name means that the text cannot be kept.
    bool checkMember(int depth, Form &form, std::size_t nameBase, std::unique_ptr<NameIndex> &index)
    {
        std::string_view name;
        if (!plainString(name) &&
            !string(Role::Name, form, [&name](std::string_view text, bool) { name = text; }))
            return false;
        if (form.keep && noteName(name, nameBase, index) != kNewName)
            form.keep = form.exact = false;
        return colon(form) && value(nullptr, depth, form);
    }

    // Names are short: comparing them here costs less than a call to memcmp.
    static bool sameName(std::string_view a, std::string_view b) noexcept
    {
        if (a.size() != b.size())
            return false;
        for (std::size_t k = 0; k < a.size(); ++k) {
            if (a[k] != b[k])
                return false;
        }
        return true;
    }

    // The place of `name` among the names of the object whose names start at names[from],
    // or kNewName when it is new, and then it is noted. Small objects scan their names;
    // from kScanLimit names on they are looked up in a hash, so that no object costs a
    // comparison of each name with every other.
    std::size_t noteName(std::string_view name, std::size_t from, std::unique_ptr<NameIndex> &index)
    {
        const std::size_t count = names.size() - from;
        if (!index && count < kScanLimit) {
            for (std::size_t k = 0; k < count; ++k) {
                if (sameName(names[from + k], name))
                    return k;
            }
        } else {
            if (!index) {
                index = std::make_unique<NameIndex>();
                index->reserve(2 * count);
                for (std::size_t k = 0; k < count; ++k)
                    index->emplace(names[from + k], k);
            }
            const auto [it, added] = index->emplace(name, count);
            if (!added)
                return it->second;
        }
        names.push_back(name);
        return kNewName;
    }

    bool colon(Form &form)
    {
        // The writer's own ": " first; nothing before the colon leaves the form as it is.
        if (end - p >= 3 && p[0] == ':' && p[1] == ' ' &&
            !detail::kBlank[static_cast<unsigned char>(p[2])]) {
            p += 2;
            return true;
        }
        gap(-1, form);
        if (p == end || *p != ':')
            return fail(ParseError::Code::ExpectedColon);
        ++p;
        const char *gap = p;
        skipSpace();
        const bool oneSpace = p - gap == 1 && *gap == ' ';
        form.lines = form.lines && oneSpace;
        form.exact = form.exact && oneSpace;
        return true;
    }

    bool assembleObject(Value *out, std::size_t base)
    {
        const std::size_t n = members.size() - base;
        if (n > detail::kMaxMembers)
            return fail(ParseError::Code::TooLarge);
        ObjRep *rep = newObj(static_cast<std::uint32_t>(n));
        Member *to = rep->items();
        for (std::size_t k = 0; k < n; ++k) {
            Member &m = members[base + k];
            new (&to[k]) Member{std::move(m.key), std::move(m.value)};
        }
        rep->size = static_cast<std::uint32_t>(n);
        members.resize(base);
        *out = Value(Value::Tag::Object, rep);
        return true;
    }

    // After the opening bracket: the white space before the first item, or the closing
    // bracket of an empty container (then false, with p after it).
    bool opening(char close, int depth, Form &form)
    {
        const char *open = p;
        const bool lines = form.lines, exact = form.exact;
        gap(2 * depth, form);
        if (p < end && *p == close) {
            form.lines = lines && p == open;
            form.exact = exact && p == open;
            ++p;
            return false;
        }
        return true;
    }

    enum class Next : std::uint8_t { Item, Closed, Error };

    // After an item: the comma and the white space before the next item, or the closing
    // bracket and the white space before it.
    Next separator(char close, int depth, Form &form)
    {
        const char *after = p;
        skipSpace();
        if (p < end && *p == ',') {
            form.lines = form.lines && p == after;
            form.exact = form.exact && p == after;
            ++p;
            gap(2 * depth, form);
            return Next::Item;
        }
        if (p < end && *p == close) {
            const char *closing = p;
            p = after;
            gap(2 * (depth - 1), form);
            p = closing + 1;
            return Next::Closed;
        }
        return Next::Error;
    }
};

namespace {

// The fewest bytes of text a track point takes, as the sizing of the stack of elements
// assumes: {"lat":45.1,"lon":7.1} and its comma; shorter elements grow the stack.
constexpr std::size_t kBytesPerElement = 24;

std::optional<Value> parseWith(std::string_view text, SourceRep *source, ParseError *error)
{
    Parser parser(text, source);
    // The stack of array elements is sized once from the text, for as many elements as a
    // track of short points would hold, rather than grown (and copied) as a track's elements
    // arrive; the track then takes the storage. Memory reserved and never reached costs
    // nothing: only what is filled is touched.
    parser.items.reserve(text.size() / kBytesPerElement);
    Value result;
    parser.skipSpace();
    Form form = Form::unchecked();
    bool ok = parser.value(&result, 0, form);
    if (ok) {
        parser.skipSpace();
        if (parser.p != parser.end)
            ok = parser.fail(ParseError::Code::TrailingText);
    }
    if (!ok) {
        if (error)
            *error = {parser.error, static_cast<std::size_t>(parser.p - text.data())};
        return std::nullopt;
    }
    return result;
}

} // namespace

std::optional<Value> parse(std::string_view text, ParseError *error)
{
    return parseWith(text, nullptr, error);
}

std::optional<Value> parseKeepingText(std::string_view text, std::shared_ptr<const void> owner,
                                      ParseError *error)
{
    auto *source = new SourceRep{1, std::move(owner), text};
    std::optional<Value> result = parseWith(text, source, error);
    if (--source->refs == 0) // no element kept its text
        delete source;
    return result;
}

std::optional<Value> parseKeepingText(std::string text, ParseError *error)
{
    auto owned = std::make_shared<const std::string>(std::move(text));
    const std::string_view view = *owned;
    return parseKeepingText(view, std::move(owned), error);
}

namespace detail {

Value numberValue(const NumberParts &n)
{
    if (n.point || n.exponent)
        return Value(decimalToDouble(n.text));
    std::int64_t i = 0;
    auto r = std::from_chars(n.text.data(), n.text.data() + n.text.size(), i);
    if (r.ec == std::errc())
        return Value(i);
    return Value::fromDigits(n.text.front() == '-', n.text.substr(n.text.front() == '-'));
}

Value readKept(std::string_view text)
{
    Parser parser(text, nullptr);
    Value v;
    Form form = Form::unchecked();
    // The text was read once already, at its own depth, so it cannot fail; read from the top,
    // it stays within the depth limit whatever the depth bits hold.
    parser.value(&v, 0, form);
    return v;
}

EscapedStrings::EscapedStrings() : parser_(std::make_unique<Parser>(std::string_view(), nullptr)) {}

EscapedStrings::~EscapedStrings() = default;

KeyRef EscapedStrings::read(std::string_view token)
{
    parser_->p = token.data();
    parser_->end = token.data() + token.size();
    KeyRef key;
    Form ignored = Form::unchecked();
    parser_->string(Parser::Role::Value, ignored,
                    [&key](std::string_view text, bool lone) { key = KeyRef(newStr(text, lone)); });
    return key;
}

} // namespace detail

} // namespace json
