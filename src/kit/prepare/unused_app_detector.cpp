#include "prepare/unused_app_detector.hpp"

#include <cmath>
#include <limits>
#include <system_error>

#include "platform/directory_sizer.hpp"
#include "platform/property_list.hpp"
#include "prepare/app_data.hpp"
#include "util/l10n.hpp"
#include "util/saturating.hpp"
#include "util/text.hpp"

namespace vorn {
namespace {}  // namespace

UnusedAppDetector::UnusedAppDetector(std::vector<std::filesystem::path> appDirs, std::filesystem::path home,
                                     std::optional<std::vector<AppInfo>> installed, int olderThanMonths, TimePoint now,
                                     std::shared_ptr<const AppMetadata> metadata,
                                     std::shared_ptr<const ProcessProbe> probe, StringSet protectedBundleIDs,
                                     StringSet protectedNames)
    : appDirs_(std::move(appDirs)),
      home_(std::move(home)),
      installed_(std::move(installed)),
      olderThanMonths_(olderThanMonths),
      now_(now),
      metadata_(std::move(metadata)),
      probe_(std::move(probe)),
      protectedBundleIDs_(std::move(protectedBundleIDs)),
      protectedNames_(std::move(protectedNames)) {}

UnusedAppDetector::TimePoint UnusedAppDetector::cutoff() const {
  using Duration = TimePoint::duration;
  // Months count as 30 days; the offset is computed in double precision and
  // the result held within what a time point can represent.
  const double offsetTicks = olderThanMonths_ * -30.0 * 86400.0 * static_cast<double>(Duration::period::den) /
                             static_cast<double>(Duration::period::num);
  constexpr auto kMax = std::numeric_limits<Duration::rep>::max();
  constexpr auto kMin = std::numeric_limits<Duration::rep>::min();
  if (offsetTicks >= static_cast<double>(kMax)) return TimePoint::max();
  if (offsetTicks <= static_cast<double>(kMin)) return TimePoint::min();
  Duration::rep result = 0;
  if (__builtin_add_overflow(now_.time_since_epoch().count(), static_cast<Duration::rep>(offsetTicks), &result)) {
    return offsetTicks < 0 ? TimePoint::min() : TimePoint::max();
  }
  return TimePoint{Duration{result}};
}

std::vector<CleanTarget> UnusedAppDetector::scan() const {
  const TimePoint limit = cutoff();
  std::vector<CleanTarget> targets;
  if (!installed_) return targets;
  for (const auto& dir : appDirs_) {
    std::error_code ec;
    for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
      const std::filesystem::path bundle = it->path();
      if (bundle.filename().string().starts_with('.') || bundle.extension() != ".app") continue;
      const std::string appName = bundle.stem().string();
      if (protectedNames_.contains(lowercaseUnicode(appName))) continue;
      // Without a probe nothing can be known not to run, so nothing is proposed.
      if (!probe_ || probe_->isRunning(appName)) continue;
      const auto plist = readPropertyListStrings(bundle / "Contents" / "Info.plist");
      const auto value = [&](std::string_view key) -> std::optional<std::string> {
        if (!plist) return std::nullopt;
        const auto found = plist->find(key);
        return found == plist->end() ? std::nullopt : std::optional(found->second);
      };
      const auto executable = value("CFBundleExecutable");
      if (executable && *executable != appName && probe_->isRunning(*executable)) continue;
      if (probe_->isRunningUnder((bundle / "Contents" / "MacOS").string())) continue;
      auto bundleID = value("CFBundleIdentifier");
      if (bundleID && bundleID->empty()) bundleID.reset();  // an empty identifier names nothing
      if (bundleID && protectedBundleIDs_.contains(*bundleID)) continue;
      const auto used = metadata_ ? metadata_->lastUsed(bundle) : std::nullopt;
      if (!used || !(*used < limit)) continue;

      std::vector<std::filesystem::path> paths{bundle};
      if (bundleID) {
        for (auto& p : AppData::leftoverPaths(*bundleID, home_)) paths.push_back(std::move(p));
      }
      std::int64_t size = 0;
      for (const auto& p : paths) size = saturatingAdd(size, DirectorySizer::measure(p).bytes);
      if (size <= 0) continue;
      targets.emplace_back(bundleID ? "app:" + *bundleID : "app-path:" + bundle.string(),
                           L10n::t("cleaner.unusedApp.target", appName), Family::unusedApps,
                           CleanKind::path(std::move(paths)), size, Reversibility::regenerable, RegenCost::redownload,
                           Level::aggressive, "Reinstalable. Borrado permanente de la app y sus datos.");
    }
  }
  return targets;
}

}  // namespace vorn
