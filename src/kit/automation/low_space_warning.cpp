#include "automation/low_space_warning.hpp"

#include <algorithm>

namespace vorn {

LowSpaceWarning::LowSpaceWarning(std::int64_t thresholdPercent)
    : threshold_(std::clamp<std::int64_t>(thresholdPercent, 1, 99)) {}

bool LowSpaceWarning::check(const std::optional<DiskSpace>& disk) {
  if (!disk || disk->totalBytes < 1) return false;
  const double freePercent =
      100.0 * static_cast<double>(std::max<std::int64_t>(disk->freeBytes, 0)) / static_cast<double>(disk->totalBytes);
  if (below_) {
    if (freePercent >= static_cast<double>(threshold_) + 1.0) below_ = false;
    return false;
  }
  if (freePercent < static_cast<double>(threshold_)) {
    below_ = true;
    return true;
  }
  return false;
}

}  // namespace vorn
