// The full XML parser of the GPX layer: expat, namespace-aware, within the bound on entities.
#pragma once

#include "scanner.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

namespace gpx {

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

} // namespace gpx
