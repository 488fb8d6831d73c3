#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "commands.hpp"
#include "history/history_store.hpp"
#include "model/clean_target.hpp"

namespace vorn::cli {

// A moment as the commands show it: "2026-12-14T00:03:00Z" in UTC (for
// JSON), "2026-12-14 01:03" in local time (for a person).
std::string timeText(std::chrono::system_clock::time_point at, bool utc);

// Where this run comes from: a scheduled run's unit sets
// VORN_RUN_SOURCE=schedule; anything else is the command line.
RunSource runSource();

// The history as the commands write it. A history that cannot be written
// never stops a scan or a clean: the problem is said on standard error and
// the command goes on.
class CliHistory {
 public:
  CliHistory();

  RunSource source() const { return source_; }
  void recordScan(const std::vector<CleanTarget>& targets) const;
  void recordRun(const RunRecord& run) const;

 private:
  // Says once, on standard error, what the store has to tell (a damaged
  // database set aside). Scheduled runs leave it for a person to see later.
  void tellNotices() const;

  HistoryStore store_;
  RunSource source_;
};

// How fast the target grew back between the scans the history holds, in
// bytes a day; nothing when the history has no figure for it.
std::optional<double> growthFromHistory(const CleanTarget& target);

void historyOptions(CLI::App& command, Options& options);
int historyCommand(const Options& options, const Terminal& terminal);

}  // namespace vorn::cli
