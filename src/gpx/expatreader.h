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

// Judges the rest of a text the fast scanner took up to `resume`: where and why when the
// whole text is not well-formed, as parseWithExpat says it; none when it is, or when this
// cannot tell (the point lies on the first line).
std::optional<QString> explainWithExpat(const QByteArray &bytes, const Resume &resume);

} // namespace gpx
