/*
 * Checks where the panel is placed for a given tray icon, cursor and usable screen area. The
 * placement is a pure calculation, so no window is needed: a table holds exact expected corners,
 * and a sweep of cursor positions checks that the panel stays inside the area.
 */
#include "popup_placement.hpp"

#include <gtest/gtest.h>

namespace vorn {
namespace {

struct PlacementCase {
  const char* what;
  QRect icon;
  QPoint cursor;
  QRect available;
  QPoint expected;
};

// Screens of 1920 by 1080; the panel is 420 by 560.
const QSize popup(420, 560);
const QRect topBarScreen(0, 28, 1920, 1052);    // a 28-high bar at the top
const QRect bottomBarScreen(0, 0, 1920, 1040);  // a 40-high panel at the bottom

// For the first row, the icon is 20 wide at x 1000, so its centre is 1010, and half of 420 to the
// left gives 800. Its lower edge is at 24, which the area moves down to 28. A cursor counts as one
// pixel: 600 gives 391. In the bottom panel, 1050 - 560 = 490 is moved up to 480.
const PlacementCase kPlacementCases[] = {
    {"centred under an icon in a top bar", QRect(1000, 4, 20, 20), {}, topBarScreen, {800, 28}},
    {"icon at the right edge: pushed left inside the screen", QRect(1890, 4, 20, 20), {}, topBarScreen, {1500, 28}},
    {"icon at the left edge: pushed right", QRect(4, 4, 20, 20), {}, topBarScreen, {0, 28}},
    {"icon in a bottom panel: above it, inside the area", QRect(1000, 1050, 24, 24), {}, bottomBarScreen, {802, 480}},
    {"empty icon rectangle (StatusNotifierItem): the cursor", QRect(), {600, 10}, topBarScreen, {391, 28}},
    {"zero-sized icon rectangle at a position: the cursor", QRect(500, 500, 0, 0), {600, 10}, topBarScreen, {391, 28}},
    {"cursor in a bottom panel: above the cursor", QRect(), {1910, 1060}, bottomBarScreen, {1500, 480}},
    {"cursor in the middle with room below: below", QRect(), {960, 400}, bottomBarScreen, {751, 401}},
    {"no room above or below: clamped to the bottom edge", QRect(), {960, 700}, QRect(0, 0, 1920, 900), {751, 140}},
    {"second screen to the right", QRect(2900, 2, 22, 22), {}, QRect(1920, 26, 2560, 1414), {2701, 26}},
    {"screen smaller than the panel: its top-left corner", QRect(100, 100, 10, 10), {}, QRect(0, 0, 300, 400), {0, 0}},
    {"screen with a negative origin (left of the primary)",
     QRect(-500, 3, 20, 20),
     {},
     QRect(-1280, 24, 1280, 1000),
     {-700, 24}},
};

TEST(PopupPlacement, TableOfTraysAndScreens) {
  for (const auto& c : kPlacementCases) {
    EXPECT_EQ(PopupPlacement::topLeft(c.icon, c.cursor, popup, c.available), c.expected) << c.what;
  }
}

TEST(PopupPlacement, AlwaysInsideAnAreaLargeEnough) {
  // The area is larger than the panel in both directions, so a full fit exists. The cursor
  // positions run past all four edges.
  const QRect area(0, 0, 1280, 800);
  for (int x = -50; x <= 1330; x += 37) {
    for (int y = -50; y <= 850; y += 41) {
      const QRect placed(PopupPlacement::topLeft(QRect(), {x, y}, popup, area), popup);
      EXPECT_TRUE(area.contains(placed)) << x << "," << y;
    }
  }
}

}  // namespace
}  // namespace vorn
