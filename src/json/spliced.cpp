// Arrays made of the ranges of others (value.h): appending ranges, and spliced arrays, which
// hold the ranges as pieces of the arrays they stand in, shared and not copied, until one is
// first changed and takes its own elements as the appends would have made them.
#include "json/value.h"

#include "json/heap.h"

#include <algorithm>
#include <vector>

namespace json {

using detail::ArrRep;
using detail::eachFlatRange;
using detail::PairsRep;
using detail::SourceRep;

void Value::append(const Value &array, std::size_t from, std::size_t to)
{
    if (tag_ != Tag::Array || array.tag_ != Tag::Array)
        return;
    to = std::min(to, array.a_->size());
    if (from >= to)
        return;
    const Value keep = array; // stays alive even when it is this very array
    ArrRep *rep = mutableArray();
    rep->items.reserve(rep->items.size() + (to - from));
    eachFlatRange(*keep.a_, from, to, [rep](const ArrRep &flat, std::size_t b, std::size_t e) {
        appendFlat(*rep, flat, b, e);
    });
}

void Value::appendFlat(ArrRep &rep, const ArrRep &in, std::size_t from, std::size_t end)
{
    SourceRep *source = in.source;
    PairsRep *pairs = in.pairs;
    // One text and one list of pairs per array: elements of another text are read into
    // values, and pairs of another list made into objects.
    const bool keepText = !source || !rep.source || rep.source == source;
    const bool keepPairs = !pairs || !rep.pairs || rep.pairs == pairs;
    if (source && !rep.source) {
        rep.source = source;
        ++source->refs;
    }
    if (pairs && !rep.pairs) {
        rep.pairs = pairs;
        ++pairs->refs;
    }
    for (std::size_t i = from; i < end; ++i) {
        Value item = in.items[i];
        if ((item.tag_ == Tag::Raw && !keepText) || (item.tag_ == Tag::Pair && !keepPairs))
            rep.items.push_back(item.materialized(in));
        else
            rep.items.push_back(std::move(item));
    }
}

Value Value::spliced(std::span<const Range> ranges)
{
    std::vector<detail::Piece> pieces;
    std::size_t size = 0;
    auto add = [&pieces, &size](const ArrRep &in, std::size_t from, std::size_t to) {
        auto *flat = const_cast<ArrRep *>(&in); // a piece only reads it, and copies on change
        if (!pieces.empty() && pieces.back().array == flat && pieces.back().to == from)
            pieces.back().to = to; // goes on where the last piece ends
        else
            pieces.push_back({flat, from, to, size});
        size += to - from;
    };
    for (const Range &range : ranges) {
        if (range.array.tag_ == Tag::Array)
            eachFlatRange(*range.array.a_, range.from, std::min(range.to, range.array.a_->size()),
                          add);
    }
    for (const detail::Piece &piece : pieces)
        ++piece.array->refs;
    if (pieces.size() == 1 && pieces[0].from == 0 && pieces[0].to == pieces[0].array->items.size())
        return Value(Tag::Array, pieces[0].array); // the whole of one array: that array, shared
    Value v = array();
    if (!pieces.empty())
        v.a_->pieces = new std::vector<detail::Piece>(std::move(pieces));
    return v;
}

ArrRep *Value::mutableArray()
{
    if (a_->pieces) {
        // A spliced array takes its own elements once, as appends would have made them.
        // Kept compact when a piece is: a track spliced and then changed still costs a slot
        // per kept point.
        auto *flat = new ArrRep();
        if (std::any_of(a_->pieces->begin(), a_->pieces->end(),
                        [](const detail::Piece &piece) { return piece.array->items.compact(); }))
            flat->items = detail::Items(detail::Items::Form::Compact);
        flat->items.reserve(a_->size());
        for (const detail::Piece &piece : *a_->pieces)
            appendFlat(*flat, *piece.array, piece.from, piece.to);
        if (--a_->refs == 0)
            delete a_;
        a_ = flat;
    } else if (a_->refs > 1) {
        auto *copy = new ArrRep(a_->items, a_->source, a_->pairs);
        --a_->refs;
        a_ = copy;
    }
    a_->loneFree = false; // about to change
    return a_;
}

} // namespace json
