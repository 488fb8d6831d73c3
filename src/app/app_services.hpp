#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <vector>

#include "engine/clean_service.hpp"
#include "engine/executor.hpp"
#include "engine/scanner.hpp"
#include "history/history_store.hpp"
#include "model/clean_target.hpp"
#include "model/environment.hpp"
#include "model/family.hpp"
#include "prepare/prepare_service.hpp"

namespace vorn {

// What the application model asks of the service of one domain. The calls
// block their caller for as long as the work takes; the model makes them off
// the main thread, and they may be made from any thread.
struct DomainService {
  // The targets found now, unsorted; the callback, when set, hears of each
  // finished part of the scan.
  std::function<std::vector<CleanTarget>(const ScanProgressCallback& onProgress)> scan;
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
  // model then reports it as already gone instead of running it. Empty:
  // every target is taken as present.
  std::function<bool(const CleanTarget& target)> isGone;
  // Hears of every real clean run that did anything, once it ended, and
  // returns what it has to say of it (notes of the run's report: a record
  // that could not be written); empty: no one.
  std::function<std::vector<std::string>(const PerTargetOutcome& outcome)> ranRun;

  // One clean run as the tray makes it: the lock of clean runs taken (a run
  // that finds it held past CleanRunLock::patience removes nothing, and its
  // report's `refused` names the one that holds it), what interrupted runs
  // left finished, then the targets (but the target of unfinished removals,
  // which that finishing stands for) cleaned: one at a time
  // (cleanTargetByTarget()) when ranRun is set and the run is handed to it,
  // in one call otherwise. A dry run takes no lock and only reports.
  ExecutionReport run(const std::vector<CleanTarget>& targets, DryRun dryRun, Force force, CleanControl* control) const;

  // Whether nothing at all, not even a dangling link, is left at any of the
  // target's paths: it was removed since the scan (by the command line, by
  // hand). A command target, one without paths and the target of unfinished
  // removals are never gone; a path that cannot be looked at is not gone.
  static bool goneSinceScan(const CleanTarget& target);
};

// The services the model owns: one per domain and the clean domain's family
// detection. Copies share the services behind them, which are immutable, so a
// running scan or clean run keeps its own copy while the model replaces them.
struct AppServices {
  static constexpr int unusedAfterMonths = 6;

  DomainService clean;
  DomainService prepare;
  // The families present on this machine, whatever the user enabled.
  std::function<std::set<Family>()> detectFamilies;

  // Over the given services, shared by every copy. A null service leaves its
  // domain empty: its scans find nothing, its clean runs report nothing, and
  // without a clean service no family is detected.
  static AppServices of(std::shared_ptr<const CleanService> clean, std::shared_ptr<const PrepareService> prepare);

  // The running application's services for env: the clean service and the
  // prepare service, each with a live process probe and the shell runner; the
  // prepare service counts applications unused for unusedAfterMonths as of
  // now, reads their metadata live, lists simulator runtimes live and looks
  // for applications in the standard folders. Scans and clean runs are
  // recorded in the history (HistoryStore::defaultPath(), waiting briefly for another writer).
  static AppServices live(const Environment& env);
};

// Builds the services for an environment: at start-up and whenever the
// configuration is reloaded.
using ServiceFactory = std::function<AppServices(const Environment& env)>;

}  // namespace vorn
