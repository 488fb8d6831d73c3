#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "engine/clean_control.hpp"
#include "engine/executor.hpp"
#include "model/clean_target.hpp"
#include "model/family.hpp"
#include "platform/disk_space.hpp"

namespace vorn::tui {

// The two lists the picker holds, each with its own selection: the clean
// domain's tool caches and build artefacts, and the prepare domain's
// applications and their data.
enum class Tab { devCaches, appsData };
inline constexpr std::array kTabs{Tab::devCaches, Tab::appsData};

// The order of the targets inside a family (and of the families).
enum class SortOrder { size, name, level };

// What fills the screen: the list, or one of the views over it.
enum class View { list, details, help, confirm, removing, report, quitQuestion, message };

// One key press, as the terminal layer decodes it. Clicks and the wheel carry
// the screen row they happened on.
struct Key {
  enum class Code {
    character,
    up,
    down,
    left,
    right,
    pageUp,
    pageDown,
    home,
    end,
    enter,
    escape,
    tab,
    backspace,
    deleteKey,
    interrupt,  // Ctrl-C
    click,
    wheelUp,
    wheelDown,
  };
  Code code = Code::character;
  char32_t character = 0;
  int row = -1;

  static Key of(char32_t c) { return {Code::character, c, -1}; }
  static Key of(Code code) { return {code, 0, -1}; }
};

// What the session must do after a key: the model changes only itself.
// quit while removing means: stop at the next item, then quit.
enum class Request { none, quit, rescan, details, openFolder, remove, stopRemoval };

// One line of the list: a family's header or one of its targets.
struct Row {
  enum class Kind { family, target };
  Kind kind = Kind::family;
  Family family = Family::devMisc;
  std::size_t target = 0;  // index into the tab's targets, for a target row
  std::int64_t bytes = 0;  // the family's total, or the target's size
  bool collapsed = false;  // a family row whose targets are hidden
};

// A scan's progress as the screen shows it.
struct ScanState {
  bool running = false;
  bool done = false;  // a scan has ended at least once
  std::size_t finished = 0;
  std::size_t total = 0;
  std::int64_t bytesFound = 0;
};

// The state of the whole screen and what each key does to it, with no
// terminal in sight: the layout draws from it, the session feeds it scan
// results and keys, and tests drive it directly. Targets are held by id:
// ticks, the cursor and collapsed families survive a scan that brings the
// list anew.
class ScreenModel {
 public:
  explicit ScreenModel(Tab initial = Tab::devCaches, bool dryRun = false);

  // The list of tab, replacing what it held (largest first, as scans give
  // them). Targets never seen before get their preselection tick; those the
  // user ticked or cleared keep it.
  void setTargets(Tab tab, std::vector<CleanTarget> targets);
  void setScan(Tab tab, const ScanState& scan);
  void setFreeSpace(std::optional<DiskSpace> space) { freeSpace_ = space; }
  // Why no removal may run in this session (a configuration file that does
  // not decode, a home folder no clean may touch); `d` then shows it instead
  // of the confirmation. Empty: removals may run.
  void setRemovalRefusal(std::string why) { refusal_ = std::move(why); }
  // How many list rows the screen shows, for paging and scrolling.
  void setBodyHeight(int rows);

  Request press(const Key& key);

  // The details view's content: the lines "vorn show" prints for the target,
  // of which paths.size() from firstPath on name its paths in order (those
  // lines are selectable, and `o` opens the selected one's folder).
  void showDetails(std::vector<std::string> lines, std::vector<std::string> paths, std::size_t firstPath);
  // A one-screen message (the path to copy where no file manager answers).
  void showMessage(std::vector<std::string> lines);
  // The removal has begun with these targets.
  void beginRemoval();
  void setRemovalProgress(const CleanProgress& progress) { removal_ = progress; }
  // The removal has ended; its report, as lines.
  void showReport(std::vector<std::string> lines);

