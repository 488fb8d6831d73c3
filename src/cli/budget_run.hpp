#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "automation/budget_plan.hpp"
#include "automation/free_space_goal.hpp"
#include "history/history_store.hpp"
#include "model/clean_target.hpp"

namespace vorn::cli {

// A clean run with --until-free: the goal, the free space measured before it
// on the file system holding the home folder, and the targets the plan takes.
struct BudgetRun {
  FreeSpaceGoal goal;
  std::filesystem::path where;
  DiskSpace before;
  BudgetPlan plan;

  // Nothing, after printing why, when the free space cannot be read.
  static std::optional<BudgetRun> make(const FreeSpaceGoal& goal, const std::vector<CleanTarget>& targets);

  // What a person reads before the removal list: the goal, the free space
  // now and the plan's prediction (or that the goal holds already).
  std::string intro() const;
  // The free space measured after the run, against the goal.
  std::string outcome(const std::optional<DiskSpace>& after) const;
  // The execution report's JSON with the goal and the free space beside
  // its members.
  std::string json(const std::string& reportJson, const std::optional<DiskSpace>& after) const;
  // The goal and the free space for the history.
  void addTo(RunRecord& run, const std::optional<DiskSpace>& after) const;
  // The free space now, read again.
  std::optional<DiskSpace> measure() const;
};

}  // namespace vorn::cli
