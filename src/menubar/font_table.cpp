#include "font_table.hpp"

#include <QApplication>
#include <QFontDatabase>

namespace vorn::FontTable {

int pixelSize(TextStyle style) {
  switch (style) {
    case TextStyle::title2:
      return 18;
    case TextStyle::title3:
      return 15;
    case TextStyle::headline:
    case TextStyle::body:
      return 13;
    case TextStyle::subheadline:
    case TextStyle::callout:
      return 12;
    case TextStyle::footnote:
    case TextStyle::caption:
      return 11;
    case TextStyle::caption2:
      return 10;
    case TextStyle::largeNumber:
      return 26;
  }
  return 13;
}

namespace {

QFont::Weight defaultWeight(TextStyle style) {
  switch (style) {
    case TextStyle::headline:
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
