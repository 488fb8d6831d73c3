#pragma once

#include <filesystem>
#include <future>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "engine/executor.hpp"
#include "engine/safety_guard.hpp"
#include "engine/scanner.hpp"
#include "journal/removal_journal.hpp"
#include "model/clean_target.hpp"
#include "model/environment.hpp"
#include "registry/registry_platform.hpp"
#include "service/domain_service.hpp"

namespace vorn::cli {

enum class DomainKind { clean, prepare };

// The service of one domain as the commands drive it (the kit's
// DomainService over the live service, recorded in the history): a fresh
// scan, sorted for display, and a clean run of chosen targets. What the
// history has to say is said on standard error; a history that cannot be
// written never stops a scan or a clean.
class Domain {
 public:
  // only: the families this run is restricted to; absent keeps the
  // configuration's choice. The clean domain scans only those families; the
  // prepare domain, whose detectors do not go by family, drops the other
  // families' targets from its result. platform chooses the clean domain's
  // table of folders; the prepare domain has only one.
  Domain(DomainKind kind, const Environment& env, std::optional<std::set<Family>> only,
         RegistryPlatform platform = currentPlatform());

  // A fresh scan, largest first; targets of equal size keep the service's
  // order. Progress, when given, is reported as cleaners finish; heldBack,
  // when given, is set to what the scan held back for being recent.
  std::vector<CleanTarget> scan(const ScanProgressCallback& progress, HeldBack* heldBack = nullptr) const;
  // Makes the history's database beside the scan that follows when there is
  // none yet (the first scan after installing), so that recording the scan
  // need not wait for it; recordScan() waits for it to be made.
  void makeHistoryAhead();
  // Records the scan's targets in the history.
  void recordScan(const std::vector<CleanTarget>& targets) const;

  // Whether one of the user's exclusions is what would stop the target's
  // removal: the guard of a clean run refuses one of its paths, and would
  // admit it were the exclusions set aside.
  bool isExcluded(const CleanTarget& target) const;

  // Whether the scan walks the project folders (the clean domain with the
  // project artefacts' family switched on).
  bool looksInProjects() const { return looksInProjects_; }

  // Removes the targets (or, in a dry run, only reports what it would do);
  // control, when given, hears of the progress and may stop the run.
  ExecutionReport clean(const std::vector<CleanTarget>& targets, DryRun dryRun, Force force,
                        CleanControl* control = nullptr) const;

  // Finishes what interrupted runs left in the journal, through this
  // domain's guard (Executor::finishInterrupted()).
  ExecutionReport finishInterrupted(DryRun dryRun, CleanControl* control = nullptr) const;
  // The ids of the targets the journal holds items of, and the id of the
  // target of unfinished removals when it holds any.
  std::set<std::string> setAsideIds() const;

  // The lock of clean runs for a run of dryRun (DomainService::lock()).
  RunLock lock(DryRun dryRun) const { return service_.lock(dryRun); }

  // A clean run after finishing the journal (finished, the report of
  // finishInterrupted()), recorded in the history with the budget's goal
  // when given (DomainService::cleanFinished()).
  ExecutionReport cleanFinished(const ExecutionReport& finished, const std::vector<CleanTarget>& targets, DryRun dryRun,
                                Force force, CleanControl& control, const BudgetRun* budget = nullptr) const;

  // A clean run whose scan came earlier (the picker's): the lock taken (a run
  // refused removes nothing, and its report's `refused` says why), the
  // journal finished, then cleanFinished() (DomainService::run()).
  ExecutionReport cleanLocked(const std::vector<CleanTarget>& targets, DryRun dryRun, Force force,
                              CleanControl& control) const;

 private:
  void setGuard(const SafetyGuard& guard);

  DomainService service_;
  RemovalJournal journal_;
  std::optional<std::set<Family>> only_;
  std::optional<SafetyGuard> guard_;                   // absent when the user excluded nothing
  std::optional<SafetyGuard> guardWithoutExclusions_;  // the same guard with no exclusions
  bool looksInProjects_ = false;
  std::shared_future<void> historyMade_;  // valid while makeHistoryAhead()'s work may run
};

// Runs a clean command through /bin/sh, with the run's HOME and TMPDIR
// (Executor::commandVariables), and the command's standard output sent to
// standard error, so that a tool's chatter never mixes with this program's own
// output (the JSON documents above all). Returns the exit status, -1 when the
// shell cannot be started.
RunCommand cleanCommandRunner(const Environment& env);

}  // namespace vorn::cli
