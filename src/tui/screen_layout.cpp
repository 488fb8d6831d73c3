/*
 * Turns the state of a ScreenModel into a Frame of painted lines, without changing the model or
 * writing to the terminal. layout is the way in: it stacks a title, a status or view title, and a
 * heading, then a body chosen by the model's view, then the selection and key hints. The body
 * helpers append to a shared vector and may stop short or run over, since layout sets the final
 * height and clips the lines to the columns. Widths are counted in code points through textWidth,
 * while cuts are made at byte offsets that fall between code points.
 */
#include "screen_layout.hpp"

#include <algorithm>

#include "model/family.hpp"
#include "page_text.hpp"
#include "util/format.hpp"
#include "util/l10n.hpp"
#include "util/saturating.hpp"
#include "util/text.hpp"

namespace vorn::tui {
namespace {

// Title, status and column heading above the body; selection and keys below.
constexpr int kChromeLines = 5;
// Column widths in code points, shared by the heading and the rows; a change here moves both, and
// nameWidth takes up the difference.
constexpr std::size_t kSizeWidth = 10;
constexpr std::size_t kLevelWidth = 10;
constexpr std::size_t kCostWidth = 11;
// "  [x] " before a target's name.
constexpr std::size_t kMarkWidth = 6;
// One code point although several bytes, so fit can count it as a single column.
constexpr std::string_view kEllipsis = "\u2026";

// The first `width` code points of text; cut text ends in an ellipsis.
std::string fit(std::string_view text, std::size_t width) {
  // Text that fits comes back whole and unpadded. Otherwise width - 1 code points are kept and the
  // ellipsis takes the last column: "abcdefg" at width 5 gives "abcd" and the ellipsis.
  if (textWidth(text) <= width) return std::string(text);
  if (width == 0) return {};
  std::string out;
  std::size_t taken = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Bytes of the form 10xxxxxx continue a code point. The count rises at lead bytes, so the
    // break comes before a new character and cannot split one.
    const bool starts = (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80;
    if (starts && ++taken == width) break;
    out += text[i];
  }
  return out + std::string(kEllipsis);
}

// fit returns at most width code points, so the subtraction cannot wrap below zero. The fill is
// counted with textWidth because size() would count the bytes of accented letters and leave the
// column short.
std::string padRight(std::string_view text, std::size_t width) {
  std::string out = fit(text, width);
  out.append(width - textWidth(out), ' ');
  return out;
}

std::string padLeft(std::string_view text, std::size_t width) {
  const std::string cut = fit(text, width);
  return std::string(width - textWidth(cut), ' ') + cut;
}

Paint levelPaint(Level level) {
  switch (level) {
    case Level::safe:
      return Paint::safe;
    case Level::moderate:
      return Paint::moderate;
    case Level::aggressive:
      return Paint::aggressive;
  }
  // Reached for a value outside the enumerators; it also gives the function a result on every
  // path.
  return Paint::plain;
}

std::size_t width(const Line& line) {
  std::size_t w = 0;
  for (const auto& s : line.spans) w += textWidth(s.text);
  return w;
}

// Cuts the line to the columns, its last piece ending in an ellipsis when cut.
Line clip(Line line, std::size_t columns) {
  // used stays at or below columns, so columns - used cannot wrap. The span that crosses the edge
  // is shortened and the ones after it are dropped; the highlight flag stays as it was.
  std::size_t used = 0;
  for (std::size_t i = 0; i < line.spans.size(); ++i) {
    const std::size_t w = textWidth(line.spans[i].text);
    if (used + w > columns) {
      line.spans[i].text = fit(line.spans[i].text, columns - used);
      line.spans.resize(i + 1);
      return line;
    }
    used += w;
  }
  return line;
}

Line text(std::string t, Paint p = Paint::plain) { return Line{{Span{std::move(t), p}}, false}; }

// The text of key, or of key + ".short" where the whole one is wider than
// room and the tables have a short one: a narrow window shows fewer words
// rather than words cut off.
template <class... Args>
std::string within(const std::string& key, std::size_t room, const Args&... args) {
  // A lookup that gives back the key itself is taken to mean the tables lack that text. The short
  // form is not measured again; if it is still too wide, the clip at the end of layout cuts it.
  std::string whole = L10n::t(key, args...);
  const std::string shortKey = key + ".short";
  if (textWidth(whole) <= room || L10n::t(shortKey) == shortKey) return whole;
  return L10n::t(shortKey, args...);
}

// A line with `left` at the start and `right` ending at the last column.
Line spread(std::vector<Span> left, std::vector<Span> right, std::size_t columns) {
  Line line{std::move(left), false};
  Line tail{std::move(right), false};
  // The gap is whatever the two sides leave free. When they already fill or exceed the columns no
  // gap is added, and the overlong line is left for clip.
  const std::size_t used = width(line) + width(tail);
  if (used < columns) line.spans.push_back({std::string(columns - used, ' '), Paint::plain});
  line.spans.insert(line.spans.end(), tail.spans.begin(), tail.spans.end());
  return line;
}

Line titleLine(const ScreenModel& m, std::size_t columns) {
  std::vector<Span> left{{" VORN ", Paint::bold}};
  for (const Tab t : kTabs) {
    if (t == m.tab()) {
      // The brackets of the open tab take the same two columns as the spaces around the others, so
      // switching tabs does not shift the title.
      left.push_back({"[" + tabText(t) + "]", Paint::bold});
    } else {
      left.push_back({" " + tabText(t) + " ", Paint::dim});
    }
    left.push_back({" ", Paint::plain});
  }
  std::vector<Span> right;
  if (m.dryRun()) {
    // The extra 1 keeps a column for the space after the tag. std::min holds the unsigned
    // subtraction at 0 when the tabs already fill the line.
    const std::size_t room = columns - std::min(columns, width(Line{left, false}) + 1);
    right.push_back({within("tui.dryRun", room) + " ", Paint::warning});
  }
  return spread(std::move(left), std::move(right), columns);
}

Line statusLine(const ScreenModel& m, std::size_t columns) {
  const ScanState& scan = m.scan(m.tab());
  std::string status;
  if (scan.running) {
    status = L10n::t("tui.scanning", static_cast<int>(scan.finished), static_cast<int>(scan.total),
                     Format::bytes(scan.bytesFound));
  } else if (scan.done) {
    std::int64_t total = 0;
    // A negative size counts as 0, so it cannot lower the sum.
    for (const auto& t : m.targets(m.tab())) total = saturatingAdd(total, std::max<std::int64_t>(0, t.sizeBytes()));
    status = counted("tui.scanned", static_cast<int>(m.targets(m.tab()).size()), Format::bytes(total));
  }
  Line line = text(" " + status);
  // The filter stays visible after editing ends, as long as it holds text, so a shortened list
  // explains itself. The underscore stands for the input cursor and goes away when editing stops.
  if (m.editingFilter() || !m.filter().empty()) {
    line.spans.push_back({"  " + L10n::t("tui.filter") + " ", Paint::bold});
    line.spans.push_back({escapeForTerminal(m.filter()) + (m.editingFilter() ? "_" : ""), Paint::plain});
  }
  // The order last, and only where it fits whole: the narrowest window keeps the progress.
  const std::string order = "  " + L10n::t("tui.sortedBy", sortText(m.sort()));
  if (width(line) + textWidth(order) <= columns) line.spans.push_back({order, Paint::dim});
  return line;
}

// What a target row leaves its name: the mark, then three gaps of two
// before the size, level and cost columns.
std::size_t nameWidth(std::size_t columns) {
  // The fixed part is 6 + 10 + 10 + 11 + 6 = 43 columns, so 80 columns leave 37 for the name and
  // the minimum of 60 leaves 17. The fallback of 1 keeps the subtraction from wrapping.
  constexpr std::size_t kFixed = kMarkWidth + kSizeWidth + kLevelWidth + kCostWidth + 3 * 2;
  return columns > kFixed ? columns - kFixed : 1;
}

Line headingLine(std::size_t columns) {
  // Uses the same widths and two-space gaps as targetLine. The blank mark at the start and the
  // right-aligned size heading keep the words over their columns.
  return text(std::string(kMarkWidth, ' ') + padRight(L10n::t("tui.column.name"), nameWidth(columns)) + "  " +
                  padLeft(L10n::t("tui.column.size"), kSizeWidth) + "  " +
                  padRight(L10n::t("tui.column.level"), kLevelWidth) + "  " +
                  padRight(L10n::t("tui.column.cost"), kCostWidth),
              Paint::dim);
}

// The level and cost columns of a target: user data says it is permanent.
std::vector<Span> riskSpans(const CleanTarget& t) {
  // Both branches below add a cost cell of the same width, so rows line up whether they name a
  // cost or the permanent warning.
  std::vector<Span> spans{{"  " + padRight(levelText(t.level()), kLevelWidth), levelPaint(t.level())}};
  if (t.reversibility() == Reversibility::userData) {
    spans.push_back({"  " + padRight(L10n::t("tui.permanent"), kCostWidth), Paint::warning});
  } else {
    spans.push_back({"  " + padRight(costText(t.regenCost()), kCostWidth), Paint::dim});
  }
  return spans;
}

Line targetLine(const ScreenModel& m, const CleanTarget& t, std::size_t columns) {
  Line line;
  const bool on = m.ticked(m.tab(), t.id());
  line.spans.push_back({on ? "  [x] " : "  [ ] ", on ? Paint::bold : Paint::plain});
  // Escaping comes before padding, because an escaped control character can take more columns than
  // the raw one and the width must count what is shown.
  line.spans.push_back({padRight(escapeForTerminal(t.name()), nameWidth(columns)), Paint::plain});
  line.spans.push_back({"  " + padLeft(Format::bytes(t.sizeBytes()), kSizeWidth), Paint::plain});
  for (auto& s : riskSpans(t)) line.spans.push_back(std::move(s));
  return line;
}

Line familyLine(const Row& row, std::size_t count, std::size_t columns) {
  Line line;
  line.spans.push_back({row.collapsed ? " \u25b8 " : " \u25be ", Paint::bold});
  const std::string name =
      displayName(row.family) + (row.collapsed ? counted("tui.hidden", static_cast<int>(count)) : "");
  // The name takes the mark's columns too: a header has no tick.
  line.spans.push_back({padRight(name, nameWidth(columns) + kMarkWidth - 3), Paint::bold});
  line.spans.push_back({"  " + padLeft(Format::bytes(row.bytes), kSizeWidth), Paint::bold});
  return line;
}

void listBody(const ScreenModel& m, std::size_t columns, int height, std::vector<Line>& out) {
  const auto& rows = m.rows();
  const auto& targets = m.targets(m.tab());
  if (rows.empty()) {
    const ScanState& scan = m.scan(m.tab());
    // The order of the tests decides the reason given: a filter is named first, even during a
    // scan, then a scan that is running or has not finished, and only then an empty result.
    std::string why = !m.filter().empty()          ? L10n::t("tui.noMatch")
                      : scan.running || !scan.done ? L10n::t("tui.waiting")
                                                   : L10n::t("tui.nothing");
    out.push_back(text("  " + why, Paint::dim));
    return;
  }
  // Starts at the model's scroll position, so r is an index into all rows and can be compared with
  // the cursor directly. Rows hold indexes into targets, which is why both must come from the same
  // tab.
  for (std::size_t r = m.top(); r < rows.size() && static_cast<int>(out.size()) < height; ++r) {
    const Row& row = rows[r];
    Line line;
    if (row.kind == Row::Kind::target) {
      line = targetLine(m, targets[row.target], columns);
    } else {
      const auto count = static_cast<std::size_t>(
          std::ranges::count_if(targets, [&](const CleanTarget& t) { return t.family() == row.family; }));
      line = familyLine(row, count, columns);
    }
    line.highlight = r == m.cursor();
    out.push_back(std::move(line));
  }
}

// The byte offset after the first `count` code points of text.
std::size_t offsetOf(std::string_view t, std::size_t count) {
  std::size_t seen = 0;
  for (std::size_t i = 0; i < t.size(); ++i) {
    if ((static_cast<unsigned char>(t[i]) & 0xC0) != 0x80 && seen++ == count) return i;
  }
  return t.size();
}

// The column where a line's value starts: after the first gap of two spaces
// that follows text ("  Size          64.00 KB" gives the column of "64").
std::size_t valueColumn(std::string_view t) {
  const std::size_t text = t.find_first_not_of(' ');
  // npos is passed along from step to step, so a blank line, a line without a gap and a gap with
  // nothing after it end in 0, which wrapped reads as no value column.
  const std::size_t gap = text == std::string_view::npos ? text : t.find("  ", text);
  const std::size_t value = gap == std::string_view::npos ? gap : t.find_first_not_of(' ', gap);
  return value == std::string_view::npos ? 0 : textWidth(t.substr(0, value));
}

// text cut into pieces of at most width code points, at a space where one is
// in the second half of a piece; the pieces after the first are indented to
// the line's value column where that leaves room, else by a few spaces.
std::vector<std::string> wrapped(std::string_view t, std::size_t width) {
  constexpr std::size_t kIndent = 4;
  constexpr std::size_t kRoomAfterIndent = 20;
  const std::size_t column = valueColumn(t);
  // With width 59, a value at column 16 needs 16 + 20 = 36 and gets a 16-space indent; one at
  // column 45 would need 65, so 4 spaces are used instead.
  const std::string indent(column > 0 && column + kRoomAfterIndent <= width ? column : kIndent, ' ');
  std::vector<std::string> out;
  std::string rest(t);
  // Needs a width larger than the indent, or a piece could consist of indent alone and the rest
  // would not get shorter. Callers pass columns - 1, which is at least 59 at the smallest size
  // laid out in full.
  while (textWidth(rest) > width) {
    std::size_t cut = offsetOf(rest, width);
    // A cut at a space, but never inside the indent, so every piece moves on.
    const std::size_t space = rest.rfind(' ', cut);
    if (space != std::string::npos && space > std::max(cut / 2, indent.size())) cut = space;
    out.push_back(rest.substr(0, cut));
    // The remainder is trimmed before the indent goes on, so the space at the cut does not push
    // the continuation one column to the right.
    rest = indent + std::string(trimWhitespace(std::string_view(rest).substr(cut)));
  }
  out.push_back(rest);
  return out;
}

// The page from its first line on; a line too long for the screen goes on
// below, so nothing is cut off.
void pageBody(const ScreenModel& m, std::size_t columns, int height, std::vector<Line>& out) {
  const auto& lines = m.pageLines();
  const auto selected = m.selectedPageLine();
  for (std::size_t i = m.pageTop(); i < lines.size() && static_cast<int>(out.size()) < height; ++i) {
    // One column is held back for the space put before each piece.
    for (auto& piece : wrapped(lines[i], columns - 1)) {
      // One page line can give several pieces, so the height is checked again here and not just
      // between page lines.
      if (static_cast<int>(out.size()) == height) break;
      Line line = text(" " + piece);
      // The flag depends on the page line, so a selected path that wraps is highlighted on all of
      // its pieces.
      line.highlight = selected && *selected == i;
      out.push_back(std::move(line));
    }
  }
}

std::int64_t totalOf(const std::vector<CleanTarget>& targets) {
  std::int64_t total = 0;
  for (const auto& t : targets) total = saturatingAdd(total, std::max<std::int64_t>(0, t.sizeBytes()));
  return total;
}

// A sentence as lines of the screen, cut at spaces where it is too long.
std::vector<Line> paragraph(std::string_view said, Paint paint, std::size_t columns) {
  std::vector<Line> lines;
  // wrapped indents continuation pieces for pages of labels and values; trimming removes that
  // here, so a sentence runs flush under its first line.
  for (const auto& piece : wrapped(said, columns - 1))
    lines.push_back(text(" " + std::string(trimWhitespace(piece)), paint));
  return lines;
}

void append(std::vector<Line>& out, std::vector<Line> lines) {
  for (auto& line : lines) out.push_back(std::move(line));
}

void confirmBody(const ScreenModel& m, std::size_t columns, int height, std::vector<Line>& out) {
  const auto& chosen = m.confirming();
  const std::int64_t total = totalOf(chosen);
  append(out, paragraph(counted(m.dryRun() ? "tui.confirm.dryRun" : "tui.confirm.title",
                                static_cast<int>(chosen.size()), Format::bytes(total)),
                        Paint::bold, columns));
  int permanent = 0;
  for (const auto& t : chosen) permanent += t.reversibility() == Reversibility::userData ? 1 : 0;
  // Built before the list although shown after it, because its height, which changes with the
  // warning and with wrapping, decides how many targets can be listed.
  std::vector<Line> closing{text("")};
  if (permanent > 0) append(closing, paragraph(counted("tui.confirm.permanent", permanent), Paint::warning, columns));
  append(closing, paragraph(L10n::t("tui.confirm.ask"), Paint::bold, columns));
  // Room for the list: what is left after the question and its closing lines.
  const int room = std::max(1, height - static_cast<int>(out.size() + closing.size()));
  for (std::size_t i = 0; i < chosen.size(); ++i) {
    // The last free row becomes a count of the rest only when the list does not fit. With room 7
    // and 10 targets, six are listed and the row says 4 more; with exactly 7 targets, all seven
    // are listed.
    if (static_cast<int>(i) == room - 1 && chosen.size() > static_cast<std::size_t>(room)) {
      out.push_back(text("   " + L10n::t("tui.confirm.more", static_cast<int>(chosen.size() - i)), Paint::dim));
      break;
    }
    const CleanTarget& t = chosen[i];
    Line line;
    line.spans.push_back(
        {"   " + padRight(escapeForTerminal(t.name()), nameWidth(columns) + kMarkWidth - 3), Paint::plain});
    line.spans.push_back({"  " + padLeft(Format::bytes(t.sizeBytes()), kSizeWidth), Paint::plain});
    for (auto& s : riskSpans(t)) line.spans.push_back(std::move(s));
    out.push_back(std::move(line));
  }
  append(out, std::move(closing));
}

void removingBody(const ScreenModel& m, std::size_t columns, std::vector<Line>& out, bool asking) {
  const CleanProgress& p = m.removalProgress();
  // Relies on the confirmed list staying in the model during the removal, so that the total does
  // not move while the bar grows.
  const std::int64_t total = totalOf(m.confirming());
  out.push_back(text(""));
  // A count of 0 means there is no target to name yet.
  if (p.count == 0) {
    out.push_back(text(" " + L10n::t("tui.removing.start"), Paint::bold));
  } else {
    out.push_back(text(" " + L10n::t("tui.removing.target", escapeForTerminal(p.targetName), static_cast<int>(p.index),
                                     static_cast<int>(p.count)),
                       Paint::bold));
  }
  // The bar: bytes freed of the selected total, as the removal walk counts them.
  const std::size_t barWidth = columns > 24 ? columns - 24 : 10;
  const double share =
      total > 0 ? std::clamp(static_cast<double>(p.freedBytes) / static_cast<double>(total), 0.0, 1.0) : 0.0;
  // Rounded down, as is the percentage: 300 of 1200 bytes at 80 columns gives 14 marks, 42 dots
  // and 25%.
  const auto filled = static_cast<std::size_t>(share * static_cast<double>(barWidth));
  out.push_back(text(""));
  Line bar;
  bar.spans.push_back({" [", Paint::plain});
  bar.spans.push_back({std::string(filled, '#'), Paint::safe});
  bar.spans.push_back({std::string(barWidth - filled, '.') + "] ", Paint::dim});
  bar.spans.push_back({std::to_string(static_cast<int>(share * 100)) + "%", Paint::bold});
  out.push_back(std::move(bar));
  out.push_back(text(" " + L10n::t("tui.removing.freed", Format::bytes(p.freedBytes), Format::bytes(total))));
  out.push_back(text(""));
  if (asking) {
    append(out, paragraph(L10n::t("tui.quit.question"), Paint::warning, columns));
  } else {
    append(out, paragraph(L10n::t("tui.removing.stopHint"), Paint::dim, columns));
  }
}

Line selectionLine(const ScreenModel& m, std::size_t columns) {
  const auto chosen = m.selected(m.tab());
  const std::int64_t bytes = m.selectedBytes(m.tab());
  Line line =
      text(" " + L10n::t("tui.footer.selected", static_cast<int>(chosen.size()), Format::bytes(bytes)), Paint::bold);
  if (const auto& space = m.freeSpace()) {
    // The 2 stands for the gap in front of the text, so within judges the long form by the columns
    // really left.
    const std::size_t room = columns - std::min(columns, width(line) + 2);
    // Two amounts are shown: the space free now, and what it would be with the selected bytes
    // added.
    line.spans.push_back({"  " + within("tui.footer.free", room, Format::bytes(space->freeBytes),
                                        Format::bytes(saturatingAdd(space->freeBytes, bytes))),
                          Paint::plain});
  }
  return line;
}

// The key of the hints for the keys that work now.
std::string keysKey(const ScreenModel& m) {
  switch (m.view()) {
    case View::list:
      return m.editingFilter() ? "tui.keys.filter" : "tui.keys.list";
    case View::details:
      return "tui.keys.details";
    case View::confirm:
      return "tui.keys.confirm";
    case View::removing:
      return "tui.keys.removing";
    case View::quitQuestion:
      return "tui.keys.quitQuestion";
    case View::help:
    case View::message:
    case View::report:
      break;
  }
  // Views without hints of their own share the general page hints.
  return "tui.keys.page";
}

std::string viewTitle(const ScreenModel& m) {
  switch (m.view()) {
    case View::details:
      // An empty title makes layout show the status line instead, which is what happens here when
      // the cursor is not on a target.
      return m.current() != nullptr ? L10n::t("tui.title.details", escapeForTerminal(m.current()->name()))
                                    : std::string();
    case View::help:
      return L10n::t("tui.title.help");
    case View::report:
      return L10n::t("tui.title.report");
    case View::message:
      return L10n::t("tui.title.message");
    case View::confirm:
      return L10n::t("tui.title.confirm");
    case View::removing:
    case View::quitQuestion:
      return L10n::t("tui.title.removing");
    case View::list:
      break;
  }
  return {};
}

}  // namespace

std::size_t textWidth(std::string_view t) {
  // Counts the bytes that begin a code point, so a two-byte letter counts as 1. Wide and combining
  // characters also count as 1 each.
  return static_cast<std::size_t>(
      std::ranges::count_if(t, [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// A terminal of 16 lines leaves 11. The floor of 1 keeps callers from working with an empty or
// negative height.
int bodyHeight(int lines) { return std::max(1, lines - kChromeLines); }

Frame layout(const ScreenModel& m, int columnCount, int lineCount) {
  Frame frame;
  // Returns before the unsigned arithmetic below, which depends on at least kMinColumns columns.
  // The frame is still filled up to the line count with blank lines.
  if (columnCount < kMinColumns || lineCount < kMinLines) {
    const std::string tooSmall = L10n::t("tui.tooSmall", kMinColumns, kMinLines);
    frame.lines.push_back(clip(text(tooSmall, Paint::warning), static_cast<std::size_t>(std::max(columnCount, 0))));
    frame.lines.resize(static_cast<std::size_t>(std::max(lineCount, 1)));
    return frame;
  }
  const auto columns = static_cast<std::size_t>(columnCount);
  const int height = bodyHeight(lineCount);
  frame.lines.push_back(titleLine(m, columns));
  const std::string title = viewTitle(m);
  // The status and the view title share this row, so scan progress is hidden while a titled view
  // is open.
  frame.lines.push_back(title.empty() ? statusLine(m, columns) : text(" " + title, Paint::bold));
  frame.lines.push_back(m.view() == View::list ? headingLine(columns) : text(""));

  std::vector<Line> body;
  switch (m.view()) {
    case View::list:
      listBody(m, columns, height, body);
      break;
    case View::details:
    case View::help:
    case View::message:
    case View::report:
      pageBody(m, columns, height, body);
      break;
    case View::confirm:
      confirmBody(m, columns, height, body);
      break;
    case View::removing:
    case View::quitQuestion:
      removingBody(m, columns, body, m.view() == View::quitQuestion);
      break;
  }
  // Pads a short body and cuts a long one, so the footer stays at the bottom and the frame has 3 +
  // height + 2 lines, which equals lineCount.
  body.resize(static_cast<std::size_t>(height));
  for (auto& line : body) frame.lines.push_back(std::move(line));
  frame.lines.push_back(selectionLine(m, columns));
  frame.lines.push_back(text(" " + within(keysKey(m), columns - 1), Paint::dim));
  // Has to come last: the builders above may return lines that are too wide, and here the promise
  // that no line exceeds the columns is kept.
  for (auto& line : frame.lines) line = clip(std::move(line), columns);
  return frame;
}

std::string plainText(const Line& line) {
  std::string out;
  for (const auto& s : line.spans) out += s.text;
  return out;
}

std::string plainText(const Frame& frame) {
  std::string out;
  // The last line gets a newline too, so the text ends in one.
  for (const auto& line : frame.lines) out += plainText(line) + '\n';
  return out;
}

}  // namespace vorn::tui
