#include "history_command.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "command_support.hpp"
#include "model/environment.hpp"
#include "run_options.hpp"
#include "table_printer.hpp"
#include "util/date_text.hpp"
#include "util/format.hpp"
#include "util/l10n.hpp"

namespace vorn::cli {
namespace {

using Clock = std::chrono::system_clock;

template <class T>
nlohmann::json orNull(const std::optional<T>& value) {
  return value ? nlohmann::json(*value) : nlohmann::json(nullptr);
}

nlohmann::json toJson(const HistoryReport& report, const std::optional<int>& sinceDays) {
  nlohmann::json runs = nlohmann::json::array();
  for (const RunRecord& r : report.runs) {
    nlohmann::json targets = nlohmann::json::array();
    for (const auto& t : r.targets) {
      targets.push_back({{"id", t.id}, {"name", t.name}, {"freedBytes", t.freedBytes}, {"outcome", t.outcome}});
    }
    runs.push_back({{"at", timeText(r.at, true)},
                    {"source", rawValue(r.source)},
                    {"freedBytes", r.freedBytes},
                    {"errors", r.errors},
                    {"goal", orNull(r.goal)},
                    {"freeBefore", orNull(r.freeBefore)},
                    {"freeAfter", orNull(r.freeAfter)},
                    {"targets", std::move(targets)}});
  }
  nlohmann::json growers = nlohmann::json::array();
  for (const auto& g : report.growers) {
    growers.push_back({{"id", g.id},
                       {"name", g.name},
                       {"bytesPerDay", static_cast<std::int64_t>(std::llround(g.bytesPerDay))},
                       {"sizeBytes", g.latestBytes}});
  }
  return {{"since", orNull(sinceDays)},
          {"runs", std::move(runs)},
          {"totalFreedBytes", report.totalFreedBytes},
          {"growers", std::move(growers)}};
}

std::string humanReport(const HistoryReport& report, const std::optional<int>& sinceDays, bool colour) {
  const Style style(colour);
  std::string out;
  if (report.runs.empty()) {
    out += sinceDays ? fmt::format("No clean run in the last {} days.\n", *sinceDays) : "No clean run recorded yet.\n";
  } else {
    out += style.bold(sinceDays ? fmt::format("Clean runs in the last {} days", *sinceDays) : "Clean runs") + "\n";
    for (const RunRecord& r : report.runs) {
      std::string line =
          fmt::format("  {}  {:<8}  {:>10}  {} {}", timeText(r.at, false), rawValue(r.source),
                      Format::bytes(r.freedBytes), r.targets.size(), r.targets.size() == 1 ? "target" : "targets");
      if (r.goal) line += fmt::format("  goal {}", *r.goal);
      if (r.errors > 0) line += style.red(fmt::format("  {} {}", r.errors, r.errors == 1 ? "error" : "errors"));
      out += line + "\n";
    }
    out += fmt::format("Total freed: {} in {} {}\n", style.bold(Format::bytes(report.totalFreedBytes)),
                       report.runs.size(), report.runs.size() == 1 ? "run" : "runs");
  }
  if (report.growers.empty()) {
    out += "No target has grown back between scans yet.\n";
    return out;
  }
  out += style.bold("Growing back fastest") + "\n";
  std::size_t nameWidth = 0;
  for (const auto& g : report.growers) nameWidth = std::max(nameWidth, displayWidth(g.name));
  for (const auto& g : report.growers) {
    std::string name = g.name;
    name.append(nameWidth - displayWidth(g.name), ' ');
    out += fmt::format("  {}  {:>14}  now {:>10}  {}\n", name,
                       Format::bytes(static_cast<std::int64_t>(std::llround(g.bytesPerDay))) + "/day",
                       Format::bytes(g.latestBytes), style.dim(g.id));
  }
  return out;
}

}  // namespace

std::string timeText(std::chrono::system_clock::time_point at, bool utc) {
  return utc ? DateText::written(at, "%Y-%m-%dT%H:%M:%SZ", DateText::Zone::utc)
             : DateText::written(at, "%Y-%m-%d %H:%M", DateText::Zone::local);
}

RunSource runSource() {
  const char* raw = std::getenv("VORN_RUN_SOURCE");
  return raw != nullptr && std::string_view(raw) == rawValue(RunSource::schedule) ? RunSource::schedule
                                                                                  : RunSource::cli;
}

std::optional<double> growthFromHistory(const CleanTarget& target) {
  const auto growth = HistoryStore(HistoryStore::defaultPath()).growthOf(target.id());
  return growth ? std::optional(growth->bytesPerDay) : std::nullopt;
}

int historyCommand(const Options& options, const Terminal& terminal) {
  if (const std::string problem = homeProblem(Environment::currentHome()); !problem.empty()) {
    printError(problem);
    return kRefused;
  }
  const HistoryStore store(HistoryStore::defaultPath(), HistoryStore::kBrief);
  std::optional<Clock::time_point> since;
  if (options.sinceDays) since = Clock::now() - std::chrono::hours(24) * *options.sinceDays;
  const auto report = store.report(since);
  if (runSource() == RunSource::cli) {
    for (const auto& notice : store.takeNotices()) printError(notice);
  }
  if (!report) {
    printError(fmt::format("the history at {} cannot be read", store.file().string()));
    return kCleanErrors;
  }
  if (options.json) {
    printOutput(toJson(*report, options.sinceDays).dump(2, ' ', false, nlohmann::json::error_handler_t::replace) +
                "\n");
  } else {
    printOutput(humanReport(*report, options.sinceDays, terminal.colourOnOutput()));
  }
  return kSuccess;
}

}  // namespace vorn::cli
