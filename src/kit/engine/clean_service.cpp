#include "engine/clean_service.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <stdexcept>

#include "engine/pending_removals.hpp"
#include "registry/cleaner_registry.hpp"

namespace vorn {

CleanService::CleanService(Environment env, std::shared_ptr<const ProcessProbe> probe, RunCommand runCommand,
                           RegistryPlatform platform)
    : env_(env.resolved()),
      probe_(std::move(probe)),
      runCommand_(runCommand ? std::move(runCommand) : Executor::shellIn(env_)),
      platform_(platform) {
  if (!probe_) throw std::invalid_argument("CleanService needs a process probe");
}

std::set<Family> CleanService::detectFamilies() const {
  std::set<Family> families;
  for (const auto& t : Scanner(CleanerRegistry::makeCleaners(env_, platform_)).scan()) families.insert(t.family());
  return families;
}

std::vector<CleanTarget> CleanService::scan(ScanProgressCallback onProgress, HeldBack* heldBack) const {
  CleanerList cleaners = CleanerRegistry::makeCleaners(env_, platform_);
  if (env_.enabledFamilies) {
    std::erase_if(cleaners, [&](const auto& c) { return !env_.enabledFamilies->contains(c->family()); });
  }
  // What a clean run would refuse is shown with its reason, never preselected.
  std::vector<CleanTarget> targets = Executor(safetyGuard(), DryRun::yes, Force::no, probe_, runCommand_)
                                         .screened(Scanner(std::move(cleaners), std::move(onProgress)).scan(heldBack));
  // Whatever families are enabled: this space is held by our own unfinished work.
  if (auto pending = pendingRemovalsTarget(removalJournal(), safetyGuard())) targets.push_back(std::move(*pending));
  return targets;
}

namespace {

bool contains(const std::filesystem::path& folder, const std::filesystem::path& path) {
  const auto rel = standardized(path).lexically_relative(standardized(folder));
  return !rel.empty() && *rel.begin() != "..";
}

// A folder of this user's own, which a clean run may take artefacts from.
bool ownedByUser(const std::filesystem::path& folder) {
  struct stat st {};
  return ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid();
}

}  // namespace

std::vector<std::filesystem::path> CleanService::allowedRoots() const {
  std::vector<std::filesystem::path> roots;
  if (Environment::isUsableHome(env_.home)) roots.push_back(env_.home);
  // A temporary folder that is the file-system root, or holds home (TMPDIR=/,
  // TMPDIR=/home), would admit far more than scratch files.
  if (env_.tmpDir.is_absolute() && env_.tmpDir != "/" && !contains(env_.tmpDir, env_.home)) {
    roots.push_back(env_.tmpDir);
  }
  if (env_.flutterBinCache) roots.push_back(standardized(*env_.flutterBinCache).parent_path());
  // Project folders outside home (another disk, /srv/work) hold per-project
  // artefacts too; only the user's own folders count.
  for (const auto& root : env_.resolvedProjectRoots()) {
    if (root.is_absolute() && ownedByUser(root)) roots.push_back(root);
  }
  return roots;
}

SafetyGuard CleanService::safetyGuard() const {
  return SafetyGuard(env_.home, allowedRoots(), CleanerRegistry::protectedPaths(env_), env_.resolvedExtraExclusions());
}

ExecutionReport CleanService::clean(const std::vector<CleanTarget>& targets, DryRun dryRun, Force force,
                                    CleanControl* control) const {
  return Executor(safetyGuard(), dryRun, force, probe_, runCommand_, removalJournal()).execute(targets, control);
}

ExecutionReport CleanService::finishInterrupted(DryRun dryRun, CleanControl* control) const {
  return Executor(safetyGuard(), dryRun, Force::no, probe_, runCommand_, removalJournal()).finishInterrupted(control);
}

RemovalJournal CleanService::removalJournal() const {
  return RemovalJournal(RemovalJournal::defaultFile(env_.stateFolder()));
}

}  // namespace vorn
