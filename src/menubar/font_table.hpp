#pragma once

#include <QFont>

namespace vorn {

// The text styles the screens are drawn with, named as the designs name them
// ("title-2", "caption-2", …). Each is a weight of the desktop's font at one
// of three sizes: the display size (the headline figure and the screens'
// titles), the body size (the desktop's own font: rows, buttons) and the
// caption size (the desktop's small font, never smaller).
enum class TextStyle {
  title2,       // "title-2"
  title3,       // "title-3"
  headline,     // "headline": body size, semibold
  subheadline,  // "subheadline"
  body,
  callout,      // "callout"
  footnote,     // "footnote"
  caption,      // "caption"
  caption2,     // "caption-2"
  largeNumber,  // "system 26 bold rounded": the selected size in the header
};

namespace FontTable {

// The style in the application's font family, sized in pixels.
QFont font(TextStyle style);

// The style with the given weight (the designs ask for "semibold" or "bold"
// on top of some styles).
QFont font(TextStyle style, QFont::Weight weight);

// The style in the system's fixed-width family (the command line to copy).
QFont monospaced(TextStyle style);

// Pixel size of a style: one of the three below.
int pixelSize(TextStyle style);
// The application font's size in pixels.
int bodyPixelSize();
// The desktop's smallest readable font in pixels, at most the body size.
int captionPixelSize();
// Twice the body size.
int displayPixelSize();

}  // namespace FontTable
}  // namespace vorn
