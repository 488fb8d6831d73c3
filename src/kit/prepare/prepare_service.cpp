#include "prepare/prepare_service.hpp"

#include "prepare/preparers.hpp"
#include "registry/prepare_registry.hpp"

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
  return Scanner(PrepareRegistry::makePreparers(env_, olderThanMonths_, now_, metadata_, simLister_, appIndexDirs_,
                                                probe_, system_, sandbox_),
                 std::move(onProgress))
      .scan();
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

ExecutionReport PrepareService::clean(const std::vector<CleanTarget>& targets, DryRun dryRun, Force force,
                                      CleanControl* control) const {
  return Executor(safetyGuard(), dryRun, force, probe_, runCommand_, removalJournal()).execute(targets, control);
}

RemovalJournal PrepareService::removalJournal() const {
  return RemovalJournal(RemovalJournal::defaultFile(env_.home, env_.stateHome));
}

}  // namespace vorn
