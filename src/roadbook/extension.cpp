#include "roadbook/extension.h"

#include "roadbook/geometry.h"
#include "roadbook/roadbook.h"
#include "roadbook/splice.h"

namespace roadbook {

namespace {

// The measures of an extension: the saved track is the input's, then the GPX points from the
// second on, so what it gained is the step from the road's end to the second GPX point and the
// GPX track from there.
void measure(const json::Value &document, const json::Value &track, const json::Value &points,
             Extension &e)
{
    const json::Value end = track.at(track.size() - 1);
    measureJunction(track, points, e);
    const std::optional<double> step = distance(end, points.at(1));
    const std::optional<double> rest = pathLength(points, 1, points.size() - 1);
    if (!step || !rest)
        return;
    e.added = *step + *rest;

    const std::optional<json::Value> last = lastNote(document);
    const json::Value *idx = last ? last->find("idx") : nullptr;
    const std::optional<std::int64_t> at = idx ? trackIndex(*idx, track.size()) : std::nullopt;
    if (!at)
        return;
    e.lastIdx = static_cast<std::size_t>(*at);
    const std::optional<double> toEnd =
        pathLength(track, static_cast<std::size_t>(*at), track.size() - 1);
    if (!toEnd)
        return;
    e.fromLastNote = *toEnd + *e.added;
    if (const json::Value *num = last->find("num"))
        e.lastNumber = *num;
}

} // namespace

void measureJunction(const json::Value &track, const json::Value &points, Extension &e)
{
    const json::Value end = track.at(track.size() - 1);
    e.junction = distance(end, points.at(0));
    // Run backwards, the GPX track's last point would be where the road ends.
    const std::optional<double> backwards = distance(end, points.at(points.size() - 1));
    e.reversed = e.junction && backwards && seemsReversed(*e.junction, *backwards);
}

ExtensionAnswer extend(const json::Value &document, const json::Value &points)
{
    ExtensionAnswer a;
    if (trackIsEmpty(document)) {
        a.refusal = ExtensionRefusal::EmptyTrack;
        return a;
    }
    if (points.size() < 2) {
        a.refusal = ExtensionRefusal::TooFewPoints;
        return a;
    }
    const json::Value &track = *document.find("track");
    Extension &e = a.done;
    e.track = extensionTrack(track, points);
    e.addedPoints = points.size() - 1;
    std::optional<json::Value> note = extensionFinalNote(document, e.track);
    if (!note) {
        a.refusal = ExtensionRefusal::NoFinalNote;
        return a;
    }
    const json::Value *list = notes(document);
    e.notes = list ? *list : json::Value::array();
    e.notes.push_back(*note);
    e.finalNote = std::move(*note);
    measure(document, track, points, e);
    return a;
}

} // namespace roadbook
