// The JSON reader on any bytes. It refuses the same bytes with the same error whether it keeps
// text or not. Whatever it accepts, the writer writes, the reader reads back to the same value,
// and the writer writes again identically. The bytes taken as pairs of doubles make a pair
// array that the one-line writer writes as it writes the same pairs made into objects. Each
// path of the first stage finds what the scalar one finds, and the reader refuses on the
// scalar path what it refuses on the widest one, with the same error. Read as a live text
// through a small window, with the bytes it has not made present poisoned, it gives what it
// gives on the whole text.
#include "support/poisoned.h"
#include "text/utf8.h"
#include "json/json.h"
#include "json/kept.h"
#include "json/numbers.h"
#include "json/shortest.h"
#include "json/stage1.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace {

json::Value pairsAsObjects(const std::uint8_t *data, std::size_t size)
{
    auto pairs =
        std::make_shared<std::vector<json::Value::Pair>>(std::min<std::size_t>(size / 16, 16));
    if (!pairs->empty())
        std::memcpy(pairs->data(), data, pairs->size() * 16);
    json::Value objects = json::Value::array();
    for (const json::Value::Pair &p : *pairs) {
        json::Value point = json::Value::object();
        point.set("lat", p[0]);
        point.set("lon", p[1]);
        objects.push_back(point);
    }
    const json::Value compact = json::Value::pairArray(pairs, "lat", "lon");
    // The one-line writer formats each double as the result layout does; the layout itself
    // is left to the tests, since a pretty write costs a buffer of a megabyte per input.
    if (json::writeCompact(compact) != json::writeCompact(objects) || !identical(compact, objects))
        std::abort();
    return compact;
}

// Up to four ranges, each of one of `sources`, with ends the first bytes choose: past the
// ends of the arrays and empty ones among them.
void splicedAsAppended(const std::array<const json::Value *, 3> &sources, const std::uint8_t *data,
                       std::size_t size)
{
    std::vector<json::Value::Range> ranges;
    json::Value appended = json::Value::array();
    for (std::size_t at = 0; at + 3 <= std::min<std::size_t>(size, 12); at += 3) {
        const json::Value &source = *sources[data[at] % sources.size()];
        const std::size_t from = data[at + 1] % (source.size() + 2);
        const std::size_t to = data[at + 2] % (source.size() + 2);
        ranges.push_back({source, from, to});
        appended.append(source, from, to);
    }
    const json::Value spliced = json::Value::spliced(ranges);
    // A splice of the splice, against the same of the appends.
    const std::size_t half = spliced.size() / 2;
    const json::Value twice =
        json::Value::spliced({{spliced, half, spliced.size()}, {spliced, 0, half + 1}});
    json::Value twiceAppended = json::Value::array();
    twiceAppended.append(appended, half, appended.size());
    twiceAppended.append(appended, 0, half + 1);
    for (const auto &[a, b] : {std::pair(&spliced, &appended), std::pair(&twice, &twiceAppended)}) {
        if (a->size() != b->size() || !identical(*a, *b) ||
            json::writeCompact(*a) != json::writeCompact(*b))
            std::abort();
        for (std::size_t i = 0; i < a->size(); ++i) {
            const std::optional<double> x = a->numberAt(i, "lat"), y = b->numberAt(i, "lat");
            if (!identical(a->at(i), b->at(i)) || x.has_value() != y.has_value() ||
                (x && std::memcmp(&*x, &*y, sizeof(double)) != 0))
                std::abort();
        }
    }
    if (json::write(spliced) != json::write(appended))
        std::abort();
    // A change makes the splice's own elements, and leaves the sources and the splice of it.
    json::Value changed = spliced;
    changed.push_back(json::Value(true));
    appended.push_back(json::Value(true));
    if (json::writeCompact(changed) != json::writeCompact(appended) ||
        json::writeCompact(twice) != json::writeCompact(twiceAppended))
        std::abort();
}

void samePaths(std::string_view text)
{
    using json::detail::Stage1Path;
    using json::detail::TextIndex;
    auto scalar = std::make_unique<TextIndex>(), other = std::make_unique<TextIndex>();
    for (const Stage1Path path : json::detail::stage1Paths()) {
        if (path == Stage1Path::Scalar)
            continue;
        // Window after window, each from where the one before stops, past the byte there.
        for (std::size_t from = 0; from < text.size();) {
            scalar->build(text, from, Stage1Path::Scalar);
            other->build(text, from, path);
            const std::size_t words = (scalar->stop() - from) / 64 + 1;
            if (other->stop() != scalar->stop() ||
                !std::equal(scalar->bits(), scalar->bits() + words, other->bits()))
                std::abort();
            const std::size_t stop = scalar->stop();
            if (stop == text.size())
                break;
            const std::size_t length = text::utf8SequenceLength(text, stop);
            if (length == 0)
                break;
            from = stop + length;
        }
    }
}

} // namespace

