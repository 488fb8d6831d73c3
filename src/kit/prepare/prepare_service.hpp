#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "engine/executor.hpp"
#include "engine/process_probe.hpp"
#include "engine/safety_guard.hpp"
#include "engine/scanner.hpp"
#include "model/clean_target.hpp"
#include "model/environment.hpp"
#include "prepare/app_metadata.hpp"
#include "prepare/sandbox_probe.hpp"
#include "prepare/sim_runtime.hpp"
#include "prepare/system_folders.hpp"

namespace vorn {

// The façade of the preparation domain: finds data of uninstalled
// applications (macOS applications, Flatpak applications, snaps), large
// unused applications and old simulator runtimes, and
// removes a selection of them through the executor. An immutable value; `now`
// is the reference moment of every scan of this service.
class PrepareService {
 public:
  using TimePoint = std::chrono::system_clock::time_point;
  using SimLister = std::function<std::vector<SimRuntime>()>;

  // An empty runCommand means the live shell of this environment
  // (Executor::shellIn), an
  // empty simLister the live runtime list (SimRuntimeLister::live), a null
  // metadata LiveAppMetadata and a null probe LiveProcessProbe. Without
  // appIndexDirs, installed applications are looked up in the standard folders.
  // The service keeps env.resolved().
  // system names the system's Flatpak and snap folders (the live ones by
  // default); a null sandbox probe means LiveSandboxProbe.
  PrepareService(Environment env, std::shared_ptr<const ProcessProbe> probe, RunCommand runCommand, int olderThanMonths,
                 TimePoint now, std::shared_ptr<const AppMetadata> metadata, SimLister simLister = {},
                 std::optional<std::vector<std::filesystem::path>> appIndexDirs = {}, SystemFolders system = {},
                 std::shared_ptr<const SandboxProbe> sandbox = {});

  // Runs the detectors concurrently (every one, whatever families the
  // environment enables) and returns their de-duplicated targets, screened as
  // a clean run would take them now (Executor::screened). Never throws.
  std::vector<CleanTarget> scan(ScanProgressCallback onProgress = {}) const;

  // Removes the targets, in order, through safetyGuard(), or only reports in a
  // dry run. Blocks for the whole run; never throws: every refusal is in the
  // report. The data of a Flatpak application or snap that runs by now is
  // skipped, first in the report's skipped list.
  // control, when given, hears of the run's progress and may stop it
  // (Executor::execute). Removals go through the journal of removalJournal().
  ExecutionReport clean(const std::vector<CleanTarget>& targets, DryRun dryRun, Force force,
                        CleanControl* control = nullptr) const;

  // Finishes what interrupted runs left in the journal, through this
  // service's guard (Executor::finishInterrupted()).
  ExecutionReport finishInterrupted(DryRun dryRun, CleanControl* control = nullptr) const;

  // The journal of items moved aside for removal, in the environment's state folder.
  RemovalJournal removalJournal() const;

  // Below these, and nowhere else, a clean run may delete: home,
  // "/Applications", and the folder holding the Flutter SDK's cache when
  // there is one.
  std::vector<std::filesystem::path> allowedRoots() const;

  // The guard of a clean run: the allowed roots, the clean domain's protected
  // paths and the user's exclusions.
  SafetyGuard safetyGuard() const;

  const Environment& env() const { return env_; }
  const std::shared_ptr<const ProcessProbe>& probe() const { return probe_; }
  const RunCommand& runCommand() const { return runCommand_; }
  int olderThanMonths() const { return olderThanMonths_; }
  TimePoint now() const { return now_; }
  const std::shared_ptr<const AppMetadata>& metadata() const { return metadata_; }
  const SimLister& simLister() const { return simLister_; }
  const std::optional<std::vector<std::filesystem::path>>& appIndexDirs() const { return appIndexDirs_; }
  const SystemFolders& system() const { return system_; }
  const std::shared_ptr<const SandboxProbe>& sandbox() const { return sandbox_; }

 private:
  // Why a leftover of a Linux application may not go now: it runs.
  std::optional<std::string> runningAppReason(const CleanTarget& target) const;

  Environment env_;
  std::shared_ptr<const ProcessProbe> probe_;
  RunCommand runCommand_;
  int olderThanMonths_;
  TimePoint now_;
  std::shared_ptr<const AppMetadata> metadata_;
  SimLister simLister_;
  std::optional<std::vector<std::filesystem::path>> appIndexDirs_;
  SystemFolders system_;
  std::shared_ptr<const SandboxProbe> sandbox_;
};

}  // namespace vorn
