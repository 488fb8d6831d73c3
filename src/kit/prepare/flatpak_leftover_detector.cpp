#include "prepare/flatpak_leftover_detector.hpp"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <system_error>

#include "platform/directory_sizer.hpp"
#include "platform/process_files.hpp"
#include "prepare/key_file.hpp"
#include "prepare/presence.hpp"
#include "registry/prepare_registry.hpp"
#include "util/l10n.hpp"

namespace vorn {
namespace {

std::optional<std::string> readText(const std::filesystem::path& path) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) return std::nullopt;
  return text.str();
}

}  // namespace

FlatpakLeftoverDetector::FlatpakLeftoverDetector(std::filesystem::path home,
                                                 std::vector<std::filesystem::path> userInstallations,
                                                 SystemFolders system, std::shared_ptr<const ProcessProbe> probe,
                                                 std::shared_ptr<const SandboxProbe> sandbox)
    : home_(std::move(home)),
      userInstallations_(std::move(userInstallations)),
      system_(std::move(system)),
      probe_(std::move(probe)),
      sandbox_(std::move(sandbox)) {}

std::optional<std::vector<std::filesystem::path>> FlatpakLeftoverDetector::installations() const {
  std::vector<std::filesystem::path> found = userInstallations_;
  found.push_back(system_.flatpakSystem);
  switch (presenceOf(system_.flatpakInstallations)) {
    case Presence::absent:
      return found;
    case Presence::unknown:
      return std::nullopt;
    case Presence::present:
      break;
  }
  std::vector<std::filesystem::path> files;
  std::error_code ec;
  std::filesystem::directory_iterator it(system_.flatpakInstallations, ec);
  if (ec) return std::nullopt;
  for (const std::filesystem::directory_iterator end; it != end; it.increment(ec)) {
    if (it->path().extension() == ".conf") files.push_back(it->path());
  }
  if (ec) return std::nullopt;
  std::sort(files.begin(), files.end());
  for (const auto& file : files) {
    const auto text = readText(file);
    if (!text) return std::nullopt;
    const auto keys = KeyFile::parse(*text);
    if (!keys) return std::nullopt;
    for (const auto& group : keys->groups()) {
      if (!group.starts_with("Installation ")) continue;
      const auto path = keys->value(group, "Path");
      if (!path || !std::filesystem::path(*path).is_absolute()) return std::nullopt;
      found.emplace_back(*path);
    }
  }
  return found;
}

bool FlatpakLeftoverDetector::isRunning(std::string_view appID, const ProcessProbe& probe,
                                        const SandboxProbe& sandbox) {
  const std::string id(appID);
  return probe.isRunning(id) || probe.isRunningUnder(" " + id) || probe.isRunningUnder("/" + id) ||
         sandbox.isRunningInSandbox(id);
}

std::vector<CleanTarget> FlatpakLeftoverDetector::scan() const {
  std::vector<CleanTarget> targets;
  if (!probe_ || !sandbox_) return targets;
  const auto data = visibleFolders(home_ / ".var" / "app");
  if (!data || data->empty()) return targets;
  const auto places = installations();
  if (!places) return targets;
  std::vector<std::filesystem::path> existing;
  for (const auto& place : *places) {
    switch (presenceOf(place)) {
      case Presence::absent:
        break;
      case Presence::present:
        existing.push_back(place);
        break;
      case Presence::unknown:
        return targets;  // an installation that cannot be looked at could hold any id
    }
  }
  if (existing.empty()) return targets;  // no sign that Flatpak was ever used here

  std::optional<std::vector<std::filesystem::path>> pathsInUse;  // read once, when first needed
  for (const auto& appID : *data) {
    // Installed, or not known to be absent, in some installation.
    const bool installed = std::ranges::any_of(
        existing, [&](const auto& place) { return presenceOf(place / "app" / appID) != Presence::absent; });
    if (installed || PrepareRegistry::isProtectedBundleID(appID)) continue;
    const std::filesystem::path folder = home_ / ".var" / "app" / appID;
    if (isRunning(appID, *probe_, *sandbox_)) continue;
    if (!pathsInUse) pathsInUse = probe_->pathsInUse();
    if (ProcessFiles::anyInside(*pathsInUse, folder)) continue;
    const auto size = DirectorySizer::measure(folder);
    if (size.bytes < 1) continue;
    targets.emplace_back("flatpak:" + appID, L10n::t("cleaner.flatpakLeftover.target", appID), Family::appLeftovers,
                         CleanKind::path({folder}), size.bytes, Reversibility::userData, RegenCost::redownload,
                         Level::moderate, L10n::t("cleaner.removedApp.note"));
  }
  return targets;
}

}  // namespace vorn
