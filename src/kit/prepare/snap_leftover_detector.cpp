#include "prepare/snap_leftover_detector.hpp"

#include <sys/stat.h>

#include "platform/directory_sizer.hpp"
#include "platform/process_files.hpp"
#include "prepare/presence.hpp"
#include "registry/prepare_registry.hpp"
#include "util/l10n.hpp"

namespace vorn {

SnapLeftoverDetector::SnapLeftoverDetector(std::filesystem::path home, SystemFolders system,
                                           std::shared_ptr<const ProcessProbe> probe,
                                           std::shared_ptr<const SandboxProbe> sandbox)
    : home_(std::move(home)), system_(std::move(system)), probe_(std::move(probe)), sandbox_(std::move(sandbox)) {}

bool SnapLeftoverDetector::isRunning(std::string_view snapName, const std::filesystem::path& home,
                                     const ProcessProbe& probe, const SandboxProbe& sandbox) {
  const std::string name(snapName);
  return probe.isRunningUnder("/snap/" + name + "/") || probe.isRunningUnder("/snap/bin/" + name) ||
         probe.isRunningUnder((home / "snap" / name).string()) || sandbox.isRunningInSandbox(name);
}

std::vector<CleanTarget> SnapLeftoverDetector::scan() const {
  std::vector<CleanTarget> targets;
  if (!probe_ || !sandbox_) return targets;
  struct stat st {};
  if (::stat(system_.snap.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return targets;  // snapd is not here
  const auto data = visibleFolders(home_ / "snap");
  if (!data) return targets;
  std::optional<std::vector<std::filesystem::path>> pathsInUse;  // read once, when first needed
  for (const auto& snapName : *data) {
    if (presenceOf(system_.snap / snapName) != Presence::absent) continue;
    if (PrepareRegistry::isProtectedBundleID(snapName) || isRunning(snapName, home_, *probe_, *sandbox_)) continue;
    const std::filesystem::path folder = home_ / "snap" / snapName;
    if (!pathsInUse) pathsInUse = probe_->pathsInUse();
    if (ProcessFiles::anyInside(*pathsInUse, folder)) continue;
    const auto size = DirectorySizer::measure(folder);
    if (size.bytes < 1) continue;
    targets.emplace_back("snap:" + snapName, L10n::t("cleaner.snapLeftover.target", snapName), Family::appLeftovers,
                         CleanKind::path({folder}), size.bytes, Reversibility::userData, RegenCost::redownload,
                         Level::moderate, L10n::t("cleaner.removedApp.note"));
  }
  return targets;
}

}  // namespace vorn
