#include "automation/budget_plan.hpp"

#include <algorithm>

#include "engine/plan_selection.hpp"
#include "util/saturating.hpp"

namespace vorn {
namespace {

int costRank(RegenCost cost) {
  switch (cost) {
    case RegenCost::reindex:
      return 0;
    case RegenCost::rebuild:
      return 1;
    case RegenCost::redownload:
      return 2;
  }
  return 3;
}

}  // namespace

BudgetPlan BudgetPlan::make(const std::vector<CleanTarget>& targets, const FreeSpaceGoal& goal, const DiskSpace& disk) {
  BudgetPlan plan;
  plan.goalBytes = goal.bytes(disk.totalBytes);
  plan.freeBefore = disk.freeBytes;
  plan.predictedFree = disk.freeBytes;
  plan.alreadyMet = disk.freeBytes >= plan.goalBytes;
  plan.reachesGoal = plan.alreadyMet;
  if (plan.alreadyMet) return plan;

  std::vector<CleanTarget> candidates = PlanSelection(targets).selectedTargets();
  // The preselection already leaves these out; a budget run must never take
  // them whatever the preselection rule becomes.
  // Nor one that frees nothing: it cannot bring the goal nearer, and a run
  // would only report it.
  std::erase_if(candidates, [](const CleanTarget& t) {
    return t.level() == Level::aggressive || t.reversibility() != Reversibility::regenerable || t.sizeBytes() <= 0;
  });
  std::ranges::stable_sort(candidates, [](const CleanTarget& a, const CleanTarget& b) {
    if (a.level() != b.level()) return a.level() < b.level();
    if (a.regenCost() != b.regenCost()) return costRank(a.regenCost()) < costRank(b.regenCost());
    return a.sizeBytes() > b.sizeBytes();
  });
  for (const CleanTarget& t : candidates) {
    if (plan.predictedFree >= plan.goalBytes) break;
    plan.targets.push_back(t);
    plan.predictedFree = saturatingAdd(plan.predictedFree, std::max<std::int64_t>(t.sizeBytes(), 0));
  }
  plan.reachesGoal = plan.predictedFree >= plan.goalBytes;
  return plan;
}

}  // namespace vorn
