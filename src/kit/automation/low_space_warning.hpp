#pragma once

#include <cstdint>
#include <optional>

#include "platform/disk_space.hpp"

namespace vorn {

// When to warn that the disk is filling: once each time the free share falls
// below the threshold, not at every check while it stays there. The warning
// is armed again only once the free share has climbed a point above the
// threshold, so a disk hovering at the line does not warn again and again.
class LowSpaceWarning {
 public:
  // thresholdPercent: warn below this share of free space (1 to 99).
  explicit LowSpaceWarning(std::int64_t thresholdPercent);

  // One check. True exactly when this reading crosses below the threshold
  // (the first reading below it counts as a crossing). An unreadable disk
  // changes nothing.
  bool check(const std::optional<DiskSpace>& disk);

  std::int64_t thresholdPercent() const { return threshold_; }
  bool below() const { return below_; }

 private:
  std::int64_t threshold_;
  bool below_ = false;
};

}  // namespace vorn
