#include "popup_placement.hpp"

#include <algorithm>

namespace vorn::PopupPlacement {
namespace {

int clampInto(int start, int length, int areaStart, int areaLength) {
  const int last = areaStart + areaLength - length;
  if (last < areaStart) return areaStart;
  return std::clamp(start, areaStart, last);
}

}  // namespace

QPoint topLeft(const QRect& iconGeometry, const QPoint& cursor, const QSize& popup, const QRect& available) {
  const QRect anchor = iconGeometry.isValid() && !iconGeometry.isEmpty() ? iconGeometry : QRect(cursor, QSize(1, 1));
  const int x = anchor.x() + (anchor.width() - popup.width()) / 2;
  const int below = anchor.y() + anchor.height();
  const int areaBottom = available.y() + available.height();
  const int y = below + popup.height() <= areaBottom ? below : anchor.y() - popup.height();
  return {clampInto(x, popup.width(), available.x(), available.width()),
          clampInto(y, popup.height(), available.y(), available.height())};
}

}  // namespace vorn::PopupPlacement
