#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "cleaners/cleaner.hpp"

namespace vorn {

// Progress of a running scan: cleaners finished of total, bytes found so far.
struct ScanProgress {
  std::size_t finished = 0;
  std::size_t total = 0;
  std::int64_t bytesFound = 0;
};
using ScanProgressCallback = std::function<void(const ScanProgress&)>;

// Runs a list of cleaners concurrently and removes double counting of nested
// and equal paths from what they report.
class Scanner {
 public:
  explicit Scanner(CleanerList cleaners, ScanProgressCallback onProgress = {});

  // Runs every cleaner and returns the de-duplicated targets. The callback, if
  // any, is called once per finished cleaner (from the finishing thread, one
  // call at a time); it never changes the result.
  std::vector<CleanTarget> scan() const;

  // Drops every path that lies strictly inside a path of another target, or
  // equals a path of a target whose id sorts first; targets that lose paths
  // are measured again, and dropped when nothing (or 0 bytes) is left.
  static std::vector<CleanTarget> dedup(const std::vector<CleanTarget>& targets);

  const CleanerList& cleaners() const { return cleaners_; }

 private:
  CleanerList cleaners_;
  ScanProgressCallback onProgress_;
};

}  // namespace vorn
