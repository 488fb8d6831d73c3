#pragma once

#include <QColor>

#include "model/risk.hpp"

namespace vorn::Colors {

// The platform's accent (the palette's highlight), for selections and values
// that carry meaning.
QColor accent();
// Text and images that explain rather than state: the window text, faded.
QColor secondary();

QColor red();
QColor orange();
QColor green();

// The risk dot of a target: green for safe, orange for moderate, red for aggressive.
QColor forLevel(Level level);

// "#rrggbb" or "rgba(r, g, b, a)" for style sheets.
QString css(const QColor& color);

}  // namespace vorn::Colors
