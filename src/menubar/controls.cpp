#include "controls.hpp"

#include <QApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QStyleHints>

#include "colors.hpp"
#include "image_table.hpp"

namespace vorn {
namespace {

// Swallows the input events of the object it filters until the interval has
// passed since it was last restarted.
class InputHoldOff : public QObject {
 public:
  explicit InputHoldOff(QObject* parent) : QObject(parent) {}
  void restart() { since_.start(); }

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (!since_.isValid() || since_.elapsed() >= QGuiApplication::styleHints()->mouseDoubleClickInterval()) {
      return false;
    }
    switch (event->type()) {
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
      case QEvent::MouseButtonDblClick:
      case QEvent::KeyPress:
      case QEvent::KeyRelease:
        return true;
      default:
        return false;
    }
  }

 private:
  QElapsedTimer since_;
};

// The style's push button, wider by a unit.
class PaddedButton : public QPushButton {
 public:
  using QPushButton::QPushButton;
  QSize sizeHint() const override { return QPushButton::sizeHint() + QSize(Grid::unit, 0); }
  QSize minimumSizeHint() const override { return QPushButton::minimumSizeHint() + QSize(Grid::unit, 0); }
};

// Clicks the button it filters on Enter or Return, as Space does: outside a
// dialog Qt's buttons take neither.
class EnterClicks : public QObject {
 public:
  explicit EnterClicks(QAbstractButton* button) : QObject(button), button_(button) {}

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() != QEvent::KeyPress) return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) return false;
    if ((key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier || key->isAutoRepeat()) return false;
    if (!button_->isEnabled()) return false;
    button_->click();
    return true;
  }

 private:
  QAbstractButton* button_;
};

}  // namespace

BusyIndicator::BusyIndicator(int side, QWidget* parent) : QWidget(parent), side_(side) {
  setFixedSize(side, side);
  timer_.setInterval(80);
  connect(&timer_, &QTimer::timeout, this, [this] {
    angle_ = (angle_ + 30) % 360;
    update();
  });
}

void BusyIndicator::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const qreal pen = std::max(1.5, side_ / 7.0);
  const QRectF r = QRectF(rect()).adjusted(pen, pen, -pen, -pen);
  QColor track = Colors::secondary();
  track.setAlphaF(0.2f);
  p.setPen(QPen(track, pen));
  p.drawEllipse(r);
  p.setPen(QPen(Colors::secondary(), pen, Qt::SolidLine, Qt::RoundCap));
  p.drawArc(r, -angle_ * 16, 100 * 16);
}

void BusyIndicator::showEvent(QShowEvent*) { timer_.start(); }
void BusyIndicator::hideEvent(QHideEvent*) { timer_.stop(); }

MiddleElidedLabel::MiddleElidedLabel(QString text, QWidget* parent) : QLabel(parent), full_(std::move(text)) {
  setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  setToolTip(full_);
  refit();
}

void MiddleElidedLabel::setFullText(const QString& text) {
  full_ = text;
  setToolTip(full_);
  refit();
}

QSize MiddleElidedLabel::minimumSizeHint() const { return {0, QLabel::minimumSizeHint().height()}; }

void MiddleElidedLabel::resizeEvent(QResizeEvent* event) {
  QLabel::resizeEvent(event);
  refit();
}

void MiddleElidedLabel::refit() {
  const int width = contentsRect().width();
  setText(width > 0 ? fontMetrics().elidedText(full_, Qt::ElideMiddle, width) : full_);
}

