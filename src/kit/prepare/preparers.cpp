#include "prepare/preparers.hpp"

#include "prepare/flatpak_leftover_detector.hpp"
#include "prepare/installed_apps.hpp"
#include "prepare/old_sim_runtime_detector.hpp"
#include "prepare/old_toolchain_detector.hpp"
#include "prepare/orphaned_leftover_detector.hpp"
#include "prepare/snap_leftover_detector.hpp"
#include "prepare/unused_app_detector.hpp"
#include "registry/xdg_dirs.hpp"

namespace vorn::PrepareRegistry {
namespace {

// Where the user's Flatpak installation is: ~/.local/share/flatpak, and
// $XDG_DATA_HOME/flatpak when that names another absolute folder.
std::vector<std::filesystem::path> userFlatpakInstallations(const Environment& env) {
  std::vector<std::filesystem::path> places{env.home / ".local/share/flatpak"};
  const auto dataHome = XdgDirs::fromEnvironment().dataHome;
  if (dataHome && std::filesystem::path(*dataHome).is_absolute()) {
    const auto moved = standardized(std::filesystem::path(*dataHome) / "flatpak");
    if (moved != standardized(places.front())) places.push_back(moved);
  }
  return places;
}

// An XDG base folder: the variable's value when it names an absolute folder,
// otherwise its default below home.
std::filesystem::path xdgFolder(const std::optional<std::string>& value, const std::filesystem::path& fallback) {
  if (value && std::filesystem::path(*value).is_absolute()) return standardized(*value);
  return fallback;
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
      std::make_shared<FlatpakLeftoverDetector>(env.home, userFlatpakInstallations(env), system, probe, sandbox),
      std::make_shared<SnapLeftoverDetector>(env.home, system, probe, sandbox),
      std::make_shared<OldToolchainDetector>(
          env.home, env.resolvedProjectRoots(), xdgFolder(xdg.dataHome, env.home / ".local/share") / "mise",
          xdgFolder(xdg.configHome, env.home / ".config") / "mise/config.toml", probe),
  };
}

}  // namespace vorn::PrepareRegistry
