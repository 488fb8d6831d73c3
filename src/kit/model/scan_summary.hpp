#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "model/clean_target.hpp"

namespace vorn {

// Totals over one list of targets. A family or level without targets is
// absent from its map; one whose targets all have size 0 is present with 0.
struct ScanSummary {
  std::int64_t totalBytes = 0;
  std::map<Family, std::int64_t> byFamily;
  std::map<Level, std::int64_t> byLevel;
  std::vector<CleanTarget> targets;
};

namespace Reporter {
ScanSummary summarize(const std::vector<CleanTarget>& targets);
}  // namespace Reporter

}  // namespace vorn