namespace Controls {

QString buttonText(const QString& text) {
  QString escaped = text;
  return escaped.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

void setTextColor(QWidget* widget, const QColor& wanted) {
  const QColor color = Colors::readable(wanted);
  QPalette palette = widget->palette();
  palette.setColor(QPalette::WindowText, color);
  palette.setColor(QPalette::Text, color);
  palette.setColor(QPalette::ButtonText, color);
  widget->setPalette(palette);
}

QLabel* label(const QString& text, TextStyle style, Emphasis emphasis, QWidget* parent) {
  auto* l = new QLabel(text, parent);
  l->setFont(FontTable::font(style));
  l->setTextFormat(Qt::PlainText);
  if (emphasis == Emphasis::secondary) setTextColor(l, Colors::secondary());
  return l;
}

QPushButton* linkButton(const QString& text, TextStyle style, QWidget* parent) {
  auto* b = new QPushButton(buttonText(text), parent);
  styleAsLink(b, style);
  clickOnEnter(b);
  return b;
}

void clickOnEnter(QAbstractButton* button) {
  for (QObject* c : button->children()) {
    if (dynamic_cast<EnterClicks*>(c)) return;
  }
  button->installEventFilter(new EnterClicks(button));
}

void styleAsLink(QPushButton* b, TextStyle style) {
  b->setFont(FontTable::font(style));
  b->setFlat(true);
  b->setCursor(Qt::PointingHandCursor);
  const QColor disabled = QApplication::palette().color(QPalette::Disabled, QPalette::WindowText);
  b->setStyleSheet(QStringLiteral("QPushButton { border: none; padding: 0px; color: %1; background: transparent; }"
                                  "QPushButton:disabled { color: %2; }"
                                  "QPushButton:hover { text-decoration: underline; }"
                                  "QPushButton:focus { text-decoration: underline; }")
                       .arg(Colors::css(Colors::accentText()), Colors::css(disabled)));
}

QPushButton* prominentButton(const QString& text, const QColor& tint, bool large, QWidget* parent) {
  auto* b = new QPushButton(buttonText(text), parent);
  b->setFont(FontTable::font(TextStyle::body, QFont::DemiBold));
  const QColor fill = Colors::fillBehindWhite(tint);
  const QColor pressed = fill.darker(120);
  // A disabled button is the palette's, not a paler red that reads as a warning.
  const QPalette palette = QApplication::palette();
  QColor disabledText = palette.color(QPalette::Disabled, QPalette::ButtonText);
  QColor disabledBorder = Colors::secondary();
  disabledBorder.setAlphaF(0.35f);
  b->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none; border-radius: 6px;"
                                  " padding: %6px %7px; }"
                                  "QPushButton:pressed { background: %2; }"
                                  "QPushButton:disabled { background: %3; color: %4; border: 1px solid %5;"
                                  " padding: %8px %9px; }"
                                  "QPushButton:focus { border: 2px solid palette(text); padding: %10px %11px; }")
                       .arg(Colors::css(fill), Colors::css(pressed), Colors::css(palette.color(QPalette::Button)),
                            Colors::css(disabledText), Colors::css(disabledBorder))
                       .arg(large ? Grid::unit : Grid::half)
                       .arg(Grid::group)
                       .arg(large ? Grid::unit - 1 : Grid::half - 1)
                       .arg(Grid::group - 1)
                       .arg(large ? Grid::unit - 2 : Grid::half - 2)
                       .arg(Grid::group - 2));
  clickOnEnter(b);
  return b;
}

QPushButton* button(const QString& text, bool large, QWidget* parent) {
  auto* b = new PaddedButton(buttonText(text), parent);
  b->setFont(FontTable::font(TextStyle::body));
  if (large) b->setMinimumHeight(4 * Grid::unit);
  clickOnEnter(b);
  return b;
}

QToolButton* imageButton(std::string_view symbol, const QColor& color, int side, QWidget* parent) {
  auto* b = new QToolButton(parent);
  b->setIcon(ImageTable::icon(symbol, color));
  b->setIconSize(QSize(side, side));
  b->setAutoRaise(true);
  b->setCursor(Qt::PointingHandCursor);
  b->setStyleSheet(QStringLiteral("QToolButton { border: none; padding: %2px; background: transparent; }"
                                  "QToolButton:focus { border: 2px solid %1; border-radius: 4px; padding: %3px; }")
                       .arg(Colors::css(Colors::accent()))
                       .arg(Grid::half)
                       .arg(Grid::half - 2));
  clickOnEnter(b);
  return b;
}

QLabel* image(std::string_view symbol, const QColor& color, int side, QWidget* parent) {
  auto* l = new QLabel(parent);
  l->setPixmap(ImageTable::pixmap(symbol, side, color, l->devicePixelRatioF()));
  l->setFixedSize(side, side);
  return l;
}

QFrame* divider(QWidget* parent) {
  auto* line = new QFrame(parent);
  line->setFrameShape(QFrame::HLine);
  line->setFrameShadow(QFrame::Plain);
  line->setFixedHeight(1);
  QPalette palette = line->palette();
  QColor c = Colors::secondary();
  c.setAlphaF(0.25f);
  palette.setColor(QPalette::WindowText, c);
  line->setPalette(palette);
  return line;
}

QScrollArea* verticalScrollArea(QWidget* parent) {
  auto* area = new QScrollArea(parent);
  area->setWidgetResizable(true);
  area->setFrameShape(QFrame::NoFrame);
  area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  area->viewport()->setAutoFillBackground(false);
  return area;
}

void holdOffInput(QWidget* widget) {
  InputHoldOff* holdOff = nullptr;
  for (QObject* c : widget->children()) {
    if ((holdOff = dynamic_cast<InputHoldOff*>(c))) break;
  }
  if (!holdOff) {
    holdOff = new InputHoldOff(widget);
    widget->installEventFilter(holdOff);
  }
  holdOff->restart();
}

}  // namespace Controls
}  // namespace vorn
