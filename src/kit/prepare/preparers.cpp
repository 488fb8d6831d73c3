#include "prepare/preparers.hpp"

#include "prepare/flatpak_leftover_detector.hpp"
#include "prepare/installed_apps.hpp"
#include "prepare/old_sim_runtime_detector.hpp"
#include "prepare/old_toolchain_detector.hpp"
#include "prepare/orphaned_leftover_detector.hpp"
#include "prepare/snap_leftover_detector.hpp"
#include "prepare/unused_app_detector.hpp"

namespace vorn::PrepareRegistry {
namespace {

// Where the user's Flatpak installation is: ~/.local/share/flatpak, and
// the XDG data folder's flatpak when that is another folder.
std::vector<std::filesystem::path> userFlatpakInstallations(const Environment& env, const XdgDirs& xdg) {
  std::vector<std::filesystem::path> places{env.home / ".local/share/flatpak"};
  const auto moved = standardized(Environment::xdgFolder(XdgFolder::data, env.home, xdg) / "flatpak");
  if (moved != standardized(places.front())) places.push_back(moved);
  return places;
}

}  // namespace

CleanerList makePreparers(const Environment& env, int olderThanMonths, std::chrono::system_clock::time_point now,
                          std::shared_ptr<const AppMetadata> metadata,
                          std::function<std::vector<SimRuntime>()> simLister,
                          const std::optional<std::vector<std::filesystem::path>>& appIndexDirs,
                          std::shared_ptr<const ProcessProbe> probe, const SystemFolders& system,
                          std::shared_ptr<const SandboxProbe> sandbox) {
  if (!sandbox) sandbox = std::make_shared<LiveSandboxProbe>();
  const auto xdg = XdgDirs::fromEnvironment();
  // Unknown when no application folder exists: then no data is taken for
  // that of a removed application, and no application is proposed.
  auto installed = InstalledApps::scanKnown(appIndexDirs ? *appIndexDirs : InstalledApps::standardAppDirs(env.home));
  std::optional<StringSet> installedIDs;
  if (installed) {
    installedIDs.emplace();
    for (const auto& app : *installed) installedIDs->insert(app.bundleID);
  }
  return {
      std::make_shared<OrphanedLeftoverDetector>(env.home, std::move(installedIDs), protectedBundleIDs(),
                                                 protectedNames()),
      std::make_shared<UnusedAppDetector>(userAppDirs(env), env.home, std::move(installed), olderThanMonths, now,
                                          std::move(metadata), probe, protectedBundleIDs(), protectedNames()),
      std::make_shared<OldSimRuntimeDetector>(std::move(simLister), olderThanMonths, now),
      std::make_shared<FlatpakLeftoverDetector>(env.home, userFlatpakInstallations(env, xdg), system, probe, sandbox),
      std::make_shared<SnapLeftoverDetector>(env.home, system, probe, sandbox),
      std::make_shared<OldToolchainDetector>(
          env.home, env.resolvedProjectRoots(), Environment::xdgFolder(XdgFolder::data, env.home, xdg) / "mise",
          Environment::xdgFolder(XdgFolder::config, env.home, xdg) / "mise/config.toml", probe),
  };
}

}  // namespace vorn::PrepareRegistry
