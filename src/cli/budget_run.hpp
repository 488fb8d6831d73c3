#pragma once

#include <optional>
#include <string>

#include "automation/free_space_goal.hpp"
#include "model/clean_target.hpp"
#include "service/domain_service.hpp"

namespace vorn::cli {

// A clean run with --until-free, measured on the file system holding the
// home folder; nothing, after printing why, when its free space cannot be read.
std::optional<BudgetRun> budgetRun(const FreeSpaceGoal& goal, const std::vector<CleanTarget>& targets);

// What a person reads before the removal list: the goal, the free space
// now and the plan's prediction (or that the goal holds already).
std::string budgetIntro(const BudgetRun& budget);
// The free space measured after the run, against the goal.
std::string budgetOutcome(const BudgetRun& budget, const std::optional<DiskSpace>& after);
// The execution report's JSON with the goal and the free space beside
// its members.
std::string budgetJson(const BudgetRun& budget, const std::string& reportJson, const std::optional<DiskSpace>& after);

}  // namespace vorn::cli
