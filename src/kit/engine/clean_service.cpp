#include "engine/clean_service.hpp"

#include <stdexcept>

#include "registry/cleaner_registry.hpp"

namespace vorn {

CleanService::CleanService(Environment env, std::shared_ptr<const ProcessProbe> probe, RunCommand runCommand,
                           RegistryPlatform platform)
    : env_(std::move(env)), probe_(std::move(probe)), runCommand_(std::move(runCommand)), platform_(platform) {
  if (!probe_) throw std::invalid_argument("CleanService needs a process probe");
  if (!runCommand_) throw std::invalid_argument("CleanService needs a command runner");
}

std::set<Family> CleanService::detectFamilies() const {
  std::set<Family> families;
  for (const auto& t : Scanner(CleanerRegistry::makeCleaners(env_, platform_)).scan()) families.insert(t.family());
  return families;
}

std::vector<CleanTarget> CleanService::scan(ScanProgressCallback onProgress) const {
  CleanerList cleaners = CleanerRegistry::makeCleaners(env_, platform_);
  if (env_.enabledFamilies) {
    std::erase_if(cleaners, [&](const auto& c) { return !env_.enabledFamilies->contains(c->family()); });
  }
  return Scanner(std::move(cleaners), std::move(onProgress)).scan();
}

std::vector<std::filesystem::path> CleanService::allowedRoots() const {
  std::vector<std::filesystem::path> roots{env_.home, env_.tmpDir};
  if (env_.flutterBinCache) roots.push_back(standardized(*env_.flutterBinCache).parent_path());
  return roots;
}

SafetyGuard CleanService::safetyGuard() const {
  return SafetyGuard(env_.home, allowedRoots(), CleanerRegistry::protectedPaths(env_), env_.resolvedExtraExclusions());
}

ExecutionReport CleanService::clean(const std::vector<CleanTarget>& targets, DryRun dryRun, Force force) const {
  return Executor(safetyGuard(), dryRun, force, probe_, runCommand_).execute(targets);
}

}  // namespace vorn
