#include "model/scan_summary.hpp"

namespace vorn::Reporter {

ScanSummary summarize(const std::vector<CleanTarget>& targets) {
  ScanSummary summary;
  summary.targets = targets;
  for (const auto& t : targets) {
    summary.totalBytes += t.sizeBytes();
    summary.byFamily[t.family()] += t.sizeBytes();
    summary.byLevel[t.level()] += t.sizeBytes();
  }
  return summary;
}

}  // namespace vorn::Reporter
