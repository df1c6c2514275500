// The full XML parser of the GPX layer: expat, namespace-aware, within the bound on entities.
#pragma once

#include "gpx/elements.h"
#include "gpx/refusal.h"
#include "io/stream.h"

#include <functional>
#include <optional>

namespace gpx {

// Parses the file that `stream` reads, from its start, as XML, calling `found` for each point
// element below the root in document order; `restart` drops what `found` was given, when the text
// is walked again from its start. Gives why and where when the text is not well-formed, or when its
// entities would expand past kMaxEntityExpansion characters; none when it is well-formed.
std::optional<Refusal> parseWithExpat(io::Stream &stream,
                                      const std::function<void(const PointElement &)> &found,
                                      const std::function<void()> &restart);

// What reading on from where the fast scanner stopped gives.
struct Continuation {
    enum class Verdict {
        WellFormed, // the whole text is well-formed
        Refused,    // it is not: `refusal` says why and where, as parseWithExpat says it
        Undecided,  // this cannot tell (the place lies on the first line): parse it all
    };
    Verdict verdict = Verdict::Undecided;
    Refusal refusal;
};

// Reads on where the fast scanner stopped, with `resume`, calling `found` for the point
// elements from there; `stream` holds the file from there on.
Continuation continueWithExpat(io::Stream &stream, const Resume &resume,
                               const std::function<void(const PointElement &)> &found);

} // namespace gpx