// The bytes taken as doubles, each written with 16, 17 and 18 significant digits and the
// last digit moved by one: the form found against the double's bounds, when one is found, is
// the one formatting gives.
void boundsFormAsFormatted(const std::uint8_t *data, std::size_t size)
{
    for (std::size_t at = 0; at + 8 <= std::min<std::size_t>(size, 64); at += 8) {
        double d;
        std::memcpy(&d, data + at, 8);
        for (const int digits : {16, 17, 18}) {
            char text[64];
            char *end = std::to_chars(text, text + 40, d, std::chars_format::general, digits).ptr;
            if (end == text + 40 ||
                std::string_view(text, static_cast<std::size_t>(end - text)).find('n') !=
                    std::string_view::npos)
                continue;
            for (const int step : {0, 1, -1}) {
                char *last = end - 1;
                if ((step > 0 && *last == '9') || (step < 0 && *last == '0'))
                    continue;
                *last = static_cast<char>(*last + step);
                json::detail::NumberParts n;
                json::detail::splitNumber(text, end, n);
                const double read = json::decimalToDouble(n.text);
                char found[64], formatted[40];
                if (const char *stop = json::detail::shortestForm(n, read, found)) {
                    const char *stop2 = json::detail::formatDouble(formatted, read);
                    if (std::string_view(found, static_cast<std::size_t>(stop - found)) !=
                        std::string_view(formatted, static_cast<std::size_t>(stop2 - formatted)))
                        std::abort();
                }
                *last = static_cast<char>(*last - step);
            }
        }
    }
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    boundsFormAsFormatted(data, size);
    const json::Value pairs = pairsAsObjects(data, size);
    const std::string_view text(reinterpret_cast<const char *>(data), size);
    json::ParseError error, keptError;
    const std::optional<json::Value> first = json::parse(text, &error);
    // Keeping text never changes a verdict: the same error, of the same kind at the same
    // byte, whichever way the elements are checked.
    const std::optional<json::Value> keptInput =
        json::parseKeepingText(std::string(text), &keptError);
    if (first.has_value() != keptInput.has_value() ||
        (!first && (error.code != keptError.code || error.offset != keptError.offset)))
        std::abort();
    samePaths(text);
    const json::detail::Stage1Path widest = json::detail::stage1Path();
    json::detail::stage1Path() = json::detail::Stage1Path::Scalar;
    json::ParseError scalarError;
    const bool scalarRead = json::parseKeepingText(std::string(text), &scalarError).has_value();
    json::detail::stage1Path() = widest;
    if (scalarRead != first.has_value() ||
        (!first && (error.code != scalarError.code || error.offset != scalarError.offset)))
        std::abort();
    auto live = std::make_shared<support::Poisoned>(std::string(text));
    const std::string_view shown = live->view();
    json::ParseError liveError;
    const std::optional<json::Value> liveInput =
        json::parseLive(shown, std::move(live), &liveError, 16384);
    if (liveInput.has_value() != first.has_value() ||
        (!first && (error.code != liveError.code || error.offset != liveError.offset)))
        std::abort();
    if (!first)
        return 0;

    // The one-line form always writes, and reads back to the same value.
    const std::optional<json::Value> compact = json::parse(json::writeCompact(*first));
    if (!compact || !identical(*first, *compact))
        std::abort();

    const std::optional<std::string> written = json::write(*first);
    if (written.has_value() != json::encodable(*first) || json::write(*liveInput) != written)
        std::abort();
    if (!written)
        return 0;
    const std::optional<json::Value> second = json::parse(*written);
    if (!second || !identical(*first, *second) || json::write(*second) != written)
        std::abort();

    // Keeping the text of elements changes nothing either, with either line end: on the input
    // as it came, on the written form, where every element can be kept, and on the written
    // form with CRLF line ends, whose elements are kept line by line.
    const std::optional<std::string> crlf = json::write(*first, "\r\n");
    for (const std::string_view source :
         {text, std::string_view(*written), std::string_view(*crlf)}) {
        const std::optional<json::Value> kept = json::parseKeepingText(std::string(source));
        if (!kept || json::write(*kept) != written || json::write(*kept, "\r\n") != crlf ||
            !identical(*kept, *first))
            std::abort();
        if (source.data() == written->data())
            splicedAsAppended({&*first, &*kept, &pairs}, data, size);
    }
    return 0;
}
