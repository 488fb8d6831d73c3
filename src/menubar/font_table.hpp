#pragma once

#include <QFont>

namespace vorn {

// The text styles the screens are drawn with, named as the designs name them
// ("title-2", "caption-2", …). Each is a size and weight of the system font.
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

// The style in the application's font family. Sizes are in pixels so that
// the fixed 420 by 560 screens hold the same amount of text on every display.
QFont font(TextStyle style);

// The style with the given weight (the designs ask for "semibold" or "bold"
// on top of some styles).
QFont font(TextStyle style, QFont::Weight weight);

// The style in the system's fixed-width family (the command line to copy).
QFont monospaced(TextStyle style);

// Pixel size of a style.
int pixelSize(TextStyle style);

}  // namespace FontTable
}  // namespace vorn
