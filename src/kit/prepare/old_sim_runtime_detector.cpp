#include "prepare/old_sim_runtime_detector.hpp"

#include "util/l10n.hpp"

namespace vorn {

OldSimRuntimeDetector::OldSimRuntimeDetector(Lister lister, int olderThanMonths, std::optional<TimePoint> now)
    : lister_(std::move(lister)), olderThanMonths_(olderThanMonths), now_(now) {}

std::string OldSimRuntimeDetector::deleteCommand(std::string_view identifier) {
  const bool plain = !identifier.empty() && identifier.find_first_not_of(
                                                "abcdefghijklmnopqrstuvwxyz"
                                                "ABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                                "0123456789.-_") == std::string_view::npos;
  std::string command = "xcrun simctl runtime delete ";
  if (plain) return command.append(identifier);
  command += '\'';
  for (const char c : identifier) {
    if (c == '\'') {
      command += "'\\''";
    } else {
      command += c;
    }
  }
  return command += '\'';
}

std::vector<CleanTarget> OldSimRuntimeDetector::scan() const {
  std::optional<TimePoint> cutoff;
  if (now_) {
    // Months count as 30 days; the cut-off is held within the representable range.
    using Rep = TimePoint::duration::rep;
    const auto monthTicks = std::chrono::duration_cast<TimePoint::duration>(std::chrono::days{30}).count();
    Rep offset = 0;
    Rep result = 0;
    if (__builtin_mul_overflow(static_cast<Rep>(olderThanMonths_), monthTicks, &offset) ||
        __builtin_sub_overflow(now_->time_since_epoch().count(), offset, &result)) {
      cutoff = olderThanMonths_ > 0 ? TimePoint::min() : TimePoint::max();
    } else {
      cutoff = TimePoint{TimePoint::duration{result}};
    }
  }
  std::vector<CleanTarget> targets;
  if (!lister_) return targets;
  for (const auto& runtime : lister_()) {
    if (!runtime.isDeletable) continue;
    if (cutoff && !(runtime.lastUsed && *runtime.lastUsed < *cutoff)) continue;
    targets.emplace_back("sim-runtime:" + runtime.identifier, L10n::t("cleaner.simRuntime.target", runtime.name),
                         Family::simulators, CleanKind::command(deleteCommand(runtime.identifier)), runtime.sizeBytes,
                         Reversibility::regenerable, RegenCost::redownload, Level::aggressive,
                         "Re-descargable desde Xcode.");
  }
  return targets;
}

}  // namespace vorn
