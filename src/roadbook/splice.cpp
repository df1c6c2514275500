/*
 * Builds the new track and notes for two operations: a deviation, which swaps a stretch of the
 * road for GPX points, and an extension, which adds them at the end. In a deviation, shiftOf works
 * out how far later points move, and placeDeviationNotes drops, re-indexes or keeps each note by
 * its number. In an extension, extensionTrack comes first, because extensionFinalNote takes its
 * index and coordinates from the end of the joined track. Indices are used as given, so the caller
 * must ensure that idxStart is not past idxFinal and both lie in the track.
 */
#include "roadbook/splice.h"

#include "roadbook/roadbook.h"

namespace roadbook {

bool between(const json::Value &num, const json::Value &start, const json::Value &final)
{
    // Strict at both ends, so the notes numbered `start` and `final` survive the deviation.
    return compareNumbers(start, num) == json::Order::Less &&
           compareNumbers(num, final) == json::Order::Less;
}

json::Value deviationTrack(const json::Value &track, const json::Value &points,
                           std::size_t idxStart, std::size_t idxFinal)
{
    // Each part runs from its first index up to, not including, its second. With 10 track points,
    // a stretch from 3 to 5 and 4 GPX points, this joins 3 + 4 + 4 = 11 points; both ends of the
    // stretch are replaced.
    return json::Value::spliced(
        {{track, 0, idxStart}, {points, 0, points.size()}, {track, idxFinal + 1, track.size()}});
}

Shift shiftOf(std::int64_t idxStart, std::int64_t idxFinal, std::int64_t gpxPoints)
{
    // For that stretch, 4 points replace 3: the shift is 1, the stretch's new last index is 6, and
    // old point 6 becomes 7. The shift is negative when the GPX track has fewer points than the
    // stretch.
    return {gpxPoints - (idxFinal - idxStart + 1), idxStart + gpxPoints - 1};
}

// None means that the note keeps whatever `idx` it has.
std::optional<json::Value> shiftedIdx(const json::Value &note, const json::Value &num,
                                      const json::Value &final, const Shift &shift)
{
    const json::Order againstFinal = compareNumbers(num, final);
    // The final note goes to the last GPX point whatever its old `idx`, even if it had none.
    if (againstFinal == json::Order::Equal)
        return json::Value(shift.newIdxFinal);
    if (againstFinal != json::Order::Greater)
        return std::nullopt;
    const json::Value *idx = note.find("idx");
    if (!idx || !idx->isInteger())
        return std::nullopt;
    return json::addInteger(*idx, shift.delta);
}

std::vector<MetNote> metNotes(const json::Value &document)
{
    std::vector<MetNote> met;
    if (const json::Value *list = notes(document))
        met.reserve(list->size());
    walkNotes(document, [&met](const json::Value &note, const json::Value *num) {
        // `num` points into the walk's own note, so its value is copied.
        met.push_back({note, num ? std::optional<json::Value>(*num) : std::nullopt});
        return false;
    });
    return met;
}

PlacedNotes placeDeviationNotes(const std::vector<MetNote> &met, const json::Value &start,
                                const json::Value &final, std::int64_t idxStart,
                                std::int64_t idxFinal, std::int64_t gpxPoints)
{
    PlacedNotes placed;
    placed.notes = json::Value::array();
    placed.notes.reserve(met.size());
    const Shift shift = shiftOf(idxStart, idxFinal, gpxPoints);
    for (const MetNote &m : met) {
        // Without a number a note cannot be placed against the stretch, so it stays unchanged,
        // index included.
        if (!m.num) {
            placed.notes.push_back(m.note);
            continue;
        }
        if (between(*m.num, start, final)) {
            placed.removed.push_back(*m.num);
            const json::Value *idx = m.note.find("idx");
            // Pushed even when there is no usable index, so that entry i here and in `removed`
            // belong to the same note.
            placed.removedIdx.push_back(idx ? idx->asInt64() : std::nullopt);
            continue;
        }
        std::optional<json::Value> idx = shiftedIdx(m.note, *m.num, final, shift);
        // Only a note that stood at or after the stretch's end moves with the road; one the
        // shift takes from elsewhere (notes whose indices run against their numbers) lands
        // wherever its index now points. A note that stays at the stretch's first point now
        // stands at the GPX track's first point.
        const json::Value *old = m.note.find("idx");
        const std::optional<std::int64_t> from = old ? old->asInt64() : std::nullopt;
        const std::optional<std::int64_t> to = idx ? idx->asInt64() : from;
        // With a stretch from 3 to 5 and a shift of 1, a note going from 5 to 6 counts in
        // `atFinal` and one from 8 to 9 in `after`. A final note that stood at 8 is sent to 6, a
        // move of -2, and counts in neither.
        if (from && to && *from >= idxFinal && *to - *from == shift.delta)
            (*from == idxFinal ? placed.atFinal : placed.after).add(&*m.num);
        else if (from && to && *from == idxStart && *to == idxStart)
            placed.atStart.add(&*m.num);
        if (!idx) {
            placed.notes.push_back(m.note);
            continue;
        }
        // `met` belongs to the caller, so the index is changed on a copy.
        json::Value copy = m.note;
        copy.set("idx", std::move(*idx));
        placed.notes.push_back(std::move(copy));
    }
    return placed;
}

json::Value deviationNotes(const json::Value &document, const json::Value &start,
                           const json::Value &final, std::int64_t idxStart, std::int64_t idxFinal,
                           std::int64_t gpxPoints)
{
    return placeDeviationNotes(metNotes(document), start, final, idxStart, idxFinal, gpxPoints)
        .notes;
}

// `points` needs at least one point, as its range starts at 1. A track of 10 and 4 GPX points give
// 13.
json::Value extensionTrack(const json::Value &track, const json::Value &points)
{
    // The first GPX point is where the track already ends.
    return json::Value::spliced({{track, 0, track.size()}, {points, 1, points.size()}});
}

std::optional<json::Value> lastNote(const json::Value &document)
{
    const json::Value *list = notes(document);
    if (!list)
        return std::nullopt;
    // notes() never returns an empty list, so the subtraction cannot wrap.
    json::Value last = list->at(list->size() - 1);
    if (!last.isObject())
        return std::nullopt;
    return last;
}

namespace {

// The number of the note after one numbered `num`: 1 after a note without one, and none
// when `num` is neither an integer nor a double.
std::optional<json::Value> nextNumber(const json::Value *num)
{
    // 41 gives 42 and 41.5 gives 42.5.
    if (!num)
        return json::Value(1);
    if (num->isInteger())
        return *json::addInteger(*num, 1);
    if (num->isDouble())
        return json::Value(num->asDouble() + 1.0);
    return std::nullopt;
}

} // namespace

std::optional<json::Value> extensionFinalNote(const json::Value &document,
                                              const json::Value &newTrack)
{
    std::optional<json::Value> model = lastNote(document);
    if (!model || !newTrack.isArray() || newTrack.size() == 0)
        return std::nullopt;
    // Read before the model is moved from below.
    std::optional<json::Value> newNum = nextNumber(model->find("num"));
    if (!newNum)
        return std::nullopt;

    const json::Value &end = newTrack.at(newTrack.size() - 1);
    auto coordinate = [&end](std::string_view name) {
        const json::Value *v = end.find(name);
        // A missing coordinate becomes null; otherwise the model's own would remain, naming
        // another place.
        return v ? *v : json::Value();
    };
    // Members of the last note that are not set below carry over to the new one.
    json::Value note = std::move(*model);
    note.set("num", std::move(*newNum));
    note.set("idx", static_cast<std::int64_t>(newTrack.size() - 1));
    note.set("lat", coordinate("lat"));
    note.set("lon", coordinate("lon"));
    note.set("testo", "");
    note.set("bivio", json::Value());
    note.set("icons", json::Value::array());
    return note;
}

} // namespace roadbook
