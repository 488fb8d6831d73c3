#pragma once

#include <QWidget>
#include <optional>

#include "platform/disk_space.hpp"

namespace vorn {

// The colour of the used part of the disk bar by the used fraction f:
// red above 0.9, orange above 0.75 up to 0.9, the accent colour otherwise.
enum class DiskBarTone { accent, orange, red };
DiskBarTone diskBarTone(double usedFraction);

// The width of the used part in a bar of the given width: the used share,
// but never less than 2 so that an empty disk still shows a mark.
double diskBarFilledWidth(double barWidth, double usedFraction);

// A capsule 6 high across the available width, filled from the left as far
// as the disk is used.
class DiskBar : public QWidget {
  Q_OBJECT
 public:
  explicit DiskBar(QWidget* parent = nullptr);

  void setDisk(const DiskSpace& disk);
  double usedFraction() const { return fraction_; }
  DiskBarTone tone() const { return diskBarTone(fraction_); }
  double filledWidth() const { return diskBarFilledWidth(width(), fraction_); }

  QSize sizeHint() const override { return {200, 6}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  double fraction_ = 0.0;
};

}  // namespace vorn
