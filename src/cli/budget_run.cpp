#include "budget_run.hpp"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "automation/free_space_source.hpp"
#include "commands.hpp"
#include "model/environment.hpp"
#include "util/format.hpp"

namespace vorn::cli {

std::optional<BudgetRun> BudgetRun::make(const FreeSpaceGoal& goal, const std::vector<CleanTarget>& targets) {
  const std::filesystem::path where = Environment::currentHome();
  const auto disk = LiveFreeSpaceSource(where).read();
  if (!disk) {
    printError(
        fmt::format("the free space of the file system holding {} cannot be read, so --until-free cannot "
                    "be met; nothing was removed",
                    where.string()));
    return std::nullopt;
  }
  return BudgetRun{goal, where, *disk, BudgetPlan::make(targets, goal, *disk)};
}

std::optional<DiskSpace> BudgetRun::measure() const { return LiveFreeSpaceSource(where).read(); }

std::string BudgetRun::intro() const {
  std::string out = fmt::format("Goal: {} free ({}) on the file system holding {}; free now: {} of {}.\n", goal.text(),
                                Format::bytes(plan.goalBytes), where.string(), Format::bytes(before.freeBytes),
                                Format::bytes(before.totalBytes));
  if (plan.alreadyMet) return out + "The goal holds already, so nothing was removed.\n";
  if (plan.targets.empty()) return out + "No preselected target can help reach it.\n";
  out += fmt::format("Taking {} preselected {}, safest first; predicted free afterwards: {}", plan.targets.size(),
                     plan.targets.size() == 1 ? "target" : "targets", Format::bytes(plan.predictedFree));
  out += plan.reachesGoal ? ".\n" : ", short of the goal: nothing else is preselected.\n";
  return out;
}

std::string BudgetRun::outcome(const std::optional<DiskSpace>& after) const {
  if (!after) return "The free space cannot be read after the run.\n";
  if (after->freeBytes >= plan.goalBytes)
    return fmt::format("Free now: {}; the goal is reached.\n", Format::bytes(after->freeBytes));
  return fmt::format("Free now: {}; {} short of the goal.\n", Format::bytes(after->freeBytes),
                     Format::bytes(plan.goalBytes - after->freeBytes));
}

std::string BudgetRun::json(const std::string& reportJson, const std::optional<DiskSpace>& after) const {
  nlohmann::json doc = nlohmann::json::parse(reportJson);
  doc["goal"] = goal.text();
  doc["goalBytes"] = plan.goalBytes;
  doc["freeBefore"] = before.freeBytes;
  doc["freeAfter"] = after ? nlohmann::json(after->freeBytes) : nlohmann::json(nullptr);
  doc["predictedFree"] = plan.predictedFree;
  doc["goalReached"] = after.has_value() && after->freeBytes >= plan.goalBytes;
  return doc.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
}

void BudgetRun::addTo(RunRecord& run, const std::optional<DiskSpace>& after) const {
  run.goal = goal.text();
  run.freeBefore = before.freeBytes;
  if (after) run.freeAfter = after->freeBytes;
}

}  // namespace vorn::cli
