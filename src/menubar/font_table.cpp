#include "font_table.hpp"

#include <QApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <algorithm>

namespace vorn::FontTable {

int bodyPixelSize() { return QFontInfo(QApplication::font()).pixelSize(); }

int captionPixelSize() {
  // Where the desktop names no small font, Qt answers the application font.
  return std::min(QFontInfo(QFontDatabase::systemFont(QFontDatabase::SmallestReadableFont)).pixelSize(),
                  bodyPixelSize());
}

int displayPixelSize() { return 2 * bodyPixelSize(); }

int pixelSize(TextStyle style) {
  switch (style) {
    case TextStyle::title2:
    case TextStyle::largeNumber:
      return displayPixelSize();
    case TextStyle::title3:
    case TextStyle::headline:
    case TextStyle::body:
    case TextStyle::subheadline:
    case TextStyle::callout:
      return bodyPixelSize();
    case TextStyle::footnote:
    case TextStyle::caption:
    case TextStyle::caption2:
      return captionPixelSize();
  }
  return bodyPixelSize();
}

namespace {

QFont::Weight defaultWeight(TextStyle style) {
  switch (style) {
    case TextStyle::headline:
    case TextStyle::title3:
      return QFont::DemiBold;
    case TextStyle::largeNumber:
      return QFont::Bold;
    default:
      return QFont::Normal;
  }
}

}  // namespace

QFont font(TextStyle style, QFont::Weight weight) {
  QFont f = QApplication::font();
  f.setPixelSize(pixelSize(style));
  f.setWeight(weight);
  // Digits of equal width keep columns of sizes steady as they change; the
  // system sans fonts' digits are tabular already, so nothing more is needed.
  return f;
}

QFont font(TextStyle style) { return font(style, defaultWeight(style)); }

QFont monospaced(TextStyle style) {
  QFont f = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  f.setPixelSize(pixelSize(style));
  return f;
}

}  // namespace vorn::FontTable
