#pragma once

#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/executor.hpp"
#include "model/clean_target.hpp"
#include "model/config.hpp"
#include "model/family.hpp"

namespace vorn::cli {

// Text mark-up: ANSI colours and weights when enabled, the plain text otherwise.
class Style {
 public:
  explicit Style(bool colour) : colour_(colour) {}
  std::string bold(std::string_view text) const { return wrap("1", text); }
  std::string dim(std::string_view text) const { return wrap("2", text); }
  std::string green(std::string_view text) const { return wrap("32", text); }
  std::string yellow(std::string_view text) const { return wrap("33", text); }
  std::string red(std::string_view text) const { return wrap("31", text); }
  // safe green, moderate yellow, aggressive red.
  std::string level(Level level, std::string_view text) const;

 private:
  std::string wrap(std::string_view code, std::string_view text) const;
  bool colour_;
};

// What the configuration command shows.
struct ConfigState {
  std::filesystem::path path;
  Config::FileState file = Config::FileState::missing;
  Config config;  // the file's content, or the defaults that apply
  std::filesystem::path home;
  std::string problem;  // why the file is ignored, when it is
};

// Lays out the tool's human-readable output. Every function returns whole
// lines, each ending in a newline; columns are padded on the plain text, so
// colour never shifts them. Names, ids, notes, reasons and paths come from
// the file system and the user: their control characters are shown escaped,
// never sent to the terminal.
class TablePrinter {
 public:
  // How the scan table lays its rows out.
  enum class Layout { byFamily, oneList };
  // How much of a clean run's outcome is told.
  enum class Detail { full, errorsOnly };

  explicit TablePrinter(bool colour) : style_(colour) {}

  // The targets grouped by family, in allFamilies() order, each family headed
  // by its total; within a family the targets keep the given order. Each row:
  // the preselection mark, name, size, level, regeneration cost and id (then
  // the notes). Ends with the total and the preselected total.
  // With paths, each row is followed by its target's paths with their sizes
  // (or its command line). Layout::oneList leaves out the families' headings
  // and lists every target in the given order.
  std::string scanTable(const std::vector<CleanTarget>& targets, const std::set<std::string>& selectedIDs,
                        bool paths = false, Layout layout = Layout::byFamily) const;

  // The scan in one line: the total, the preselected total and how many
  // targets there are.
  std::string scanSummary(const std::vector<CleanTarget>& targets, const std::set<std::string>& selectedIDs) const;

  // Everything one target tells: what it is, its risk, every path with its
  // size (per-project folders below their project folder, with the
  // project's name) or its command line, why it was found, why it is or is
  // not preselected, how fast it grew back between the scans the history
  // holds (when it knows: bytes a day), and what would stop its removal now
  // (the reasons of a dry run; none when it would go ahead).
  std::string targetDetails(const CleanTarget& target, const std::vector<std::string>& stoppedBy,
                            std::optional<double> growthBytesPerDay = std::nullopt) const;

  // What a clean run is about to remove, one row per target, and its total.
  std::string removalList(const std::vector<CleanTarget>& targets, DryRun dryRun) const;

  // The outcome of a clean run: freed bytes, the removals of interrupted runs
  // it finished (finishedLines()), then the deleted, partly deleted,
  // unknown-size, skipped and failed targets, named from targets; for a run
  // that was refused (another clean run held the lock), only why.
  // Detail::errorsOnly tells only the errors, then the freed bytes last.
  std::string report(const ExecutionReport& report, const std::vector<CleanTarget>& targets, DryRun dryRun,
                     Detail detail = Detail::full) const;
  // One line for each target whose set-aside items the run finished
  // ("Finished an interrupted removal: pip cache, 451 MB freed."), localized.
  std::string finishedLines(const ExecutionReport& report, DryRun dryRun) const;

  // The detected families in allFamilies() order, with the name --only takes.
  std::string familyList(const std::set<Family>& families) const;

  std::string configuration(const ConfigState& state) const;

 private:
  Style style_;
};

// Display width of UTF-8 text, counted in code points.
std::size_t displayWidth(std::string_view text);

}  // namespace vorn::cli
