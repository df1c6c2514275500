#include "kept.h"

#include "numbers.h"

namespace json::detail {

NumberParts numberAt(const char *q, const char *e) noexcept
{
    NumberParts n;
    const char *const start = q;
    q += *q == '-';
    const char *from = q;
    q = digitRun(q, e);
    n.whole = std::string_view(from, static_cast<std::size_t>(q - from));
    if (q < e && *q == '.') {
        from = ++q;
        q = digitRun(q, e);
        n.fraction = std::string_view(from, static_cast<std::size_t>(q - from));
        n.point = true;
    }
    if (q < e && (*q == 'e' || *q == 'E')) {
        ++q;
        q += q < e && (*q == '+' || *q == '-');
        q = digitRun(q, e);
        n.exponent = true;
    }
    n.text = std::string_view(start, static_cast<std::size_t>(q - start));
    return n;
}

} // namespace json::detail
