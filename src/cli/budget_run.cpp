#include "budget_run.hpp"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "command_support.hpp"
#include "commands.hpp"
#include "model/environment.hpp"
#include "util/format.hpp"

namespace vorn::cli {

std::optional<BudgetRun> budgetRun(const FreeSpaceGoal& goal, const std::vector<CleanTarget>& targets) {
  const std::filesystem::path where = Environment::currentHome();
  auto budget = BudgetRun::make(goal, where, targets);
  if (!budget) {
    printError(
        fmt::format("the free space of the file system holding {} cannot be read, so --until-free cannot "
                    "be met; nothing was removed",
                    where.string()));
  }
  return budget;
}

std::string budgetIntro(const BudgetRun& budget) {
  const BudgetPlan& plan = budget.plan;
  std::string out = fmt::format("Goal: {} free ({}) on the file system holding {}; free now: {} of {}.\n",
                                budget.goal.text(), Format::bytes(plan.goalBytes), budget.where.string(),
                                Format::bytes(budget.before.freeBytes), Format::bytes(budget.before.totalBytes));
  if (plan.alreadyMet) return out + "The goal holds already, so nothing was removed.\n";
  if (plan.targets.empty()) return out + "No preselected target can help reach it.\n";
  out += fmt::format("Taking {} preselected {}, safest first; predicted free afterwards: {}", plan.targets.size(),
                     plan.targets.size() == 1 ? "target" : "targets", Format::bytes(plan.predictedFree));
  out += plan.reachesGoal ? ".\n" : ", short of the goal: nothing else is preselected.\n";
  return out;
}

std::string budgetOutcome(const BudgetRun& budget, const std::optional<DiskSpace>& after) {
  if (!after) return "The free space cannot be read after the run.\n";
  if (after->freeBytes >= budget.plan.goalBytes)
    return fmt::format("Free now: {}; the goal is reached.\n", Format::bytes(after->freeBytes));
  return fmt::format("Free now: {}; {} short of the goal.\n", Format::bytes(after->freeBytes),
                     Format::bytes(budget.plan.goalBytes - after->freeBytes));
}

std::string budgetJson(const BudgetRun& budget, const std::string& reportJson, const std::optional<DiskSpace>& after) {
  nlohmann::json doc = nlohmann::json::parse(reportJson);
  doc["goal"] = budget.goal.text();
  doc["goalBytes"] = budget.plan.goalBytes;
  doc["freeBefore"] = budget.before.freeBytes;
  doc["freeAfter"] = after ? nlohmann::json(after->freeBytes) : nlohmann::json(nullptr);
  doc["predictedFree"] = budget.plan.predictedFree;
  doc["goalReached"] = after.has_value() && after->freeBytes >= budget.plan.goalBytes;
  return doc.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace vorn::cli
