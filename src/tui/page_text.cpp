/*
 * Turns a clean target, or the report of a finished run, into translated lines of text for the
 * picker to show. Both page builders gather what goes into a column, measure its widest entry, and
 * only then pad and join the lines, so measuring has to cover whatever is later printed there.
 * Names, paths and reasons are escaped on their way into a line. Nothing is kept between calls: a
 * page depends on its arguments and the current translations.
 */
#include "page_text.hpp"

#include <algorithm>
#include <cmath>

#include "engine/plan_selection.hpp"
#include "model/family.hpp"
#include "screen_layout.hpp"
#include "screen_model.hpp"
#include "util/format.hpp"
#include "util/text.hpp"

namespace vorn::tui {
namespace {

// Widths come from textWidth, not the byte count, so translated text still lines up. Text already
// at or over the width comes back whole; the test also keeps the unsigned subtraction from
// wrapping.
std::string padded(std::string text, std::size_t width) {
  const std::size_t w = textWidth(text);
  if (w < width) text.append(width - w, ' ');
  return text;
}

// A negative size marks a path that was not measured, which is different from a measured size of
// 0.
std::string sizeText(std::int64_t bytes) {
  return bytes < 0 ? L10n::t("target.detail.notMeasured") : Format::bytes(bytes);
}

std::string reversibilityText(Reversibility r) {
  return L10n::t(std::string("tui.reversibility.") + std::string(rawValue(r)));
}

// The name of the first target with the id, or the id itself (the journal's
// own target by its name, as a run reports it without having chosen it).
std::string nameFor(const std::vector<CleanTarget>& targets, const std::string& id) {
  // The name is escaped here, before the caller measures it, so the measured width is that of the
  // text printed.
  const auto it = std::ranges::find_if(targets, [&](const CleanTarget& t) { return t.id() == id; });
  if (it != targets.end()) return escapeForTerminal(it->name());
  return escapeForTerminal(id == ExecutionReport::pendingRemovalsId ? L10n::t("cleaner.pendingRemovals.name") : id);
}

}  // namespace

std::string countKey(const std::string& key, int count) {
  const std::string one = key + ".one";
  // L10n::t gives back the key itself when it has no text for it, which is how a missing singular
  // shows. A count of 0 takes the plain key, as 2 does.
  return count == 1 && L10n::t(one) != one ? one : key;
}

DetailsPage detailsPage(const CleanTarget& t, const TargetFacts& facts) {
  // Label and value pairs, the labels in one column as wide as the widest.
  std::vector<std::pair<std::string, std::string>> rows;
  // Labels are translated as they are added, so the column is measured in the user's language.
  const auto add = [&](const char* label, std::string value) { rows.emplace_back(L10n::t(label), std::move(value)); };
  add("tui.details.category", displayName(t.family()));
  add("tui.details.size", Format::bytes(t.sizeBytes()));
  add("tui.details.risk",
      levelText(t.level()) + ", " + reversibilityText(t.reversibility()) + ", " + costText(t.regenCost()));
  if (!t.notes().empty()) add("tui.details.notes", escapeForTerminal(t.notes()));
  if (const std::string why = t.origin().description(); !why.empty()) add("tui.details.found", escapeForTerminal(why));
  add("tui.details.preselection", PlanSelection::preselectionReason(t));
  if (const auto bytes = t.sharedBytes(); bytes > 0) {
    add("tui.details.shared", L10n::t("target.detail.shared", Format::bytes(bytes)));
  }
  if (facts.growthBytesPerDay) {
    add("tui.details.growth", L10n::t("target.detail.growth", Format::bytes(std::llround(*facts.growthBytesPerDay))));
  }
  if (facts.stoppedBy.empty()) add("tui.details.removalNow", L10n::t("tui.details.nothingStops"));
  for (std::size_t i = 0; i < facts.stoppedBy.size(); ++i) {
    // Only the first reason carries the label; the others have an empty one, which padding turns
    // into blanks, so the reasons stand under each other.
    rows.emplace_back(i == 0 ? L10n::t("tui.details.removalNow") : std::string(),
                      L10n::t("tui.details.wouldSkip", escapeForTerminal(facts.stoppedBy[i])));
  }
  std::size_t labelWidth = 0;
  for (const auto& [label, value] : rows) labelWidth = std::max(labelWidth, textWidth(label));

  DetailsPage page;
  page.lines.push_back(escapeForTerminal(t.name()) + "  (" + escapeForTerminal(t.id()) + ")");
  // With a widest label of 12, a label of 8 gets 6 spaces: 14 in all, so each value starts 16
  // columns in, after the indent.
  for (const auto& [label, value] : rows) page.lines.push_back("  " + padded(label, labelWidth + 2) + value);
  if (t.kind().isCommand()) {
    page.lines.push_back("  " + L10n::t("tui.details.command"));
    page.lines.push_back("    " + L10n::t("target.detail.command", escapeForTerminal(t.kind().commandLine())));
    // One past the last line: a command has no path lines to select.
    page.firstPath = page.lines.size();
    return page;
  }
  const auto paths = t.pathSizes();
  page.lines.push_back("  " + L10n::t("tui.details.paths", static_cast<int>(paths.size())));
  // Taken after the heading and before the first path. The picker pairs these lines with its own
  // list of paths by position, so each path must add exactly one line, in this order.
  page.firstPath = page.lines.size();
  std::size_t sizeWidth = 0;
  for (const auto& p : paths) sizeWidth = std::max(sizeWidth, textWidth(sizeText(p.sizeBytes)));
  for (const auto& p : paths) {
    const std::string size = sizeText(p.sizeBytes);
    // Sizes are right-aligned. sizeWidth is the largest width among these same strings, so the
    // subtraction cannot go below zero.
    std::string line = "    " + std::string(sizeWidth - textWidth(size), ' ') + size + "  ";
    if (!p.projectRoot.empty()) {
      line +=
          escapeForTerminal(p.shownPath().string()) + "  " +
          L10n::t("tui.details.project", escapeForTerminal(p.projectName), escapeForTerminal(p.projectRoot.string()));
    } else {
      line += escapeForTerminal(p.path.string());
    }
    page.lines.push_back(std::move(line));
  }
  // These come after the paths, so that they do not shift the lines counted from firstPath.
  if (!t.leftOut().empty()) {
    page.lines.push_back("  " + L10n::t("tui.details.leftOut", static_cast<int>(t.leftOut().size())));
    for (const auto& l : t.leftOut()) {
      page.lines.push_back("    " + escapeForTerminal(l.path.shownPath().string()) + "  " +
                           L10n::t("tui.details.leftOutWhy", escapeForTerminal(l.reason)));
    }
  }
  return page;
}

std::vector<std::string> reportPage(const ExecutionReport& report, const std::vector<CleanTarget>& targets,
                                    bool dryRun) {
  // A refused run yields the refusal as its only line, whatever else the report holds.
  if (!report.refused.empty()) return {escapeForTerminal(report.refused)};
  std::vector<std::string> lines{
      L10n::t(dryRun ? "tui.report.dryRun" : "tui.report.freed", Format::bytes(report.freedBytes))};
  for (const auto& f : report.finished) {
    const std::string bytes = Format::bytes(f.freedBytes);
    // The dry run is tested first, so its wording wins whether or not the entry is complete.
    lines.push_back(escapeForTerminal(dryRun       ? L10n::t("report.wouldFinish", f.targetName, bytes)
                                      : f.complete ? L10n::t("report.finished", f.targetName, bytes)
                                                   : L10n::t("report.finishedPartly", f.targetName, bytes)) +
                    ".");
  }
  // Names in one column; the reason, where there is one, after the id.
  std::size_t nameWidth = 0;
  // Every list that gives rows below is measured first, so the ids line up across sections, not
  // just within one.
  const auto widen = [&](const std::string& id) { nameWidth = std::max(nameWidth, textWidth(nameFor(targets, id))); };
  for (const auto* list : {&report.deleted, &report.partial, &report.freedUnknown}) std::ranges::for_each(*list, widen);
  for (const auto& s : report.skipped) widen(s.id);
  for (const auto& e : report.errors) widen(e.id);
  const auto row = [&](const std::string& id, const std::string& why) {
    std::string line = "  " + padded(nameFor(targets, id), nameWidth) + "  " + escapeForTerminal(id);
    if (!why.empty()) line += "  " + escapeForTerminal(why);
    return line;
  };
  const auto section = [&](const char* key, const std::vector<std::string>& ids) {
    // What finishing the journal removed has the lines above, not a row of its own.
    std::vector<std::string> own = ids;
    // Erased before counting, so the heading matches the rows: three ids with the journal's among
    // them give a heading of 2, and the journal's alone gives no section.
    std::erase(own, std::string(ExecutionReport::pendingRemovalsId));
    if (own.empty()) return;
    lines.push_back(L10n::t(key, static_cast<int>(own.size())));
    for (const auto& id : own) lines.push_back(row(id, {}));
  };
  section(dryRun ? "tui.report.wouldDelete" : "tui.report.deleted", report.deleted);
  section("tui.report.partial", report.partial);
  section("tui.report.freedUnknown", report.freedUnknown);
  // Skipped and failed entries are not filtered, so the journal's own id can have a row here,
  // under the name nameFor gives it.
  if (!report.skipped.empty()) {
    lines.push_back(L10n::t("tui.report.skipped", static_cast<int>(report.skipped.size())));
    for (const auto& s : report.skipped) lines.push_back(row(s.id, s.reason));
  }
  if (!report.errors.empty()) {
    lines.push_back(L10n::t("tui.report.errors", static_cast<int>(report.errors.size())));
    for (const auto& e : report.errors) lines.push_back(row(e.id, e.message));
  }
  if (const auto n = static_cast<int>(report.failedRemovals.size()); n > 0) {
    lines.push_back(counted("tui.report.notInFull", n));
  }
  return lines;
}

}  // namespace vorn::tui
