#include "roadbook/deviation.h"

#include "roadbook/geometry.h"
#include "roadbook/splice.h"

namespace roadbook {

namespace {

using Code = DeviationRefusal::Code;

// The one walk through the notes: every note with its number, the first note of each of the
// two numbers, and the first note without a number.
struct Walk {
    std::vector<MetNote> notes;
    std::optional<std::size_t> start;
    std::optional<std::size_t> final;
    std::optional<std::size_t> withoutNumber;
};

Walk walk(const json::Value &document, const json::Value &start, const json::Value &final)
{
    Walk w{metNotes(document), {}, {}, {}};
    for (std::size_t i = 0; i < w.notes.size(); ++i) {
        const json::Value *num = w.notes[i].num ? &*w.notes[i].num : nullptr;
        if (!w.start && hasNumber(num, start))
            w.start = i;
        if (!w.final && hasNumber(num, final))
            w.final = i;
        if (!w.withoutNumber && !isNumbered(num))
            w.withoutNumber = i;
    }
    return w;
}

std::optional<json::Value> idxOf(const MetNote &met)
{
    const json::Value *idx = met.note.find("idx");
    return idx ? std::optional<json::Value>(*idx) : std::nullopt;
}

// The measures, on the input track against the saved one. The saved track is the input's
// before the stretch, the GPX track, then the input's after it; so a note's distance from the
// start changes only by what lies between: the step onto the stretch, the stretch itself and
// the step off it, against the step onto the GPX track, the GPX track and the step off it.
void measure(const json::Value &track, const json::Value &points, Deviation &d)
{
    const std::size_t s = d.idxStart;
    const std::size_t f = d.idxFinal;
    const json::Value first = points.at(0);
    const json::Value last = points.at(points.size() - 1);
    measureJunctions(track, points, d);
    const std::optional<double> stretch = pathLength(track, s, f);
    const std::optional<double> gpx = pathLength(points, 0, points.size() - 1);
    // The step between the stretch and the road beside it, in the saved track against the
    // input: none when an end that the stretch and the GPX track share no measure of has no
    // place. A step that only one side has (no point before the stretch, or after it), or
    // whose road point has no place, counts the same on both.
    auto stepChange = [&track](std::optional<std::size_t> road, std::size_t end,
                               const json::Value &gpxEnd) -> std::optional<double> {
        if (!road || !placeOf(track.at(*road)))
            return 0.0;
        const std::optional<double> before = distance(track.at(*road), track.at(end));
        const std::optional<double> after = distance(track.at(*road), gpxEnd);
        if (!before || !after)
            return std::nullopt;
        return *after - *before;
    };
    const std::optional<double> onto =
        stepChange(s > 0 ? std::optional<std::size_t>(s - 1) : std::nullopt, s, first);
    const std::optional<double> off = stepChange(
        f + 1 < track.size() ? std::optional<std::size_t>(f + 1) : std::nullopt, f, last);
    d.atStart.metres = onto;
    if (!stretch || !gpx || !onto || !off)
        return;
    const double atFinal = *onto + *gpx - *stretch;
    d.atFinal.metres = atFinal;
    d.after.metres = atFinal + *off;
    d.lengths = Deviation::Lengths{*stretch, *gpx, atFinal + *off};
}

} // namespace

void measureJunctions(const json::Value &track, const json::Value &points, Deviation &d)
{
    const json::Value first = points.at(0);
    const json::Value last = points.at(points.size() - 1);
    const json::Value start = track.at(d.idxStart);
    const json::Value final = track.at(d.idxFinal);
    d.junctionStart = distance(start, first);
    d.junctionFinal = distance(last, final);
    // Run backwards, the GPX would start at the final note and end at the start note.
    const std::optional<double> backStart = distance(first, final);
    const std::optional<double> backFinal = distance(last, start);
    d.reversed = d.junctionStart && d.junctionFinal && backStart && backFinal &&
                 seemsReversed(*d.junctionStart + *d.junctionFinal, *backStart + *backFinal);
}

DeviationAnswer deviate(const json::Value &document, const json::Value &start,
                        const json::Value &final, const json::Value &points)
{
    DeviationAnswer a;
    auto refuse = [&a](Code code, std::size_t position = 0) {
        a.refusal = DeviationRefusal{code, position};
        return a;
    };
    const Walk w = walk(document, start, final);
    if (!w.start)
        return refuse(Code::StartMissing);
    if (!w.final)
        return refuse(Code::FinalMissing);
    a.notesFound = true;
    a.idxStart = idxOf(w.notes[*w.start]);
    a.idxFinal = idxOf(w.notes[*w.final]);
    if (trackIsEmpty(document))
        return refuse(Code::EmptyTrack);
    if (points.size() < 2)
        return refuse(Code::TooFewPoints);
    const json::Value &track = *document.find("track");
    const std::optional<std::int64_t> s = trackIndex(a.idxStart, track.size());
    const std::optional<std::int64_t> f = trackIndex(a.idxFinal, track.size());
    if (!s)
        return refuse(Code::StartIndexInvalid);
    if (!f)
        return refuse(Code::FinalIndexInvalid);
    if (*s > *f)
        return refuse(Code::FinalBeforeStart);
    if (w.withoutNumber)
        return refuse(Code::NoteWithoutNumber, *w.withoutNumber);

    Deviation &d = a.done;
    d.idxStart = static_cast<std::size_t>(*s);
    d.idxFinal = static_cast<std::size_t>(*f);
    d.gpxPoints = points.size();
    d.track = deviationTrack(track, points, d.idxStart, d.idxFinal);
    PlacedNotes placed = placeDeviationNotes(w.notes, start, final, *s, *f,
                                             static_cast<std::int64_t>(points.size()));
    d.notes = std::move(placed.notes);
    d.removed = std::move(placed.removed);
    d.removedIdx = std::move(placed.removedIdx);
    d.atStart.numbers = std::move(placed.atStart);
    d.atFinal.numbers = std::move(placed.atFinal);
    d.after.numbers = std::move(placed.after);
    measure(track, points, d);
    return a;
}

} // namespace roadbook
