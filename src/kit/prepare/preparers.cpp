#include "prepare/preparers.hpp"

#include "prepare/installed_apps.hpp"
#include "prepare/old_sim_runtime_detector.hpp"
#include "prepare/orphaned_leftover_detector.hpp"
#include "prepare/unused_app_detector.hpp"

namespace vorn::PrepareRegistry {

CleanerList makePreparers(const Environment& env, int olderThanMonths, std::chrono::system_clock::time_point now,
                          std::shared_ptr<const AppMetadata> metadata,
                          std::function<std::vector<SimRuntime>()> simLister,
                          const std::optional<std::vector<std::filesystem::path>>& appIndexDirs,
                          std::shared_ptr<const ProcessProbe> probe) {
  auto installed = InstalledApps::scan(appIndexDirs ? *appIndexDirs : InstalledApps::standardAppDirs(env.home));
  StringSet installedIDs;
  for (const auto& app : installed) installedIDs.insert(app.bundleID);
  return {
      std::make_shared<OrphanedLeftoverDetector>(env.home, std::move(installedIDs), protectedBundleIDs(),
                                                 protectedNames()),
      std::make_shared<UnusedAppDetector>(userAppDirs(env), env.home, std::move(installed), olderThanMonths, now,
                                          std::move(metadata), std::move(probe), protectedBundleIDs(),
                                          protectedNames()),
      std::make_shared<OldSimRuntimeDetector>(std::move(simLister), olderThanMonths, now),
  };
}

}  // namespace vorn::PrepareRegistry
