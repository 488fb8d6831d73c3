#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "automation/budget_plan.hpp"
#include "automation/free_space_goal.hpp"
#include "engine/clean_service.hpp"
#include "engine/executor.hpp"
#include "engine/scanner.hpp"
#include "history/history_store.hpp"
#include "journal/clean_run_lock.hpp"
#include "model/clean_target.hpp"
#include "model/environment.hpp"
#include "platform/disk_space.hpp"
#include "prepare/prepare_service.hpp"
#include "registry/registry_platform.hpp"
#include "service/run_history.hpp"

namespace vorn {

// The prepare domain of every door counts an application unused for this
// many months as unused.
inline constexpr int kUnusedAfterMonths = 6;

// The services of the two domains as the doors build them for env, each
// with a live process probe: the clean domain over the platform's table, the
// prepare domain counting applications unused for kUnusedAfterMonths as of
// now, with live metadata and simulator runtimes, in the standard folders.
// An empty runCommand is the live shell of env (Executor::shellIn).
std::shared_ptr<const CleanService> liveCleanService(const Environment& env, RunCommand runCommand = {},
                                                     RegistryPlatform platform = currentPlatform());
std::shared_ptr<const PrepareService> livePrepareService(const Environment& env, RunCommand runCommand = {});

// The targets largest first, targets of equal size in the order given: the
// order in which every door shows a scan.
void sortLargestFirst(std::vector<CleanTarget>& targets);

// A clean run with a free-space goal: the goal, the free space measured
// before it on the file system holding `where`, and the targets the plan
// takes (BudgetPlan).
struct BudgetRun {
  FreeSpaceGoal goal;
  std::filesystem::path where;
  DiskSpace before;
  BudgetPlan plan;

  // Nothing when the free space at where cannot be read.
  static std::optional<BudgetRun> make(const FreeSpaceGoal& goal, const std::filesystem::path& where,
                                       const std::vector<CleanTarget>& targets);
  // The free space now, read again.
  std::optional<DiskSpace> measure() const;
  // The goal and the free space around the run, for the history.
  void addTo(RunRecord& run, const std::optional<DiskSpace>& after) const;
};

// The lock of clean runs for a run that removes (a dry run waits for no one
// and holds none): held, or why another run keeps this one from going on
// (CleanRunLock::Busy::message()).
struct RunLock {
  std::optional<CleanRunLock> lock;
  std::string refused;
};

// The service of one domain as every door drives it: the one scan-and-clean
// path of the command-line tool, its picker and the tray. The members are
// the seams a door or a test may replace; the calls block their caller for
// as long as the work takes and may be made from any thread.
struct DomainService {
  // What the history has to say of a record (RunHistory), for the door to say.
  using Tell = std::function<void(const std::string& line)>;

  // The targets found now, unsorted; onProgress, when set, hears of each
  // finished part of the scan.
  std::function<std::vector<CleanTarget>(const ScanProgressCallback& onProgress)> scan;
  // The same scan with heldBack set to what it held back for being recent,
  // for a door that tells it; empty: the domain tells nothing of it.
  std::function<std::vector<CleanTarget>(const ScanProgressCallback& onProgress, HeldBack* heldBack)> scanHolding;
  // Removes the targets (or, in a dry run, only reports), in the order given;
  // control, when set, hears of the progress and may stop the run.
  std::function<ExecutionReport(const std::vector<CleanTarget>& targets, DryRun dryRun, Force force,
                                CleanControl* control)>
      clean;
  // Finishes what interrupted runs left in the removal journal
  // (Executor::finishInterrupted()); empty: the domain has no journal.
  std::function<ExecutionReport(DryRun dryRun, CleanControl* control)> finishInterrupted;
  // The lock file of clean runs (CleanRunLock); empty: runs take no lock.
  std::filesystem::path runLock;
  // Whether a target found by the scan has gone since (goneSinceScan()); the
  // tray then reports it as already gone instead of running it. Empty:
  // every target is taken as present.
  std::function<bool(const CleanTarget& target)> isGone;
  // Where real clean runs that did anything are recorded; null: nowhere.
  std::shared_ptr<const RunHistory> history;

  // A fresh scan, largest first (sortLargestFirst()): through scanHolding
  // when heldBack is asked for and it is set, through scan otherwise.
  // Without either the domain finds nothing.
  std::vector<CleanTarget> scanLargestFirst(const ScanProgressCallback& onProgress, HeldBack* heldBack = nullptr) const;

  // A clean run after finishing the journal (finished: the report of
  // finishInterrupted(), which comes first in the report and has records of
  // its own in the history): the targets but the target of unfinished
  // removals, which that finishing stands for. A run with no history goes
  // in one call, a dry run in one call when it has targets; a real run with
  // a history goes one target at
  // a time (cleanTargetByTarget(), control counting them as one run), so
  // that the history learns what each target freed, and is recorded with
  // the budget's goal and free space when given, unless it removed nothing at
  // all. What the history has to say goes to tell; unset: to the report's
  // notes.
  ExecutionReport cleanFinished(const ExecutionReport& finished, const std::vector<CleanTarget>& targets, DryRun dryRun,
                                Force force, CleanControl* control, const Tell& tell = {},
                                const BudgetRun* budget = nullptr) const;

  // The lock of clean runs (runLock) for a run of dryRun; none where
  // runLock is empty.
  RunLock lock(DryRun dryRun) const;

  // One whole clean run: the lock of clean runs taken (a run that finds it
  // held past CleanRunLock::patience removes nothing, and its report's
  // `refused` names the one that holds it), what interrupted runs left
  // finished, then cleanFinished(). A dry run takes no lock.
  ExecutionReport run(const std::vector<CleanTarget>& targets, DryRun dryRun, Force force, CleanControl* control,
                      const Tell& tell = {}) const;

  // Whether nothing at all, not even a dangling link, is left at any of the
  // target's paths: it was removed since the scan (by the command line, by
  // hand). A command target, one without paths and the target of unfinished
  // removals are never gone; a path that cannot be looked at is not gone.
  static bool goneSinceScan(const CleanTarget& target);

  // Over the given service, shared by every copy; a null service leaves the
  // domain empty (its scans find nothing, its clean runs report nothing).
  // Nothing is recorded until history is set.
  static DomainService of(std::shared_ptr<const CleanService> service);
  static DomainService of(std::shared_ptr<const PrepareService> service);
};

}  // namespace vorn