  Tab tab() const { return tab_; }
  View view() const { return view_; }
  bool dryRun() const { return dryRun_; }
  SortOrder sort() const { return sort_; }
  const std::string& filter() const { return filter_; }
  bool editingFilter() const { return editingFilter_; }
  const ScanState& scan(Tab tab) const { return state(tab).scan; }
  const std::vector<CleanTarget>& targets(Tab tab) const { return state(tab).targets; }
  const std::optional<DiskSpace>& freeSpace() const { return freeSpace_; }
  bool removing() const { return removingNow_; }
  const CleanProgress& removalProgress() const { return removal_; }

  // The rows of the current tab as shown: filtered, grouped, sorted, with
  // collapsed families' targets left out.
  const std::vector<Row>& rows() const;
  // The index into rows() of the cursor, and of the first row on screen.
  std::size_t cursor() const { return state(tab_).cursor; }
  std::size_t top() const { return state(tab_).top; }
  // The target under the cursor, if the cursor is on one.
  const CleanTarget* current() const;

  bool ticked(Tab tab, const std::string& id) const { return state(tab).ticked.contains(id); }
  // The ticked targets of tab, in list order (largest first).
  std::vector<CleanTarget> selected(Tab tab) const;
  std::int64_t selectedBytes(Tab tab) const;
  // What the confirmation lists: the ticked targets of the current tab.
  const std::vector<CleanTarget>& confirming() const { return confirming_; }

  // The lines of the view that scrolls (details, help, message, report) and
  // its first line on screen; the selected path's line in the details.
  const std::vector<std::string>& pageLines() const { return page_; }
  std::size_t pageTop() const { return pageTop_; }
  std::optional<std::size_t> selectedPageLine() const;
  // The path the details view has selected, for `o`.
  std::string selectedPath() const;

 private:
  struct TabState {
    std::vector<CleanTarget> targets;
    std::set<std::string> ticked;
    std::set<std::string> decided;  // ids whose tick is the user's or already set
    std::set<Family> collapsed;
    std::size_t cursor = 0;
    std::size_t top = 0;
    // What the cursor stands on, so that it stays there when rows change.
    std::optional<std::string> cursorId;
    std::optional<Family> cursorFamily;
    bool moved = false;  // until the user moves it, the cursor stays on the first row
    ScanState scan;
  };

  TabState& state(Tab tab) { return tabs_[tab == Tab::devCaches ? 0 : 1]; }
  const TabState& state(Tab tab) const { return tabs_[tab == Tab::devCaches ? 0 : 1]; }
  void rebuild();
  void moveCursor(long delta);
  void placeCursor(std::size_t index);
  void scrollPage(long delta);
  Request pressList(const Key& key);
  Request pressFilter(const Key& key);
  Request pressPage(const Key& key);
  void toggleCurrent();
  void toggleFamily(Family family, bool collapse);

  std::array<TabState, 2> tabs_;
  Tab tab_;
  bool dryRun_;
  View view_ = View::list;
  View pageReturn_ = View::list;  // where closing a page goes
  SortOrder sort_ = SortOrder::size;
  std::string filter_;
  bool editingFilter_ = false;
  int bodyHeight_ = 10;
  std::optional<DiskSpace> freeSpace_;
  std::vector<Row> rows_;
  std::vector<CleanTarget> confirming_;
  std::string refusal_;
  bool removingNow_ = false;
  CleanProgress removal_;
  std::vector<std::string> page_;
  std::size_t pageTop_ = 0;
  std::vector<std::string> detailPaths_;
  std::size_t detailPath_ = 0;
  std::size_t detailPathsAt_ = 0;  // the page line of the first path
};

// The words of a level, a regeneration cost and a sort order, localized.
std::string levelText(Level level);
std::string costText(RegenCost cost);
std::string sortText(SortOrder order);
std::string tabText(Tab tab);

}  // namespace vorn::tui
