#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

namespace vorn::PopupPlacement {

// Where the panel's top-left corner goes: centred under the tray icon, or
// above it when the available area has no room below, then moved as little as
// needed to lie inside the available area (its top-left corner wins when the
// popup is larger than the area). Many trays report no icon geometry (a
// StatusNotifierItem tray always reports an empty rectangle); an empty or
// invalid iconGeometry makes the cursor position the anchor instead.
QPoint topLeft(const QRect& iconGeometry, const QPoint& cursor, const QSize& popup, const QRect& available);

}  // namespace vorn::PopupPlacement
