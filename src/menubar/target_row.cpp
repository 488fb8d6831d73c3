#include "target_row.hpp"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include "colors.hpp"
#include "controls.hpp"
#include "image_table.hpp"
#include "panel_texts.hpp"
#include "qt_text.hpp"
#include "util/format.hpp"

namespace vorn {

RiskDot::RiskDot(QColor color, QWidget* parent) : QWidget(parent), color_(std::move(color)) { setFixedSize(8, 8); }

void RiskDot::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(color_);
  p.drawEllipse(QRectF(rect()));
}

TargetRow::TargetRow(const CleanTarget& target, bool selected, QWidget* parent)
    : QAbstractButton(parent), id_(target.id()) {
  setCursor(Qt::PointingHandCursor);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(8, 4, 8, 4);
  row->setSpacing(8);
  check_ = new QLabel(this);
  check_->setFixedSize(16, 16);
  row->addWidget(check_, 0, Qt::AlignVCenter);
  row->addWidget(new RiskDot(Colors::forLevel(target.level()), this), 0, Qt::AlignVCenter);

  auto* texts = new QVBoxLayout();
  texts->setSpacing(1);
  name_ = new MiddleElidedLabel(qt(target.name()), this);
  name_->setFont(FontTable::font(TextStyle::body));
  risk_ = Controls::label(PanelTexts::riskText(target), TextStyle::caption2, Controls::Emphasis::secondary, this);
  texts->addWidget(name_);
  texts->addWidget(risk_);
  row->addLayout(texts, 1);
  row->addSpacing(8);
  size_ =
      Controls::label(qt(Format::bytes(target.sizeBytes())), TextStyle::callout, Controls::Emphasis::secondary, this);
  size_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  row->addWidget(size_, 0, Qt::AlignVCenter);

  // The parts only show; every click belongs to the row.
  for (QWidget* child : findChildren<QWidget*>()) child->setAttribute(Qt::WA_TransparentForMouseEvents);
  setSelected(selected);
}

void TargetRow::setSelected(bool selected) {
  if (selected == selected_ && !check_->pixmap().isNull()) return;
  selected_ = selected;
  check_->setPixmap(selected ? ImageTable::pixmap("checkmark.square.fill", 16, Colors::accent(), devicePixelRatioF())
                             : ImageTable::pixmap("square", 16, Colors::secondary(), devicePixelRatioF()));
}

QString TargetRow::nameText() const { return name_->fullText(); }
QString TargetRow::riskText() const { return risk_->text(); }
QString TargetRow::sizeText() const { return size_->text(); }

QSize TargetRow::sizeHint() const { return {300, layout()->sizeHint().height()}; }

void TargetRow::paintEvent(QPaintEvent*) {
  if (!hovered_ && !isDown()) return;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  QColor shade = Colors::secondary();
  shade.setAlphaF(isDown() ? 0.16f : 0.08f);
  p.setBrush(shade);
  p.drawRoundedRect(QRectF(rect()).adjusted(2, 0, -2, 0), 5, 5);
}

void TargetRow::enterEvent(QEnterEvent* event) {
  hovered_ = true;
  update();
  QAbstractButton::enterEvent(event);
}

void TargetRow::leaveEvent(QEvent* event) {
  hovered_ = false;
  update();
  QAbstractButton::leaveEvent(event);
}

}  // namespace vorn
