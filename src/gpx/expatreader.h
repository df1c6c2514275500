// The full XML parser of the GPX layer: expat, namespace-aware, within the bound on entities.
#pragma once

#include "scanner.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <functional>
#include <optional>
#include <string_view>

namespace gpx {

// Characters that entity references may add to a GPX file in all: far more than any GPX file
// needs, far too little for an expansion bomb to cost time or memory.
inline constexpr std::size_t kMaxEntityExpansion = std::size_t{1} << 20;

// Parses `bytes` as XML, calling `found` for each point element below the root in document
// order; `restart` drops what `found` was given, when the text is walked again from its start.
// Gives where and why when the text is not well-formed, or when its entities would expand
// past kMaxEntityExpansion characters; none when it is well-formed.
std::optional<QString> parseWithExpat(const QByteArray &bytes,
                                      const std::function<void(const PointElement &)> &found,
                                      const std::function<void()> &restart);

// Reads on where the fast scanner stopped, with `resume`, calling `found` for the point
// elements from there: where and why when the whole text is not well-formed, as
// parseWithExpat says it, or no error when it is; none when this cannot tell (the place lies
// on the first line).
std::optional<std::optional<QString>>
continueWithExpat(const QByteArray &bytes, const Resume &resume,
                  const std::function<void(const PointElement &)> &found);

// Where the document type declaration at the head of `text` ends, when expat reads the text
// up to there as well-formed and the declaration has no external subset, declares no
// entities and no attribute lists and refers to no parameter entity: the elements after it
// then read as if it were not there. None when it is not so, or the text does not go so far.
std::optional<std::size_t> plainDoctypeEnd(std::string_view text);

} // namespace gpx
