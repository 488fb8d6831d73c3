#pragma once

#include <filesystem>
#include <memory>
#include <set>
#include <vector>

#include "engine/executor.hpp"
#include "engine/process_probe.hpp"
#include "engine/safety_guard.hpp"
#include "engine/scanner.hpp"
#include "model/clean_target.hpp"
#include "model/environment.hpp"
#include "model/family.hpp"
#include "registry/registry_platform.hpp"

namespace vorn {

// The clean domain's façade: the registry's cleaners run through the scanner,
// restricted to the enabled families, and clean runs carried out by a safety
// guard and an executor built from the environment. Immutable; keeps no
// results, so every call scans or builds afresh. May be copied and used from
// any thread.
class CleanService {
 public:
  // probe must be set. platform chooses the registry's table, so that a home
  // folder of the other system (a mounted disk, a backup) can be scanned.
  // The service keeps env.resolved().
  // An empty runCommand is the live shell of this environment
  // (Executor::shellIn).
  CleanService(Environment env, std::shared_ptr<const ProcessProbe> probe, RunCommand runCommand = {},
               RegistryPlatform platform = currentPlatform());

  // The families present on this machine: those of which at least one target
  // survives the scan of every cleaner, whatever families are enabled.
  std::set<Family> detectFamilies() const;

  // The targets of the enabled families (all families when none are set),
  // de-duplicated, screened as a clean run would take them now
  // (Executor::screened) and unsorted, and the removals an interrupted run
  // left unfinished (pendingRemovalsTarget(), as far as this service's guard
  // admits them). Disabled families are not scanned.
  // heldBack, when given, is set to what the scan held back for being recent.
  std::vector<CleanTarget> scan(ScanProgressCallback onProgress = {}, HeldBack* heldBack = nullptr) const;

  // Removes the given targets, in order, or only reports in a dry run. The
  // targets need not come from this service's scan: the guard refuses
  // anything outside the allowed roots.
  // control, when given, hears of the run's progress and may stop it
  // (Executor::execute). Removals go through the journal of removalJournal().
  ExecutionReport clean(const std::vector<CleanTarget>& targets, DryRun dryRun, Force force,
                        CleanControl* control = nullptr) const;

  // Finishes what interrupted runs left in the journal, through this
  // service's guard (Executor::finishInterrupted()); a clean run does it
  // before anything else, even before its scan.
  ExecutionReport finishInterrupted(DryRun dryRun, CleanControl* control = nullptr) const;

  // The journal of items moved aside for removal, in the environment's state folder.
  RemovalJournal removalJournal() const;

  // Below these, and nowhere else, a clean run may delete: home (unless it is
  // "/" or relative), the temporary folder (unless it is "/" or holds home),
  // the folder holding the Flutter SDK's cache when there is one, and the
  // project roots that are folders of the running user's own. All resolved.
  std::vector<std::filesystem::path> allowedRoots() const;

  // The guard of a clean run: the allowed roots, the registry's protected
  // paths and the user's exclusions.
  SafetyGuard safetyGuard() const;

  const Environment& env() const { return env_; }
  RegistryPlatform platform() const { return platform_; }

 private:
  Environment env_;
  std::shared_ptr<const ProcessProbe> probe_;
  RunCommand runCommand_;
  RegistryPlatform platform_;
};

}  // namespace vorn
