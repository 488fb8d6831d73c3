// The picker's screen model and layout, without a terminal: what keys do to
// the rows and ticks, how results arriving during a scan are merged, and
// what the layout draws.
#include <gtest/gtest.h>

#include "tui/screen_layout.hpp"
#include "tui/screen_model.hpp"

namespace vorn::tui {
namespace {

using C = Key::Code;

// Builds a target whose id, name and path share one word, so a test can find it on the screen as
// "Name of big" or filter on "/home/me/big". By default it is safe and regenerable, the
// combination that the model ticks by itself.
CleanTarget target(std::string id, Family family, std::int64_t size, Level level = Level::safe,
                   Reversibility reversibility = Reversibility::regenerable) {
  return CleanTarget(id, "Name of " + id, family, CleanKind::path({"/home/me/" + id}), size, reversibility,
                     RegenCost::redownload, level, "");
}

// Three targets share a family and "mid", from another one, stands between them, so the input
// order differs from the row order. Only "wild" is above the safe level, which makes it the one
// target that starts unticked. Many expected numbers below depend on these sizes.
std::vector<CleanTarget> fixture() {
  return {target("big", Family::jsPackages, 5000), target("wild", Family::jsPackages, 4000, Level::aggressive),
          target("mid", Family::devMisc, 3000), target("small", Family::jsPackages, 100)};
}

// Lays the model out and returns the whole frame as one text without styling, so tests can search
// it for words.
std::string shown(const ScreenModel& m, int columns = 80, int lines = 24) {
  return plainText(layout(m, columns, lines));
}

TEST(ScreenModel, RowsGroupFamiliesLargestFirstAndTickThePreselection) {
  ScreenModel m;
  m.setTargets(Tab::devCaches, fixture());
  const auto& rows = m.rows();
  // Two family headers and four targets: header, big, wild, small, header, mid. Headers take row
  // numbers too, which every cursor position in these tests counts in.
  ASSERT_EQ(rows.size(), 6u);
  EXPECT_EQ(rows[0].family, Family::jsPackages);
  // A header sums its whole family, ticked or not: 5000 + 4000 + 100 = 9100. That puts it ahead of
  // devMisc with 3000.
  EXPECT_EQ(rows[0].bytes, 9100);
  EXPECT_EQ(rows[4].family, Family::devMisc);
  EXPECT_TRUE(m.ticked(Tab::devCaches, "big"));
  EXPECT_FALSE(m.ticked(Tab::devCaches, "wild"));
  // Only ticked targets count here: 5000 + 3000 + 100 = 8100, without the 4000 of "wild".
  EXPECT_EQ(m.selectedBytes(Tab::devCaches), 8100);
}

TEST(ScreenModel, ResultsArrivingKeepTheUsersTicksAndPreselectOnlyNewTargets) {
  ScreenModel m;
  // The first cleaner's rows, then the user clears one and ticks another.
  m.setTargets(Tab::devCaches, {fixture()[0], fixture()[1]});
  // Row 0 is the family header, so the first down below lands on "big" and the second on "wild".
  EXPECT_EQ(m.cursor(), 0u);
  m.press(Key::of(C::down));
  m.press(Key::of(' '));  // clears "big"
  m.press(Key::of(C::down));
  m.press(Key::of(' '));  // ticks "wild"
  m.setTargets(Tab::devCaches, fixture());
  EXPECT_FALSE(m.ticked(Tab::devCaches, "big"));
  EXPECT_TRUE(m.ticked(Tab::devCaches, "wild"));
  // "mid" was not in the first result, so it gets the preselection of a safe target, while the
  // choices made for "big" and "wild" stand.
  EXPECT_TRUE(m.ticked(Tab::devCaches, "mid"));
  // The cursor stays on the target it stood on.
  ASSERT_NE(m.current(), nullptr);
  EXPECT_EQ(m.current()->id(), "wild");
  // A scan without "small" and with it again: its tick comes back as it was.
  m.press(Key::of('n'));
  m.setTargets(Tab::devCaches, {fixture()[0], fixture()[1], fixture()[2]});
  m.setTargets(Tab::devCaches, fixture());
  // "small" is safe and would be ticked if it counted as new on its return. Staying clear shows
  // that the model remembers a target that was missing from one result.
  EXPECT_FALSE(m.ticked(Tab::devCaches, "small"));
}

TEST(ScreenModel, KeysMoveFilterSortCollapseAndSwitchTabs) {
  struct Case {
    std::string what;
    std::vector<Key> keys;
    std::string expectShown;
    std::string expectHidden;
  };
  // After the first slash opens the filter, further keys are its text, so the second case filters
  // on "/wi". That occurs in the path "/home/me/wild" but not in "Name of wild". Collapsing acts
  // on the family under the cursor, which starts on the jsPackages header and so hides three
  // targets.
  const std::vector<Case> cases{
      {"filter by id", {Key::of('/'), Key::of('m'), Key::of('i'), Key::of('d')}, "Name of mid", "Name of big"},
      {"filter by path", {Key::of('/'), Key::of('/'), Key::of('w'), Key::of('i')}, "Name of wild", "Name of mid"},
      {"Esc clears", {Key::of('/'), Key::of('x'), Key::of(C::escape)}, "Name of mid", "Filter:"},
      {"no match", {Key::of('/'), Key::of('q'), Key::of('q')}, "Nothing matches the filter", "Name of"},
      {"collapse", {Key::of(C::left)}, "(3 hidden)", "Name of big"},
      {"sort by level", {Key::of('s'), Key::of('s')}, "sorted by level", ""},
      {"other tab", {Key::of(C::tab)}, "[Apps & data]", "Name of"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh model for each case keeps a filter, sort order or collapsed family from reaching the
    // next one.
    ScreenModel m;
    m.setTargets(Tab::devCaches, fixture());
    m.setScan(Tab::devCaches, {false, true, 0, 0, 0});
    m.setScan(Tab::appsData, {false, true, 0, 0, 0});
    for (const auto& k : c.keys) m.press(k);
    const std::string screen = shown(m);
    EXPECT_NE(screen.find(c.expectShown), std::string::npos) << screen;
    // An empty text is found at position 0 of any screen, so a case with nothing to hide has to
    // skip this check.
    if (!c.expectHidden.empty()) {
      EXPECT_EQ(screen.find(c.expectHidden), std::string::npos) << screen;
    }
  }
}

TEST(ScreenModel, MovingKeysPlaceTheCursorAndKeepItOnTheScreen) {
  // One family header, then 50 targets; ten rows on the screen.
  std::vector<CleanTarget> many;
  // Sizes fall from 1000 to 951, so largest first keeps the order of creation: t0 is row 1 and t49
  // is row 50.
  for (int i = 0; i < 50; ++i) many.push_back(target("t" + std::to_string(i), Family::devMisc, 1000 - i));
  struct Case {
    std::string what;
    std::vector<Key> keys;
    std::size_t cursor;
  };
  // With ten rows a page moves nine: two pages down reach 18 and one up returns to 9. The wheel
  // goes 3, 6, then back to 3. The last number of a click is its row on the screen, counted from
  // 0, so 10 is the first row past the list even though the model has more rows.
  const std::vector<Case> cases{
      {"down and j", {Key::of(C::down), Key::of('j')}, 2},
      {"k and up stop at the top", {Key::of(C::down), Key::of('k'), Key::of(C::up)}, 0},
      {"a page down is the screen less one row", {Key::of(C::pageDown)}, 9},
      {"and a page up goes back", {Key::of(C::pageDown), Key::of(C::pageDown), Key::of(C::pageUp)}, 9},
      {"End", {Key::of(C::end)}, 50},
      {"Home", {Key::of(C::end), Key::of(C::home)}, 0},
      {"the wheel moves three", {Key{C::wheelDown, 0, 4}, Key{C::wheelDown, 0, 4}, Key{C::wheelUp, 0, 4}}, 3},
      {"a click on a row", {Key{C::click, 0, 7}}, 7},
      {"a click below the list does nothing", {Key{C::click, 0, 10}}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScreenModel m;
    // Paging, scrolling and clicks depend on this height, so it is set before any key is pressed.
    m.setBodyHeight(10);
    m.setTargets(Tab::devCaches, many);
    for (const auto& k : c.keys) m.press(k);
    EXPECT_EQ(m.cursor(), c.cursor);
    // The visible rows run from top up to, but not including, top + 10, and the cursor must be
    // among them.
    EXPECT_LE(m.top(), m.cursor());
    EXPECT_LT(m.cursor(), m.top() + 10);
  }
}

TEST(ScreenModel, SortByLevelPutsSafeFirstAndByNameAlphabetically) {
  ScreenModel m;
  m.setTargets(Tab::devCaches, fixture());
  m.press(Key::of('s'));
  m.press(Key::of('s'));
  std::vector<std::string> order;
  for (const auto& r : m.rows()) {
    // Header rows stand for no target and are skipped. For the others, r.target is an index into
    // the tab's targets, not a row number.
    if (r.kind == Row::Kind::target) order.push_back(m.targets(Tab::devCaches)[r.target].id());
  }
  // Sorting works inside each family: "mid" is safe but still comes after the aggressive "wild",
  // because its family stays second.
  EXPECT_EQ(order, (std::vector<std::string>{"big", "small", "wild", "mid"}));
}

TEST(ScreenModel, ConfirmationListsTheTickedTargetsAndSaysWhatIsPermanent) {
  ScreenModel m(Tab::appsData);
  m.setTargets(Tab::appsData,
               {target("flatpak:org.x", Family::appLeftovers, 7000, Level::moderate, Reversibility::userData)});
  // A moderate target is not preselected, so d has nothing to act on and the list stays open.
  EXPECT_EQ(m.press(Key::of('d')), Request::none);
  EXPECT_EQ(m.view(), View::list) << "nothing ticked: nothing to confirm";
  m.press(Key::of(C::down));
  m.press(Key::of(' '));
  m.press(Key::of(C::deleteKey));
  ASSERT_EQ(m.view(), View::confirm);
  const std::string screen = shown(m);
  // 7000 bytes divided by 1024 is 6.836, shown as 6.84 KB.
  EXPECT_NE(screen.find("Remove 1 target (6.84 KB)? This cannot be undone."), std::string::npos) << screen;
  EXPECT_NE(screen.find("permanent"), std::string::npos) << screen;
  EXPECT_NE(screen.find("1 of them is your own data"), std::string::npos) << screen;
  EXPECT_EQ(m.press(Key::of('y')), Request::remove);
  EXPECT_TRUE(m.removing());
  // Quitting while removing asks first; y then quits once the run stopped.
  EXPECT_EQ(m.press(Key::of('q')), Request::none);
  EXPECT_EQ(m.view(), View::quitQuestion);
  // A key other than y takes the question back and returns to the running removal.
  EXPECT_EQ(m.press(Key::of('x')), Request::none);
  EXPECT_EQ(m.view(), View::removing);
  // Escape raises the same question as q, so the y that follows is an answer to it.
  m.press(Key::of(C::escape));
  EXPECT_EQ(m.press(Key::of('y')), Request::quit);
  // An interrupt asks nothing first: it requests the stop directly.
  EXPECT_EQ(m.press(Key::of(C::interrupt)), Request::stopRemoval);
}

TEST(ScreenLayout, EveryLineFitsAndTooSmallWindowsSayOnlyThat) {
  ScreenModel m;
  std::vector<CleanTarget> many;
  for (int i = 0; i < 50; ++i) {
    many.push_back(CleanTarget("t" + std::to_string(i), std::string(120, 'n') + "\x1b[31m", Family::devMisc,
                               CleanKind::path({"/p"}), i, Reversibility::regenerable, RegenCost::rebuild,
                               Level::moderate, ""));
  }
  m.setTargets(Tab::devCaches, many);
  // The smallest size drawn whole, a usual one and one with more lines than the 51 rows. The frame
  // has exactly as many lines as the window in each case.
  for (const auto& [columns, lines] : std::vector<std::pair<int, int>>{{60, 16}, {80, 24}, {200, 60}}) {
    const Frame frame = layout(m, columns, lines);
    ASSERT_EQ(frame.lines.size(), static_cast<std::size_t>(lines));
    for (const auto& line : frame.lines) {
      EXPECT_LE(textWidth(plainText(line)), static_cast<std::size_t>(columns)) << plainText(line);
      // Names from the file system are escaped, never sent raw.
      EXPECT_EQ(plainText(line).find('\x1b'), std::string::npos);
    }
  }
  // One column short, one line short, and far too small in both directions.
  for (const auto& [columns, lines] : std::vector<std::pair<int, int>>{{59, 16}, {60, 15}, {10, 3}}) {
    const Frame frame = layout(m, columns, lines);
    ASSERT_EQ(frame.lines.size(), static_cast<std::size_t>(lines));
    EXPECT_EQ(plainText(frame).find("nnn"), std::string::npos);
    EXPECT_EQ(plainText(frame.lines[0]).substr(0, std::min<std::size_t>(6, columns - 1)),
              std::string("Window too small").substr(0, std::min<std::size_t>(6, columns - 1)));
  }
}

// At the narrowest size drawn whole, the screen's own words are never cut:
// where a text does not fit, its short form or the next line takes it. Only
// names (here far too long) end in an ellipsis.
TEST(ScreenLayout, TheNarrowestScreensCutOnlyNames) {
  ScreenModel m(Tab::devCaches, true);
  m.setTargets(Tab::devCaches, {CleanTarget("long", std::string(120, 'n'), Family::devMisc, CleanKind::path({"/p"}),
                                            1 << 30, Reversibility::regenerable, RegenCost::rebuild, Level::safe, ""),
                                CleanTarget("mine", "Mine", Family::appLeftovers, CleanKind::path({"/q"}), 1 << 20,
                                            Reversibility::userData, RegenCost::rebuild, Level::moderate, "")});
  // Both values exceed 32 bits, so they are widened before the shift.
  m.setFreeSpace(DiskSpace{std::int64_t{999} << 30, std::int64_t{1} << 40});
  // layout only reads the model, so the height that scrolling relies on has to be set here.
  m.setBodyHeight(bodyHeight(16));
  // The keys build on each other, so the order of the views matters: Escape leaves the filter
  // before ? can open the keys, and End with a space ticks "Mine", so the confirmation covers a
  // regenerable target and user data together.
  const std::vector<std::pair<std::string, std::vector<Key>>> views{
      {"the list", {}},
      {"the filter", {Key::of('/')}},
      {"the keys", {Key::of(C::escape), Key::of('?')}},
      {"the confirmation", {Key::of('q'), Key::of(C::end), Key::of(' '), Key::of('d')}},
      {"the removal", {Key::of('y')}},
      {"the question while removing", {Key::of('q')}},
  };
  for (const auto& [what, keys] : views) {
    SCOPED_TRACE(what);
    for (const Key& key : keys) m.press(key);
    const Frame frame = layout(m, kMinColumns, kMinLines);
    for (const auto& line : frame.lines) {
      const std::string shown = plainText(line);
      // Three n's mark a line holding the overlong name, which may be cut. Every other line,
      // including the one for "Mine", must be free of an ellipsis.
      if (shown.find("nnn") == std::string::npos) {
        EXPECT_EQ(shown.find("\u2026"), std::string::npos) << shown;
      }
    }
  }
}

}  // namespace
}  // namespace vorn::tui
