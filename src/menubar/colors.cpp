#include "colors.hpp"

#include <QApplication>
#include <QPalette>

namespace vorn::Colors {

QColor accent() { return QApplication::palette().color(QPalette::Active, QPalette::Highlight); }

QColor secondary() {
  QColor c = QApplication::palette().color(QPalette::Active, QPalette::WindowText);
  c.setAlphaF(0.55f);
  return c;
}

QColor red() { return {0xE5, 0x39, 0x35}; }
QColor orange() { return {0xF5, 0x8A, 0x07}; }
QColor green() { return {0x2E, 0xA0, 0x43}; }

QColor forLevel(Level level) {
  switch (level) {
    case Level::safe:
      return green();
    case Level::moderate:
      return orange();
    case Level::aggressive:
      return red();
  }
  return secondary();
}

QString css(const QColor& color) {
  if (color.alpha() == 255) return color.name(QColor::HexRgb);
  return QStringLiteral("rgba(%1, %2, %3, %4)")
      .arg(color.red())
      .arg(color.green())
      .arg(color.blue())
      .arg(color.alpha());
}

}  // namespace vorn::Colors
