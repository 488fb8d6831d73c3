#pragma once

#include <cstdint>
#include <vector>

#include "automation/free_space_goal.hpp"
#include "model/clean_target.hpp"
#include "platform/disk_space.hpp"

namespace vorn {

// Which targets a clean run with a free-space goal takes. Only preselected
// targets are candidates (never an aggressive one, never user data, never
// one of size 0), taken safest first: by level (safe, then moderate), then
// by what bringing the data back costs (an index, then a local rebuild, then
// a download), then largest first; the plan stops as soon as the free space it predicts
// (free now plus the sizes taken) reaches the goal. When the goal already
// holds it takes nothing.
struct BudgetPlan {
  std::vector<CleanTarget> targets;  // in the order they are taken
  std::int64_t goalBytes = 0;
  std::int64_t freeBefore = 0;
  std::int64_t predictedFree = 0;  // free before plus the sizes taken
  bool alreadyMet = false;
  bool reachesGoal = false;  // predictedFree reaches goalBytes

  static BudgetPlan make(const std::vector<CleanTarget>& targets, const FreeSpaceGoal& goal, const DiskSpace& disk);
};

}  // namespace vorn
