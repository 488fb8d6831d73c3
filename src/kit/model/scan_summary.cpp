#include "model/scan_summary.hpp"
#include "util/saturating.hpp"

namespace vorn::Reporter {

ScanSummary summarize(const std::vector<CleanTarget>& targets) {
  ScanSummary summary;
  summary.targets = targets;
  for (const auto& t : targets) {
    summary.totalBytes = saturatingAdd(summary.totalBytes, t.sizeBytes());
    auto& family = summary.byFamily[t.family()];
    family = saturatingAdd(family, t.sizeBytes());
    auto& level = summary.byLevel[t.level()];
    level = saturatingAdd(level, t.sizeBytes());
  }
  return summary;
}

}  // namespace vorn::Reporter
