// The JSON reader on any bytes. It refuses the same bytes with the same error whether it keeps
// text or not. Whatever it accepts, the writer writes, the reader reads back to the same value,
// and the writer writes again identically.
#include "json.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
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
