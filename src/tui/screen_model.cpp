/*
 * Holds what the terminal screen shows and turns keys into changes of that state, plus a Request
 * for work the caller must do. press sends a key to the handler of the current view; the list, the
 * filter input and the text pages have their own. Targets, ticks, collapsed families and cursor
 * are kept per tab, while rows_ is one flat list for the open tab, holding indexes into its
 * targets. A change of those targets, the filter, the sort order, the collapsed families or the
 * tab must therefore be followed by rebuild, which ends by placing the cursor. A removal lasts
 * from beginRemoval to showReport, and removingNow_ marks that span for Ctrl-C.
 */
#include "screen_model.hpp"

#include <algorithm>
#include <map>

#include "engine/plan_selection.hpp"
#include "screen_layout.hpp"
#include "util/l10n.hpp"
#include "util/saturating.hpp"
#include "util/text.hpp"

namespace vorn::tui {
namespace {

// Expects the filter already in lower case and lowers the target's own texts itself. An empty
// filter matches everything. A command is searched by its command line, other kinds by their
// paths.
bool matches(const CleanTarget& t, const std::string& lowered) {
  if (lowered.empty()) return true;
  const auto holds = [&](std::string_view text) { return lowercaseUnicode(text).find(lowered) != std::string::npos; };
  if (holds(t.name()) || holds(t.id())) return true;
  if (t.kind().isCommand()) return holds(t.kind().commandLine());
  return std::ranges::any_of(t.kind().paths(), [&](const auto& p) { return holds(p.native()); });
}

// The keys page: each text is the keys, a tab, then what they do; the
// descriptions line up after the widest keys.
std::vector<std::string> helpLines() {
  std::vector<std::pair<std::string, std::string>> entries;
  std::size_t width = 0;
  for (const char* k : {"tui.help.move", "tui.help.tick", "tui.help.preselect", "tui.help.none", "tui.help.collapse",
                        "tui.help.details", "tui.help.open", "tui.help.tab", "tui.help.sort", "tui.help.filter",
                        "tui.help.remove", "tui.help.rescan", "tui.help.mouse", "tui.help.quit"}) {
    const std::string text = L10n::t(k);
    // A text without a tab is treated as keys with no description: find gives npos, std::min
    // brings it down to the size, and the second substr starts at the end, which is allowed and
    // yields an empty string.
    const std::size_t tab = std::min(text.find('\t'), text.size());
    entries.emplace_back(text.substr(0, tab), text.substr(std::min(tab + 1, text.size())));
    width = std::max(width, textWidth(entries.back().first));
  }
  std::vector<std::string> lines;
  // The widest keys get 3 spaces after them and shorter ones more: if the widest take 9 columns,
  // keys of 5 are followed by 7 spaces.
  for (auto& [keys, what] : entries) lines.push_back(keys + std::string(width + 3 - textWidth(keys), ' ') + what);
  return lines;
}

}  // namespace

// The key is built from the raw value, so a new level also needs a text under "tui.level.", just
// as a new cost needs one under "tui.cost.".
std::string levelText(Level level) { return L10n::t(std::string("tui.level.") + std::string(rawValue(level))); }
std::string costText(RegenCost cost) { return L10n::t(std::string("tui.cost.") + std::string(rawValue(cost))); }

std::string sortText(SortOrder order) {
  switch (order) {
    case SortOrder::size:
      return L10n::t("tui.sort.size");
    case SortOrder::name:
      return L10n::t("tui.sort.name");
    case SortOrder::level:
      return L10n::t("tui.sort.level");
  }
  return {};
}

std::string tabText(Tab tab) { return L10n::t(tab == Tab::devCaches ? "panel.domain.clean" : "panel.domain.prepare"); }

ScreenModel::ScreenModel(Tab initial, bool dryRun) : tab_(initial), dryRun_(dryRun) {}

void ScreenModel::setTargets(Tab tab, std::vector<CleanTarget> targets) {
  TabState& s = state(tab);
  for (const auto& t : targets) {
    // insert reports true only the first time an id is seen, so preselection is applied once per
    // id. A later call with the same target leaves the user's own choice alone, also when they had
    // cleared the tick.
    if (s.decided.insert(t.id()).second && PlanSelection::isPreselected(t)) s.ticked.insert(t.id());
  }
  s.targets = std::move(targets);
  // rows_ still points into the old list at this moment, so the open tab is rebuilt at once. The
  // other tab gets its rows when the user switches to it.
  if (tab == tab_) rebuild();
}

void ScreenModel::setScan(Tab tab, const ScanState& scan) { state(tab).scan = scan; }

void ScreenModel::setBodyHeight(int rows) {
  bodyHeight_ = std::max(1, rows);
  // Placing the cursor again on its own row moves the scroll position, so the cursor stays visible
  // in a window that became smaller.
  placeCursor(state(tab_).cursor);
}

const std::vector<Row>& ScreenModel::rows() const { return rows_; }

// Groups the filtered targets by family. Families come largest first (by
// name when sorting by name); inside one, targets in the chosen order.
void ScreenModel::rebuild() {
  TabState& s = state(tab_);
  // Lowered once here instead of once per target, as matches expects.
  const std::string lowered = lowercaseUnicode(filter_);
  std::map<Family, std::vector<std::size_t>> groups;
  std::map<Family, std::int64_t> totals;
  for (std::size_t i = 0; i < s.targets.size(); ++i) {
    const CleanTarget& t = s.targets[i];
    if (!matches(t, lowered)) continue;
    groups[t.family()].push_back(i);
    // Adds up matching targets only, so a header's bytes and the order of the families follow the
    // filter.
    totals[t.family()] = saturatingAdd(totals[t.family()], std::max<std::int64_t>(0, t.sizeBytes()));
  }
  std::vector<Family> families;
  for (const auto& [family, members] : groups) families.push_back(family);
  if (sort_ == SortOrder::name) {
    // The lowered names are prepared first, because the sort asks for them many times.
    std::map<Family, std::string> names;
    for (const Family f : families) names[f] = lowercaseUnicode(displayName(f));
    std::ranges::stable_sort(families, {}, [&](Family f) { return names[f]; });
  } else {
    // The sort is stable, so families of equal size keep the order the map gave them and do not
    // swap places between rebuilds.
    std::ranges::stable_sort(families, std::ranges::greater{}, [&](Family f) { return totals[f]; });
  }
  const auto& targets = s.targets;
  const auto byOrder = [&](std::size_t a, std::size_t b) {
    const CleanTarget& x = targets[a];
    const CleanTarget& y = targets[b];
    switch (sort_) {
      case SortOrder::name:
        return lowercaseUnicode(x.name()) < lowercaseUnicode(y.name());
      case SortOrder::level:
        // By level, the lower enumerator comes first and the larger target leads within a level.
        if (x.level() != y.level()) return x.level() < y.level();
        return x.sizeBytes() > y.sizeBytes();
      case SortOrder::size:
        break;
    }
    return x.sizeBytes() > y.sizeBytes();
  };

  rows_.clear();
  for (const Family f : families) {
    const bool collapsed = s.collapsed.contains(f);
    // A header has no target; its 0 is a filler, and code must check the kind before using the
    // index.
    rows_.push_back({Row::Kind::family, f, 0, totals[f], collapsed});
    // A collapsed family adds its header with the full total but no target rows, so the cursor
    // cannot land on a hidden target.
    if (collapsed) continue;
    std::vector<std::size_t>& members = groups[f];
    std::ranges::stable_sort(members, byOrder);
    for (const std::size_t i : members) rows_.push_back({Row::Kind::target, f, i, targets[i].sizeBytes(), false});
  }

  // The cursor stays on what it stood on, or on its family when that is collapsed.
  std::optional<std::size_t> found;
  // The target is looked for by id, because its row number changes with sorting, filtering and new
  // results. Only when that fails does the second loop settle for the family's header.
  for (std::size_t r = 0; r < rows_.size() && !found; ++r) {
    const Row& row = rows_[r];
    if (s.cursorId && row.kind == Row::Kind::target && targets[row.target].id() == *s.cursorId) found = r;
  }
  for (std::size_t r = 0; r < rows_.size() && !found; ++r) {
    if (s.cursorFamily && rows_[r].kind == Row::Kind::family && rows_[r].family == *s.cursorFamily) found = r;
  }
  // Until the first key in the list the cursor is held on the top row, even while arriving results
  // reorder the families. After that, a row that cannot be found leaves the cursor at its old
  // number, which placeCursor limits to the new length.
  placeCursor(s.moved ? found.value_or(s.cursor) : 0);
}

void ScreenModel::placeCursor(std::size_t index) {
  TabState& s = state(tab_);
  // The remembered id and family are left as they are, so when a filter that matched nothing is
  // cleared, rebuild can find the same target again.
  if (rows_.empty()) {
    s.cursor = 0;
    s.top = 0;
    return;
  }
  s.cursor = std::min(index, rows_.size() - 1);
  const Row& row = rows_[s.cursor];
  s.cursorFamily = row.family;
  s.cursorId = row.kind == Row::Kind::target ? std::optional(s.targets[row.target].id()) : std::nullopt;
  const auto height = static_cast<std::size_t>(bodyHeight_);
  // The window scrolls just far enough: with height 10 and top 0, moving to row 12 makes top 3.
  if (s.cursor < s.top) s.top = s.cursor;
  if (s.cursor >= s.top + height) s.top = s.cursor + 1 - height;
  // Closes a gap below a list that became shorter: 15 rows at height 10 with top 8 go back to top
  // 5.
  if (s.top + height > rows_.size()) s.top = rows_.size() > height ? rows_.size() - height : 0;
}

void ScreenModel::moveCursor(long delta) {
  const auto now = static_cast<long>(state(tab_).cursor);
  // Works in signed numbers and stops at 0 before the cast, since a negative value would turn into
  // a huge index and land on the last row. placeCursor handles the upper end.
  placeCursor(static_cast<std::size_t>(std::max(0L, now + delta)));
}

// Gives null on a family header or an empty list. The pointer leads into the tab's targets and
// does not outlive the next setTargets for that tab.
const CleanTarget* ScreenModel::current() const {
  const TabState& s = state(tab_);
  if (rows_.empty() || rows_[s.cursor].kind != Row::Kind::target) return nullptr;
  return &s.targets[rows_[s.cursor].target];
}

// Walks the targets and not the ticked ids, so an id whose target is gone adds nothing, and an id
// that occurs twice is taken once. Ticked targets count even when the filter or a collapsed family
// hides them.
std::vector<CleanTarget> ScreenModel::selected(Tab tab) const {
  const TabState& s = state(tab);
  std::vector<CleanTarget> out;
  std::set<std::string_view> taken;
  for (const auto& t : s.targets) {
    if (s.ticked.contains(t.id()) && taken.insert(t.id()).second) out.push_back(t);
  }
  return out;
}

std::int64_t ScreenModel::selectedBytes(Tab tab) const {
  std::int64_t total = 0;
  // Goes through selected, so the bytes describe exactly the list that a confirmation would show.
  for (const auto& t : selected(tab)) total = saturatingAdd(total, std::max<std::int64_t>(0, t.sizeBytes()));
  return total;
}

void ScreenModel::toggleCurrent() {
  TabState& s = state(tab_);
  if (rows_.empty()) return;
  const Row& row = rows_[s.cursor];
  if (row.kind == Row::Kind::target) {
    const std::string& id = s.targets[row.target].id();
    // Recorded as decided, so that a later setTargets does not preselect the target again.
    s.decided.insert(id);
    // erase returns 0 when the id was not ticked, and in that case it is added.
    if (!s.ticked.erase(id)) s.ticked.insert(id);
    return;
  }
  // On a header: the family's shown targets all ticked, or all cleared when they were.
  std::vector<std::string> ids;
  for (const auto& t : s.targets) {
    // Targets the filter leaves out are not touched, while those of a collapsed family are
    // included.
    if (t.family() == row.family && matches(t, lowercaseUnicode(filter_))) ids.push_back(t.id());
  }
  // With two of three ticked, the first press ticks the third and the next one clears all three.
  const bool all = std::ranges::all_of(ids, [&](const std::string& id) { return s.ticked.contains(id); });
  for (const auto& id : ids) {
    s.decided.insert(id);
    if (all) {
      s.ticked.erase(id);
    } else {
      s.ticked.insert(id);
    }
  }
}

// Takes the family by value, which matters because callers pass it from a row and rebuild clears
// rows_.
void ScreenModel::toggleFamily(Family family, bool collapse) {
  TabState& s = state(tab_);
  if (collapse) {
    s.collapsed.insert(family);
    // Forgetting the target sends the search in rebuild to the family's header, also when the
    // cursor stood on one of the targets now hidden.
    s.cursorId.reset();
    s.cursorFamily = family;
  } else {
    s.collapsed.erase(family);
  }
  rebuild();
}

Request ScreenModel::press(const Key& key) {
  using C = Key::Code;
  // Ctrl-C quits, or stops a removal at its next item.
  if (key.code == C::interrupt) return removingNow_ ? Request::stopRemoval : Request::quit;
  switch (view_) {
    case View::list:
      return editingFilter_ ? pressFilter(key) : pressList(key);
    case View::details:
    case View::help:
    case View::message:
    case View::report:
      return pressPage(key);
    case View::confirm:
      // Needs an explicit y; any other key that gets here goes back to the list without removing
      // anything.
      if (key.code == C::character && (key.character == 'y' || key.character == 'Y')) {
        // The state changes before the request is returned, so the removal view is already up when
        // the caller acts on it.
        beginRemoval();
        return Request::remove;
      }
      view_ = View::list;
      return Request::none;
    case View::removing:
      // Leaving during a removal asks first. Only the view changes here, so the removal is not
      // told to stop by the question itself.
      if ((key.code == C::character && key.character == 'q') || key.code == C::escape) view_ = View::quitQuestion;
      return Request::none;
    case View::quitQuestion:
      if (key.code == C::character && (key.character == 'y' || key.character == 'Y')) {
        // The view goes back to the removal, so the question is gone while the caller deals with
        // the request.
        view_ = View::removing;
        return Request::quit;
      }
      view_ = removingNow_ ? View::removing : View::list;
      return Request::none;
  }
  return Request::none;
}

Request ScreenModel::pressFilter(const Key& key) {
  using C = Key::Code;
  switch (key.code) {
    case C::escape:
      // Escape drops the filter and shows the full list again; Enter ends the typing and keeps the
      // filter.
      filter_.clear();
      editingFilter_ = false;
      break;
    case C::enter:
      editingFilter_ = false;
      return Request::none;
    // Removes one whole code point: continuation bytes go first, then the lead byte. For a
    // two-byte letter the loop takes one byte and the line after it the other, so the filter stays
    // valid UTF-8.
    case C::backspace:
      while (!filter_.empty() && (static_cast<unsigned char>(filter_.back()) & 0xC0) == 0x80) filter_.pop_back();
      if (!filter_.empty()) filter_.pop_back();
      break;
    case C::character:
      // Control characters and DEL are left out of the filter.
      if (key.character >= 0x20 && key.character != 0x7f) appendUtf8(filter_, key.character);
      break;
    case C::up:
    case C::down:
      // An arrow key ends the typing and moves the cursor with the same press; the filter stays in
      // force.
      editingFilter_ = false;
      return pressList(key);
    default:
      return Request::none;
  }
  rebuild();
  return Request::none;
}

Request ScreenModel::pressList(const Key& key) {
  using C = Key::Code;
  TabState& s = state(tab_);
  // Set for any key that reaches the list, even one that does nothing, and from then on rebuild
  // follows the remembered row.
  s.moved = true;
  // One row less than the window, so a row of the old page stays in sight.
  const long page = std::max(1, bodyHeight_ - 1);
  // Points into rows_, so it must not be used after a call that rebuilds them.
  const Row* row = rows_.empty() ? nullptr : &rows_[s.cursor];
  switch (key.code) {
    case C::up:
    case C::wheelUp:
      moveCursor(key.code == C::wheelUp ? -3 : -1);
      return Request::none;
    case C::down:
    case C::wheelDown:
      moveCursor(key.code == C::wheelDown ? 3 : 1);
      return Request::none;
    case C::pageUp:
      moveCursor(-page);
      return Request::none;
    case C::pageDown:
      moveCursor(page);
      return Request::none;
    case C::home:
      placeCursor(0);
      return Request::none;
    case C::end:
      placeCursor(rows_.empty() ? 0 : rows_.size() - 1);
      return Request::none;
    case C::click:
      // Only a click on a row of the list moves the cursor: one on the empty
      // space below the last row or on the footer does nothing.
      if (key.row >= 0 && key.row < bodyHeight_ && s.top + static_cast<std::size_t>(key.row) < rows_.size()) {
        placeCursor(s.top + static_cast<std::size_t>(key.row));
      }
      return Request::none;
    case C::tab:
      // From here on s still refers to the tab being left, so the case returns without using it
      // again.
      tab_ = tab_ == Tab::devCaches ? Tab::appsData : Tab::devCaches;
      rebuild();
      return Request::none;
    case C::left:
      // Works from a target row too: its family collapses and the cursor moves up to the header.
      if (row != nullptr) toggleFamily(row->family, true);
      return Request::none;
    case C::right:
    case C::enter:
      if (row == nullptr) return Request::none;
      if (row->kind == Row::Kind::family) {
        // Enter switches a header between open and collapsed; right only opens it. Both arguments
        // are read before rebuild replaces the row.
        toggleFamily(row->family, key.code == C::enter ? !row->collapsed : false);
        return Request::none;
      }
      // The view does not change yet; it does when the caller hands the finished lines to
      // showDetails.
      return Request::details;
    case C::escape:
      // The first Escape clears a filter that is set; without one, Escape quits.
      if (!filter_.empty()) {
        filter_.clear();
        rebuild();
        return Request::none;
      }
      return Request::quit;
    case C::deleteKey:
      break;
    case C::character:
      switch (key.character) {
        case 'k':
          moveCursor(-1);
          return Request::none;
        case 'j':
          moveCursor(1);
          return Request::none;
        case ' ':
          toggleCurrent();
          return Request::none;
        case 'a':
          // Goes over the whole tab whatever the filter shows, and adds to the ticks already there
          // without clearing any.
          for (const auto& t : s.targets) {
            s.decided.insert(t.id());
            if (PlanSelection::isPreselected(t)) s.ticked.insert(t.id());
          }
          return Request::none;
        case 'n':
          // Marking the targets as decided makes the clearing last; otherwise a target could be
          // ticked again by the next setTargets.
          for (const auto& t : s.targets) s.decided.insert(t.id());
          s.ticked.clear();
          return Request::none;
        case 's':
          sort_ = sort_ == SortOrder::size   ? SortOrder::name
                  : sort_ == SortOrder::name ? SortOrder::level
                                             : SortOrder::size;
          rebuild();
          return Request::none;
        case '/':
          editingFilter_ = true;
          return Request::none;
        case 'r':
          return Request::rescan;
        case '?':
          page_ = helpLines();
          pageTop_ = 0;
          view_ = View::help;
          pageReturn_ = View::list;
          return Request::none;
        case 'q':
          return Request::quit;
        case 'd':
          break;
        default:
          return Request::none;
      }
      break;
    default:
      return Request::none;
  }
  // d or Delete: the confirmation of the ticked targets.
  if (!refusal_.empty()) {
    showMessage({refusal_});
    return Request::none;
  }
  // A copy taken at this moment, so results that arrive later do not change what the user is asked
  // about. With nothing ticked the list simply stays.
  confirming_ = selected(tab_);
  if (!confirming_.empty()) view_ = View::confirm;
  return Request::none;
}

Request ScreenModel::pressPage(const Key& key) {
  using C = Key::Code;
  // When paths are listed, up and down choose a path instead of scrolling the page.
  const bool details = view_ == View::details && !detailPaths_.empty();
  switch (key.code) {
    case C::up:
    case C::down:
    case C::character:
      // Other letters leave the switch here, to be checked for opening a folder or closing the
      // page.
      if (key.code == C::character && key.character != 'k' && key.character != 'j') break;
      if (details) {
        const bool up = key.code == C::up || key.character == 'k';
        if (up && detailPath_ > 0) --detailPath_;
        if (!up && detailPath_ + 1 < detailPaths_.size()) ++detailPath_;
        const std::size_t line = detailPathsAt_ + detailPath_;
        const auto height = static_cast<std::size_t>(bodyHeight_);
        // Scrolls by as little as needed to bring the chosen path's line into the window.
        if (line < pageTop_) pageTop_ = line;
        if (line >= pageTop_ + height) pageTop_ = line + 1 - height;
      } else {
        scrollPage(key.code == C::up || key.character == 'k' ? -1 : 1);
      }
      return Request::none;
    case C::wheelUp:
      scrollPage(-3);
      return Request::none;
    case C::wheelDown:
      scrollPage(3);
      return Request::none;
    case C::pageUp:
      scrollPage(-std::max(1, bodyHeight_ - 1));
      return Request::none;
    case C::pageDown:
      scrollPage(std::max(1, bodyHeight_ - 1));
      return Request::none;
    case C::home:
      pageTop_ = 0;
      return Request::none;
    case C::end:
      // A step of the whole page length is more than enough, and scrollPage stops it at the last
      // position.
      scrollPage(static_cast<long>(page_.size()));
      return Request::none;
    default:
      break;
  }
  if (key.code == C::character && key.character == 'o' && view_ == View::details && !detailPaths_.empty()) {
    return Request::openFolder;
  }
  const bool closes = key.code == C::escape || key.code == C::left || key.code == C::enter ||
                      (key.code == C::character && (key.character == 'q' || key.character == ' '));
  if (!closes) return Request::none;
  view_ = pageReturn_;
  if (view_ == View::details) {
    // Closing a message that came from the details goes back to them. The message replaced their
    // lines in page_, so the caller is asked for details again, and the next close leads to the
    // list.
    pageReturn_ = View::list;
    return Request::details;
  }
  return Request::none;
}

void ScreenModel::scrollPage(long delta) {
  const auto height = static_cast<long>(bodyHeight_);
  // The last position shows the end of the page at the bottom: 30 lines at height 11 allow a top
  // of at most 19. A page shorter than the window stays at 0.
  const long last = std::max(0L, static_cast<long>(page_.size()) - height);
  pageTop_ = static_cast<std::size_t>(std::clamp(static_cast<long>(pageTop_) + delta, 0L, last));
}

void ScreenModel::showDetails(std::vector<std::string> lines, std::vector<std::string> paths, std::size_t firstPath) {
  page_ = std::move(lines);
  detailPaths_ = std::move(paths);
  // Paths beyond the lines (a text that does not hold them) are not selectable.
  if (firstPath + detailPaths_.size() > page_.size()) detailPaths_.clear();
  detailPath_ = 0;
  detailPathsAt_ = firstPath;
  pageTop_ = 0;
  view_ = View::details;
  pageReturn_ = View::list;
}

// The place to return to is read from view_, so that has to happen before view_ becomes the
// message.
void ScreenModel::showMessage(std::vector<std::string> lines) {
  // Closing the message goes back to the details it came from.
  pageReturn_ = view_ == View::details ? View::details : View::list;
  page_ = std::move(lines);
  pageTop_ = 0;
  view_ = View::message;
}

// An index into the page's lines, counted before any wrapping on the screen.
std::optional<std::size_t> ScreenModel::selectedPageLine() const {
  if (view_ != View::details || detailPaths_.empty()) return std::nullopt;
  return detailPathsAt_ + detailPath_;
}

std::string ScreenModel::selectedPath() const {
  // An empty string means that no path can be selected.
  return detailPath_ < detailPaths_.size() ? detailPaths_[detailPath_] : std::string();
}

void ScreenModel::beginRemoval() {
  removingNow_ = true;
  // Starts from blank progress, so figures from an earlier removal do not show. confirming_ is
  // kept, because the removal view takes its total from it.
  removal_ = {};
  view_ = View::removing;
}

void ScreenModel::showReport(std::vector<std::string> lines) {
  // Ends the removal, so Ctrl-C quits again instead of asking for a stop. The report replaces
  // whatever view was open, including an unanswered quit question.
  removingNow_ = false;
  page_ = std::move(lines);
  pageTop_ = 0;
  view_ = View::report;
  pageReturn_ = View::list;
}

}  // namespace vorn::tui
