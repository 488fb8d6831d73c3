#include "prepare/prepare_service.hpp"

#include "prepare/flatpak_leftover_detector.hpp"
#include "prepare/preparers.hpp"
#include "prepare/snap_leftover_detector.hpp"
#include "registry/prepare_registry.hpp"
#include "util/l10n.hpp"

namespace vorn {

PrepareService::PrepareService(Environment env, std::shared_ptr<const ProcessProbe> probe, RunCommand runCommand,
                               int olderThanMonths, TimePoint now, std::shared_ptr<const AppMetadata> metadata,
                               SimLister simLister, std::optional<std::vector<std::filesystem::path>> appIndexDirs,
                               SystemFolders system, std::shared_ptr<const SandboxProbe> sandbox)
    : env_(env.resolved()),
      probe_(probe ? std::move(probe) : std::make_shared<LiveProcessProbe>()),
      runCommand_(runCommand ? std::move(runCommand) : Executor::shellIn(env_)),
      olderThanMonths_(olderThanMonths),
      now_(now),
      metadata_(metadata ? std::move(metadata) : std::make_shared<LiveAppMetadata>()),
      simLister_(simLister ? std::move(simLister) : SimLister(&SimRuntimeLister::live)),
      appIndexDirs_(std::move(appIndexDirs)),
      system_(std::move(system)),
      sandbox_(sandbox ? std::move(sandbox) : std::make_shared<LiveSandboxProbe>()) {}

std::vector<CleanTarget> PrepareService::scan(ScanProgressCallback onProgress) const {
  auto found = Scanner(PrepareRegistry::makePreparers(env_, olderThanMonths_, now_, metadata_, simLister_,
                                                      appIndexDirs_, probe_, system_, sandbox_),
                       std::move(onProgress))
                   .scan();
  // What a clean run would refuse is shown with its reason, never preselected.
  return Executor(safetyGuard(), DryRun::yes, Force::no, probe_, runCommand_).screened(std::move(found));
}

std::vector<std::filesystem::path> PrepareService::allowedRoots() const {
  std::vector<std::filesystem::path> roots;
  if (Environment::isUsableHome(env_.home)) roots.push_back(env_.home);
  roots.emplace_back("/Applications");
  if (env_.flutterBinCache) roots.push_back(standardized(*env_.flutterBinCache).parent_path());
  return roots;
}

SafetyGuard PrepareService::safetyGuard() const {
  return SafetyGuard(env_.home, allowedRoots(), PrepareRegistry::prepareProtectedPaths(env_),
                     env_.resolvedExtraExclusions());
}

std::optional<std::string> PrepareService::runningAppReason(const CleanTarget& target) const {
  if (target.family() != Family::appLeftovers || !target.kind().isPath() || target.kind().paths().empty()) {
    return std::nullopt;
  }
  const auto& id = target.id();
  const auto named = [&](std::string_view prefix) {
    return id.starts_with(prefix) ? std::optional(std::string_view(id).substr(prefix.size())) : std::nullopt;
  };
  bool running = false;
  if (const auto appID = named("flatpak:")) running = FlatpakLeftoverDetector::isRunning(*appID, *probe_, *sandbox_);
  if (const auto snap = named("snap:")) running = SnapLeftoverDetector::isRunning(*snap, env_.home, *probe_, *sandbox_);
  if (!running) return std::nullopt;
  return L10n::t("exec.skip.appRunning", target.kind().paths().front().string());
}

ExecutionReport PrepareService::clean(const std::vector<CleanTarget>& targets, DryRun dryRun, Force force,
                                      CleanControl* control) const {
  // An application started since the scan keeps its data, forced or not, as
  // a running application bundle does.
  std::vector<CleanTarget> admitted;
  std::vector<ExecutionReport::Skip> running;
  for (const auto& t : targets) {
    if (auto reason = runningAppReason(t)) {
      running.push_back({t.id(), std::move(*reason)});
    } else {
      admitted.push_back(t);
    }
  }
  auto report =
      Executor(safetyGuard(), dryRun, force, probe_, runCommand_, removalJournal()).execute(admitted, control);
  report.skipped.insert(report.skipped.begin(), running.begin(), running.end());
  return report;
}

ExecutionReport PrepareService::finishInterrupted(DryRun dryRun, CleanControl* control) const {
  return Executor(safetyGuard(), dryRun, Force::no, probe_, runCommand_, removalJournal()).finishInterrupted(control);
}

RemovalJournal PrepareService::removalJournal() const {
  return RemovalJournal(RemovalJournal::defaultFile(env_.stateFolder()));
}

}  // namespace vorn
