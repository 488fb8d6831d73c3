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

// How fast the target grew back between the scans the history holds, in
// bytes a day; nothing when the history has no figure for it.
std::optional<double> growthFromHistory(const CleanTarget& target);

int historyCommand(const Options& options, const Terminal& terminal);

}  // namespace vorn::cli
