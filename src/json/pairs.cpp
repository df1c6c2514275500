// Pair arrays (value.h): a list of pairs of doubles shown as objects of two number members,
// each element pointing at its pair, the names kept once beside the pairs. A GPX track of
// millions of points costs its pairs and one small element each, no objects.
#include "json/value.h"

#include "json/heap.h"

#include <memory>
#include <vector>

namespace json {

using detail::newStr;
using detail::PairsRep;

Value Value::pairArray(std::shared_ptr<const std::vector<Pair>> pairs, std::string_view firstName,
                       std::string_view secondName)
{
    static_assert(sizeof(Pair) == 2 * sizeof(double));
    const double *first = pairs && !pairs->empty() ? pairs->front().data() : nullptr;
    const std::size_t count = pairs ? pairs->size() : 0;
    return pairArray(std::move(pairs), first, count, firstName, secondName);
}

Value Value::pairArray(std::shared_ptr<const void> owner, const double *pairs, std::size_t count,
                       std::string_view firstName, std::string_view secondName)
{
    Value v = array();
    if (count == 0)
        return v;
    std::vector<Value> items(count);
    for (std::size_t i = 0; i < count; ++i) {
        items[i].tag_ = Tag::Pair;
        items[i].p_ = const_cast<double *>(pairs + 2 * i);
    }
    v.a_->items = detail::Items(std::move(items));
    v.a_->loneFree = true; // doubles, shown with the two names given, which are UTF-8
    v.a_->pairs = new PairsRep{
        1,
        std::move(owner),
        {detail::KeyRef(newStr(firstName, false)), detail::KeyRef(newStr(secondName, false))}};
    return v;
}

} // namespace json
