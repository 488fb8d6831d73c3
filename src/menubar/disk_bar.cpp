#include "disk_bar.hpp"

#include <QPainter>
#include <algorithm>

#include "colors.hpp"

namespace vorn {

DiskBarTone diskBarTone(double usedFraction) {
  if (usedFraction > 0.9) return DiskBarTone::red;
  if (usedFraction > 0.75) return DiskBarTone::orange;
  return DiskBarTone::accent;
}

double diskBarFilledWidth(double barWidth, double usedFraction) { return std::max(2.0, barWidth * usedFraction); }

DiskBar::DiskBar(QWidget* parent) : QWidget(parent) {
  setFixedHeight(6);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void DiskBar::setDisk(const DiskSpace& disk) {
  fraction_ = disk.usedFraction();
  update();
}

void DiskBar::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  const qreal radius = height() / 2.0;
  QColor track = Colors::secondary();
  track.setAlphaF(0.2f);
  p.setBrush(track);
  p.drawRoundedRect(QRectF(rect()), radius, radius);
  switch (tone()) {
    case DiskBarTone::red:
      p.setBrush(Colors::red());
      break;
    case DiskBarTone::orange:
      p.setBrush(Colors::orange());
      break;
    case DiskBarTone::accent:
      p.setBrush(Colors::accent());
      break;
  }
  p.drawRoundedRect(QRectF(0, 0, filledWidth(), height()), radius, radius);
}

}  // namespace vorn
