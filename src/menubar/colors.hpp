#pragma once

#include <QColor>
#include <QPalette>

#include "model/risk.hpp"

namespace vorn::Colors {

// Whether the desktop asks for dark colours: its colour-scheme hint where Qt
// reads one, else the lightness of the palette's window colour.
bool darkScheme();
// Makes the application palette follow the colour scheme: where the desktop
// asks for dark colours but its palette is light (a style that ignores the
// hint), a dark palette with the desktop's highlight; otherwise the
// desktop's own palette is kept. Called once the application exists, and
// again when the desktop's scheme changes.
void followColorScheme();
// The dark palette followColorScheme falls back to, around highlight.
QPalette darkPalette(const QColor& highlight);

// The platform's accent (the palette's highlight), for selections, bars and
// fills.
QColor accent();
// The accent as a text colour: readable() of accent().
QColor accentText();
// Text and images that explain rather than state: the window text, faded
// only as far as it stays readable.
QColor secondary();

QColor red();
QColor orange();
QColor green();

// The risk dot of a target: green for safe, orange for moderate, red for aggressive.
QColor forLevel(Level level);

// WCAG 2 contrast ratio of two opaque colours (1 to 21).
double contrast(const QColor& a, const QColor& b);
// The least contrast body text must keep against what it stands on (WCAG AA).
inline constexpr double kMinimumTextContrast = 4.5;
// color as a text colour on the palette's window and base: moved towards the
// window text, as little as needed, until it keeps kMinimumTextContrast on
// both (with a margin for the faint tints drawn behind some texts).
QColor readable(const QColor& color);
// A fill for white text: color, darkened as little as needed for the text
// to keep kMinimumTextContrast.
QColor fillBehindWhite(const QColor& color);

// "#rrggbb" or "rgba(r, g, b, a)" for style sheets.
QString css(const QColor& color);

}  // namespace vorn::Colors
