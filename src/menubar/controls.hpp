#pragma once

#include <QAbstractButton>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QWidget>
#include <string_view>

#include "font_table.hpp"

namespace vorn {

// A small spinning arc: the progress indicator of unknown length. Turns only
// while it is visible.
class BusyIndicator : public QWidget {
  Q_OBJECT
 public:
  explicit BusyIndicator(int side = 14, QWidget* parent = nullptr);
  QSize sizeHint() const override { return {side_, side_}; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  int side_;
  int angle_ = 0;
  QTimer timer_;
};

// A text on one line that is shortened in the middle when it does not fit
// (a path keeps its start and its last folder).
class MiddleElidedLabel : public QLabel {
  Q_OBJECT
 public:
  explicit MiddleElidedLabel(QString text, QWidget* parent = nullptr);
  const QString& fullText() const { return full_; }
  void setFullText(const QString& text);
  QSize minimumSizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void refit();
  QString full_;
};

// The spacing grid every screen is laid out on: margins and spacings are
// multiples of its unit, or half of one between a caption and the value it
// names.
namespace Grid {
inline constexpr int unit = 8;
inline constexpr int half = unit / 2;
// Between groups, and from a screen's edge.
inline constexpr int group = 2 * unit;
}  // namespace Grid

// The small shared vocabulary of the screens.
namespace Controls {

enum class Emphasis { normal, secondary };

// Text for a button or a switch, shown as written: a "&" would otherwise
// mark the next letter as a keyboard shortcut and vanish.
QString buttonText(const QString& text);

QLabel* label(const QString& text, TextStyle style, Emphasis emphasis = Emphasis::normal, QWidget* parent = nullptr);
// Sets a label's text colour, made readable on the palette's window and
// base (Colors::readable).
void setTextColor(QWidget* widget, const QColor& color);

// A text-only button drawn like a link in the accent colour.
QPushButton* linkButton(const QString& text, TextStyle style, QWidget* parent = nullptr);
void styleAsLink(QPushButton* button, TextStyle style);
// A button filled with tint (darkened where white text would not read on
// it) and white text; large adds height. Disabled, it is drawn as the
// palette draws a disabled button, not in a paler tint.
QPushButton* prominentButton(const QString& text, const QColor& tint, bool large, QWidget* parent = nullptr);
// An ordinary push button, with a half unit more room either side of its
// image and text than the style gives; large adds height.
QPushButton* button(const QString& text, bool large, QWidget* parent = nullptr);
// Lets Enter and Return click the button while it has the focus, as Space
// does; every button made here has it already.
void clickOnEnter(QAbstractButton* button);
// A borderless button showing one image, a half unit inside its edge.
QToolButton* imageButton(std::string_view symbol, const QColor& color, int side, QWidget* parent = nullptr);
// A label showing one image at side pixels.
QLabel* image(std::string_view symbol, const QColor& color, int side, QWidget* parent = nullptr);
// A thin horizontal line.
QFrame* divider(QWidget* parent = nullptr);
// A frameless area that scrolls its widget vertically only, over the
// background of what holds it.
QScrollArea* verticalScrollArea(QWidget* parent = nullptr);
// Makes widget ignore mouse buttons and keys for the desktop's double-click
// interval from now on: a click meant for what was there before it appeared
// (the second click of a double-click) cannot reach it. Calling it again
// starts the interval anew.
void holdOffInput(QWidget* widget);

}  // namespace Controls
}  // namespace vorn
