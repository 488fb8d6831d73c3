#include "table_printer.hpp"

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>

#include <fmt/format.h>

#include "engine/plan_selection.hpp"
#include "family_list.hpp"
#include "model/environment.hpp"
#include "model/scan_summary.hpp"
#include "util/format.hpp"
#include "util/l10n.hpp"
#include "util/saturating.hpp"
#include "util/text.hpp"

namespace vorn::cli {
namespace {

constexpr std::string_view kSelectedMark = "[x]";
constexpr std::string_view kUnselectedMark = "[ ]";
// "  [x] ": where names start in the scan table.
constexpr std::size_t kNameColumn = 6;
// The longest raw strings of Level and RegenCost ("aggressive", "redownload").
constexpr std::size_t kAxisWidth = 10;

std::string padRight(std::string_view text, std::size_t width) {
  std::string out(text);
  const std::size_t w = displayWidth(text);
  if (w < width) out.append(width - w, ' ');
  return out;
}

std::string padLeft(std::string_view text, std::size_t width) {
  const std::size_t w = displayWidth(text);
  std::string out = w < width ? std::string(width - w, ' ') : std::string();
  out.append(text);
  return out;
}

std::size_t widest(const std::vector<std::string>& texts, std::size_t atLeast = 0) {
  std::size_t w = atLeast;
  for (const auto& t : texts) w = std::max(w, displayWidth(t));
  return w;
}

// Text from outside this program, as the terminal may show it.
std::string shown(std::string_view text) { return escapeForTerminal(text); }

// The name of the first target with the id, or the id itself (the journal's
// own target by its name, as a run reports it without having chosen it).
std::string nameFor(const std::vector<CleanTarget>& targets, const std::string& id) {
  const auto it = std::ranges::find_if(targets, [&](const CleanTarget& t) { return t.id() == id; });
  if (it != targets.end()) return shown(it->name());
  return shown(id == ExecutionReport::pendingRemovalsId ? L10n::t("cleaner.pendingRemovals.name") : id);
}

}  // namespace

std::size_t displayWidth(std::string_view text) {
  return static_cast<std::size_t>(
      std::ranges::count_if(text, [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

std::string Style::wrap(std::string_view code, std::string_view text) const {
  if (!colour_) return std::string(text);
  return fmt::format("\x1b[{}m{}\x1b[0m", code, text);
}

std::string Style::level(Level level, std::string_view text) const {
  switch (level) {
    case Level::safe:
      return green(text);
    case Level::moderate:
      return yellow(text);
    case Level::aggressive:
      return red(text);
  }
  return std::string(text);
}

namespace {

std::string sizeOrUnmeasured(std::int64_t bytes) {
  return bytes < 0 ? L10n::t("target.detail.notMeasured") : Format::bytes(bytes);
}

// The path lines of a target, each starting with indent: size, then path.
std::string pathLines(const CleanTarget& target, std::size_t indent, bool projectForm, const Style& style) {
  const std::string pad(indent, ' ');
  if (target.kind().isCommand()) {
    return pad + style.dim(L10n::t("target.detail.command", shown(target.kind().commandLine()))) + '\n';
  }
  const auto paths = target.pathSizes();
  std::vector<std::string> sizes;
  for (const auto& p : paths) sizes.push_back(sizeOrUnmeasured(p.sizeBytes));
  const std::size_t sizeWidth = widest(sizes);
  std::string out;
  for (std::size_t i = 0; i < paths.size(); ++i) {
    const TargetPath& p = paths[i];
    out += fmt::format("{}{}  ", pad, padLeft(sizes[i], sizeWidth));
    if (projectForm && !p.projectRoot.empty()) {
      out += fmt::format(
          "{}  {}", shown(p.shownPath().string()),
          style.dim(fmt::format("(project {} in {})", shown(p.projectName), shown(p.projectRoot.string()))));
    } else {
      out += style.dim(shown(p.path.string()));
    }
    out += '\n';
  }
  return out;
}

}  // namespace

std::string TablePrinter::targetDetails(const CleanTarget& t, const std::vector<std::string>& stoppedBy,
                                        std::optional<double> growthBytesPerDay) const {
  constexpr std::size_t labelWidth = 14;
  const auto label = [&](std::string_view text) { return style_.bold(padRight(text, labelWidth)); };
  std::string out = style_.bold(fmt::format("{}  ({})", shown(t.name()), shown(t.id()))) + '\n';
  out += fmt::format("  {}{}\n", label("Category"), displayName(t.family()));
  out += fmt::format("  {}{}\n", label("Size"), Format::bytes(t.sizeBytes()));
  out += fmt::format("  {}{}, {}, {}\n", label("Risk"), style_.level(t.level(), rawValue(t.level())),
                     rawValue(t.reversibility()), rawValue(t.regenCost()));
  if (!t.notes().empty()) out += fmt::format("  {}{}\n", label("Notes"), shown(t.notes()));
  if (const std::string why = t.origin().description(); !why.empty()) {
    out += fmt::format("  {}{}\n", label("Found"), shown(why));
  }
  out += fmt::format("  {}{}\n", label("Preselection"), PlanSelection::preselectionReason(t));
  if (const auto shared = t.sharedBytes(); shared > 0) {
    out += fmt::format("  {}{}\n", label("Shared"), L10n::t("target.detail.shared", Format::bytes(shared)));
  }
  if (growthBytesPerDay) {
    out += fmt::format("  {}{}\n", label("Growth"),
                       L10n::t("target.detail.growth", Format::bytes(std::llround(*growthBytesPerDay))));
  }
  if (stoppedBy.empty()) {
    out += fmt::format("  {}{}\n", label("Removal now"), "nothing stops it: a clean run would remove it");
  } else {
    for (std::size_t i = 0; i < stoppedBy.size(); ++i) {
      out += fmt::format("  {}{}\n", i == 0 ? label("Removal now") : std::string(labelWidth, ' '),
                         style_.yellow(fmt::format("would be skipped: {}", shown(stoppedBy[i]))));
    }
  }
  out +=
      "  " +
      style_.bold(t.kind().isCommand() ? std::string("Command") : fmt::format("Paths ({})", t.kind().paths().size())) +
      '\n';
  out += pathLines(t, 4, true, style_);
  if (!t.leftOut().empty()) {
    out += "  " + style_.bold(fmt::format("Left out ({})", t.leftOut().size())) + '\n';
    for (const auto& l : t.leftOut()) {
      out += fmt::format("    {}  {}\n", shown(l.path.shownPath().string()),
                         style_.yellow(fmt::format("a clean run would skip it: {}", shown(l.reason))));
    }
  }
  return out;
}

std::string TablePrinter::scanSummary(const std::vector<CleanTarget>& targets,
                                      const std::set<std::string>& selectedIDs) const {
  std::int64_t total = 0;
  std::int64_t selected = 0;
  for (const auto& t : targets) {
    total = saturatingAdd(total, t.sizeBytes());
    if (selectedIDs.contains(t.id())) selected = saturatingAdd(selected, t.sizeBytes());
  }
  return style_.bold(fmt::format("Total {}, preselected {} ({} {})", Format::bytes(total), Format::bytes(selected),
                                 targets.size(), targets.size() == 1 ? "target" : "targets")) +
         '\n';
}

std::string TablePrinter::scanTable(const std::vector<CleanTarget>& targets, const std::set<std::string>& selectedIDs,
                                    bool paths, Layout layout) const {
  const ScanSummary summary = Reporter::summarize(targets);
  std::int64_t selectedBytes = 0;
  std::vector<std::string> names;
  std::vector<std::string> sizes{Format::bytes(summary.totalBytes)};
  for (const auto& t : targets) {
    names.push_back(shown(t.name()));
    sizes.push_back(Format::bytes(t.sizeBytes()));
    if (selectedIDs.contains(t.id())) selectedBytes = saturatingAdd(selectedBytes, t.sizeBytes());
  }
  for (const auto& [family, bytes] : summary.byFamily) sizes.push_back(Format::bytes(bytes));
  sizes.push_back(Format::bytes(selectedBytes));

  // Family names and the totals' labels start at the left margin and end where
  // the target names end, so every size lines up in one column.
  std::vector<std::string> labels{"Total", "Preselected"};
  if (layout == Layout::byFamily) {
    for (const auto& [family, bytes] : summary.byFamily) labels.push_back(displayName(family));
  }
  const std::size_t nameWidth =
      std::max(widest(names), widest(labels) > kNameColumn ? widest(labels) - kNameColumn : 0);
  const std::size_t labelWidth = kNameColumn + nameWidth;
  const std::size_t sizeWidth = widest(sizes);

  std::string out;
  if (targets.empty()) out += "Nothing to reclaim was found.\n";
  const auto rows = [&](std::optional<Family> family) {
    for (const auto& t : targets) {
      if (family && t.family() != *family) continue;
      const bool selected = selectedIDs.contains(t.id());
      std::string row =
          fmt::format("  {} {}  {}  {}  {}  ", selected ? kSelectedMark : kUnselectedMark,
                      padRight(shown(t.name()), nameWidth), padLeft(Format::bytes(t.sizeBytes()), sizeWidth),
                      style_.level(t.level(), padRight(rawValue(t.level()), kAxisWidth)),
                      padRight(rawValue(t.regenCost()), kAxisWidth));
      row += style_.dim(t.notes().empty() ? shown(t.id()) : fmt::format("{}  {}", shown(t.id()), shown(t.notes())));
      out += row;
      out += '\n';
      if (paths) out += pathLines(t, kNameColumn + 2, false, style_);
    }
  };
  if (layout == Layout::oneList) {
    rows(std::nullopt);
  } else {
    for (const Family family : allFamilies()) {
      const auto total = summary.byFamily.find(family);
      if (total == summary.byFamily.end()) continue;
      out += style_.bold(fmt::format("{}  {}", padRight(displayName(family), labelWidth),
                                     padLeft(Format::bytes(total->second), sizeWidth)));
      out += '\n';
      rows(family);
    }
  }
  out += '\n';
  out += style_.bold(
      fmt::format("{}  {}", padRight("Total", labelWidth), padLeft(Format::bytes(summary.totalBytes), sizeWidth)));
  out += '\n';
  out += fmt::format("{}  {}\n", padRight("Preselected", labelWidth), padLeft(Format::bytes(selectedBytes), sizeWidth));
  if (!targets.empty()) {
    out += style_.dim(
        fmt::format("{} preselected: what 'vorn clean' removes unless --ids names the targets", kSelectedMark));
    out += '\n';
  }
  return out;
}

std::string TablePrinter::removalList(const std::vector<CleanTarget>& targets, DryRun dryRun) const {
  std::vector<std::string> names;
  std::vector<std::string> sizes;
  std::int64_t total = 0;
  for (const auto& t : targets) {
    names.push_back(shown(t.name()));
    sizes.push_back(Format::bytes(t.sizeBytes()));
    total = saturatingAdd(total, t.sizeBytes());
  }
  const std::size_t nameWidth = widest(names);
  const std::size_t sizeWidth = widest(sizes);
  std::string out =
      style_.bold(fmt::format("{} {} {} ({}):", dryRun == DryRun::yes ? "Would remove" : "Will remove", targets.size(),
                              targets.size() == 1 ? "target" : "targets", Format::bytes(total)));
  out += '\n';
  for (const auto& t : targets) {
    out += fmt::format("  {}  {}  {}  {}\n", padRight(shown(t.name()), nameWidth),
                       padLeft(Format::bytes(t.sizeBytes()), sizeWidth),
                       style_.level(t.level(), padRight(rawValue(t.level()), kAxisWidth)), style_.dim(shown(t.id())));
  }
  return out;
}

std::string TablePrinter::report(const ExecutionReport& report, const std::vector<CleanTarget>& targets, DryRun dryRun,
                                 Detail detail) const {
  if (!report.refused.empty()) return shown(report.refused) + '\n';
  const bool dry = dryRun == DryRun::yes;
  std::vector<std::string> names;
  std::vector<std::string> ids;
  const auto note = [&](const std::string& id) {
    names.push_back(nameFor(targets, id));
    ids.push_back(shown(id));
  };
  for (const auto& id : report.deleted) note(id);
  for (const auto& id : report.partial) note(id);
  for (const auto& id : report.freedUnknown) note(id);
  for (const auto& s : report.skipped) note(s.id);
  for (const auto& e : report.errors) note(e.id);
  const std::size_t nameWidth = widest(names);
  const std::size_t idWidth = widest(ids);

  const auto row = [&](const std::string& id, std::string_view why) {
    std::string line = fmt::format("  {}  {}", padRight(nameFor(targets, id), nameWidth),
                                   why.empty() ? shown(id) : padRight(shown(id), idWidth));
    if (!why.empty()) line += fmt::format("  {}", shown(why));
    // Trailing padding of the last column helps nobody.
    while (!line.empty() && line.back() == ' ') line.pop_back();
    return line + '\n';
  };
  const auto section = [&](std::string heading, const std::vector<std::string>& list) {
    if (list.empty()) return std::string();
    std::string out = fmt::format("{} ({}):\n", heading, list.size());
    for (const auto& id : list) out += row(id, {});
    return out;
  };

  std::string headline;
  if (dry) {
    headline = style_.bold(
        fmt::format("Dry run: nothing was removed. A real run would free {}.", Format::bytes(report.freedBytes)));
  } else {
    headline = style_.bold(style_.green(fmt::format("Freed {}.", Format::bytes(report.freedBytes))));
  }
  headline += '\n';
  std::string out;
  // What finishing the journal removed has the lines above, not a row of its own.
  const auto ownTargets = [](std::vector<std::string> list) {
    std::erase(list, std::string(ExecutionReport::pendingRemovalsId));
    return list;
  };
  if (detail == Detail::full) {
    out += headline;
    out += finishedLines(report, dryRun);
    out += section(dry ? "Would delete" : "Deleted", ownTargets(report.deleted));
    out += section("Partly deleted", ownTargets(report.partial));
    out += section("Freed size unknown", report.freedUnknown);
  }
  if (!report.skipped.empty() && detail == Detail::full) {
    out += style_.yellow(fmt::format("Skipped ({}):", report.skipped.size()));
    out += '\n';
    for (const auto& s : report.skipped) out += row(s.id, s.reason);
  }
  if (!report.errors.empty()) {
    out += style_.red(fmt::format("Errors ({}):", report.errors.size()));
    out += '\n';
    for (const auto& e : report.errors) out += row(e.id, e.message);
  }
  if (!report.failedRemovals.empty()) {
    const std::size_t n = report.failedRemovals.size();
    out += style_.red(
        fmt::format("{} {} could not be removed in full; the reasons are above.", n, n == 1 ? "target" : "targets"));
    out += '\n';
  }
  if (detail == Detail::errorsOnly) out += headline;
  return out;
}

std::string TablePrinter::finishedLines(const ExecutionReport& report, DryRun dryRun) const {
  std::string out;
  for (const auto& f : report.finished) {
    const std::string bytes = Format::bytes(f.freedBytes);
    const std::string line = dryRun == DryRun::yes ? L10n::t("report.wouldFinish", f.targetName, bytes)
                             : f.complete          ? L10n::t("report.finished", f.targetName, bytes)
                                                   : L10n::t("report.finishedPartly", f.targetName, bytes);
    out += shown(line) + ".\n";
  }
  return out;
}

std::string TablePrinter::familyList(const std::set<Family>& families) const {
  if (families.empty()) return "No families of reclaimable data were found on this machine.\n";
  std::vector<std::string> names;
  for (const Family f : families) names.push_back(displayName(f));
  const std::size_t nameWidth = widest(names);
  std::string out = style_.bold(fmt::format("Found on this machine ({}):", families.size()));
  out += '\n';
  for (const Family f : allFamilies()) {
    if (!families.contains(f)) continue;
    out += fmt::format("  {}  {}\n", padRight(displayName(f), nameWidth), style_.dim(typedName(f)));
  }
  out += style_.dim("The second column is the name that --only takes.");
  out += '\n';
  return out;
}

std::string TablePrinter::configuration(const ConfigState& state) const {
  constexpr std::size_t labelWidth = 20;
  const auto label = [&](std::string_view text) { return style_.bold(padRight(text, labelWidth)); };
  const std::string indent(labelWidth, ' ');
  const auto listLines = [&](std::string_view heading, const std::vector<std::string>& entries, bool projectRoot) {
    std::string out;
    if (entries.empty()) return fmt::format("{}none\n", label(heading));
    const auto homeStd = standardized(state.home);
    for (std::size_t i = 0; i < entries.size(); ++i) {
      const auto expanded = Environment::expand(entries[i], state.home);
      const std::string entry = shown(entries[i]);
      std::string detail;
      if (!expanded) {
        detail = "ignored: not a path this tool can expand";
      } else if (projectRoot && standardized(*expanded) == homeStd) {
        detail = "ignored: the home folder itself is never a project folder";
      } else if (expanded->string() != entries[i]) {
        detail = shown(expanded->string());
      }
      out += fmt::format("{}{}", i == 0 ? label(heading) : indent, entry);
      if (!detail.empty()) out += "  " + style_.dim(fmt::format("({})", detail));
      out += '\n';
    }
    return out;
  };

  std::string out = fmt::format("{}{}\n", label("Configuration file"), shown(state.path.string()));
  switch (state.file) {
    case Config::FileState::present:
      break;
    case Config::FileState::missing:
      out += indent + style_.dim("not found: the defaults below apply") + '\n';
      break;
    case Config::FileState::ignored:
      out += indent + style_.yellow(fmt::format("ignored: {}", shown(state.problem))) + '\n';
      out += indent +
             style_.yellow(
                 "the defaults below apply, and 'vorn clean' removes nothing until the file is fixed or "
                 "removed") +
             '\n';
      break;
  }
  const Config& c = state.config;
  out += listLines("Project folders", c.projectRoots, true);
  out += listLines("Exclusions", c.extraExclusions, false);
  out += fmt::format("{}{}\n", label("Default level"), shown(c.defaultLevel));
  out += fmt::format("{}{}\n", label("Keep recent days"), c.keepRecentDays);
  if (!c.enabledFamilies) {
    out += fmt::format("{}all\n", label("Categories"));
  } else if (c.enabledFamilies->empty()) {
    out += fmt::format("{}none\n", label("Categories"));
  } else {
    for (std::size_t i = 0; i < c.enabledFamilies->size(); ++i) {
      const std::string& raw = (*c.enabledFamilies)[i];
      const auto family = fromRawValue<Family>(raw);
      out += fmt::format("{}{}  {}\n", i == 0 ? label("Categories") : indent, shown(raw),
                         style_.dim(family ? fmt::format("({})", displayName(*family)) : "(unknown, ignored)"));
    }
  }
  return out;
}

}  // namespace vorn::cli
