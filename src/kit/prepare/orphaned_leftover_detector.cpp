#include "prepare/orphaned_leftover_detector.hpp"

#include <limits>
#include <system_error>

#include "platform/directory_sizer.hpp"
#include "prepare/app_data.hpp"
#include "util/l10n.hpp"
#include "util/saturating.hpp"

namespace vorn {
namespace {

// The names of the visible entries directly inside dir; none when it cannot be listed.
std::vector<std::filesystem::path> visibleEntries(const std::filesystem::path& dir) {
  std::vector<std::filesystem::path> names;
  std::error_code ec;
  for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    auto name = it->path().filename();
    if (!name.string().starts_with('.')) names.push_back(std::move(name));
  }
  return names;
}

}  // namespace

OrphanedLeftoverDetector::OrphanedLeftoverDetector(std::filesystem::path home,
                                                   std::optional<StringSet> installedBundleIDs,
                                                   StringSet protectedBundleIDs, StringSet protectedNames)
    : home_(std::move(home)),
      installedBundleIDs_(std::move(installedBundleIDs)),
      protectedBundleIDs_(std::move(protectedBundleIDs)),
      protectedNames_(std::move(protectedNames)) {}

bool OrphanedLeftoverDetector::isProtected(std::string_view bundleID) const {
  return PrepareRegistry::isProtectedBundleID(bundleID, protectedBundleIDs_, protectedNames_);
}

StringSet OrphanedLeftoverDetector::collectCandidateBundleIDs() const {
  StringSet candidates;
  const std::filesystem::path library = home_ / "Library";
  for (const char* folder : {"Application Support", "Caches", "Containers", "HTTPStorages", "Logs"}) {
    for (const auto& name : visibleEntries(library / folder)) candidates.insert(name.string());
  }
  for (const auto& [folder, extension] :
       {std::pair{"Preferences", ".plist"}, std::pair{"Saved Application State", ".savedState"}}) {
    for (const auto& name : visibleEntries(library / folder)) {
      if (name.extension() == extension) candidates.insert(name.stem().string());
    }
  }
  return candidates;
}

std::vector<CleanTarget> OrphanedLeftoverDetector::scan() const {
  std::vector<CleanTarget> targets;
  if (!installedBundleIDs_) return targets;
  for (const auto& bundleID : collectCandidateBundleIDs()) {  // a sorted set: ascending order
    if (isProtected(bundleID) || !AppData::isOrphanBundleID(bundleID, *installedBundleIDs_)) continue;
    auto paths = AppData::leftoverPaths(bundleID, home_);
    if (paths.empty()) continue;
    std::int64_t size = 0;
    for (const auto& p : paths) size = saturatingAdd(size, DirectorySizer::measure(p).bytes);
    if (size < 1) continue;
    targets.emplace_back("leftover:" + bundleID, L10n::t("cleaner.leftover.target", bundleID), Family::appLeftovers,
                         CleanKind::path(std::move(paths)), size, Reversibility::regenerable, RegenCost::redownload,
                         Level::moderate, "App no instalada; datos sobrantes.");
  }
  return targets;
}

}  // namespace vorn
