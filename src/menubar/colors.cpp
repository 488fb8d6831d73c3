#include "colors.hpp"

#include <QApplication>
#include <QGuiApplication>
#include <QPalette>
#include <QStyleHints>
#include <algorithm>
#include <cmath>

namespace vorn::Colors {
namespace {

// Above the threshold, so that a tint of a few percent behind a text (the
// confirmation's) does not bring it under.
constexpr double kTargetContrast = kMinimumTextContrast + 0.4;

QColor opaque(const QColor& color, const QColor& over) {
  if (color.alpha() == 255) return color;
  const double a = color.alphaF();
  return QColor::fromRgbF(static_cast<float>(color.redF() * a + over.redF() * (1 - a)),
                          static_cast<float>(color.greenF() * a + over.greenF() * (1 - a)),
                          static_cast<float>(color.blueF() * a + over.blueF() * (1 - a)));
}

QColor mix(const QColor& from, const QColor& to, double t) {
  return QColor::fromRgbF(static_cast<float>(from.redF() + (to.redF() - from.redF()) * t),
                          static_cast<float>(from.greenF() + (to.greenF() - from.greenF()) * t),
                          static_cast<float>(from.blueF() + (to.blueF() - from.blueF()) * t));
}

double luminance(const QColor& c) {
  const auto channel = [](double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
  return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

QColor role(QPalette::ColorRole r) { return QApplication::palette().color(QPalette::Active, r); }

}  // namespace

bool darkScheme() {
#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
  switch (QGuiApplication::styleHints()->colorScheme()) {
    case Qt::ColorScheme::Dark:
      return true;
    case Qt::ColorScheme::Light:
      return false;
    default:
      break;
  }
#endif
  return role(QPalette::Window).lightness() < 128;
}

QPalette darkPalette(const QColor& highlight) {
  QPalette p;
  const QColor window(0x2b, 0x2d, 0x30), base(0x1f, 0x21, 0x24), text(0xe8, 0xea, 0xed), button(0x3a, 0x3c, 0x40);
  p.setColor(QPalette::Window, window);
  p.setColor(QPalette::WindowText, text);
  p.setColor(QPalette::Base, base);
  p.setColor(QPalette::AlternateBase, window);
  p.setColor(QPalette::Text, text);
  p.setColor(QPalette::Button, button);
  p.setColor(QPalette::ButtonText, text);
  p.setColor(QPalette::BrightText, Qt::white);
  p.setColor(QPalette::Highlight, highlight);
  p.setColor(QPalette::HighlightedText, Qt::white);
  p.setColor(QPalette::ToolTipBase, base);
  p.setColor(QPalette::ToolTipText, text);
  p.setColor(QPalette::PlaceholderText, mix(text, window, 0.4));
  p.setColor(QPalette::Light, button.lighter(150));
  p.setColor(QPalette::Midlight, button.lighter(120));
  p.setColor(QPalette::Mid, button.lighter(130));
  p.setColor(QPalette::Dark, base.darker(130));
  p.setColor(QPalette::Shadow, Qt::black);
  p.setColor(QPalette::Link, highlight.lighter(130));
  const QColor faded = mix(text, window, 0.55);
  for (const auto r : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
    p.setColor(QPalette::Disabled, r, faded);
  }
  p.setColor(QPalette::Disabled, QPalette::Button, window);
  return p;
}

void followColorScheme() {
  // The desktop's own palette, as it was before any dark one stood in for it.
  static const QPalette desktop = QApplication::palette();
  // Set only while standing in: a palette the application sets itself no
  // longer follows the desktop's own changes.
  static bool standingIn = false;
  const bool desktopDark = desktop.color(QPalette::Window).lightness() < 128;
  if (darkScheme() && !desktopDark) {
    QApplication::setPalette(darkPalette(desktop.color(QPalette::Highlight)));
    standingIn = true;
  } else if (standingIn) {
    QApplication::setPalette(desktop);
    standingIn = false;
  }
}

QColor accent() { return role(QPalette::Highlight); }

QColor accentText() { return readable(accent()); }

QColor secondary() { return readable(mix(role(QPalette::WindowText), role(QPalette::Window), 0.45)); }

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

double contrast(const QColor& a, const QColor& b) {
  const double la = luminance(a), lb = luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor readable(const QColor& color) {
  const QColor window = role(QPalette::Window), base = role(QPalette::Base), text = role(QPalette::WindowText);
  const QColor start = opaque(color, window);
  for (int step = 0; step <= 20; ++step) {
    const QColor c = mix(start, text, step / 20.0);
    if (contrast(c, window) >= kTargetContrast && contrast(c, base) >= kTargetContrast) return c;
  }
  return text;
}

QColor fillBehindWhite(const QColor& color) {
  for (int step = 0; step <= 20; ++step) {
    const QColor c = mix(color, Qt::black, step / 20.0);
    if (contrast(c, Qt::white) >= kTargetContrast) return c;
  }
  return Qt::black;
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
