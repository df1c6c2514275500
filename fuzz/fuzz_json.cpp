// The JSON reader on any bytes. It refuses the same bytes with the same error whether it keeps
// text or not. Whatever it accepts, the writer writes, the reader reads back to the same value,
// and the writer writes again identically. The bytes taken as pairs of doubles make a pair
// array that the one-line writer writes as it writes the same pairs made into objects. Each
// path of the first stage finds what the scalar one finds, and the reader refuses on the
// scalar path what it refuses on the widest one, with the same error.
#include "json.h"
#include "stage1.h"
#include "utf8.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

namespace {

void pairsAsObjects(const std::uint8_t *data, std::size_t size)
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

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    pairsAsObjects(data, size);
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
    if (!first)
        return 0;

    // The one-line form always writes, and reads back to the same value.
    const std::optional<json::Value> compact = json::parse(json::writeCompact(*first));
    if (!compact || !identical(*first, *compact))
        std::abort();

    const std::optional<std::string> written = json::write(*first);
    if (written.has_value() != json::encodable(*first))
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
    }
    return 0;
}
