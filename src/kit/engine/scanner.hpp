#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "cleaners/cleaner.hpp"

namespace vorn {

// Progress of a running scan: cleaners finished of total, bytes found so far
// (as reported by the cleaners, before de-duplication), what the cleaner
// that just finished reported, so that a screen can show rows as they come,
// and what failed so far, each said as one line for the user ("could not
// look for X: reason").
struct ScanProgress {
  std::size_t finished = 0;
  std::size_t total = 0;
  std::int64_t bytesFound = 0;
  // The targets of the cleaner whose end this update tells, as it reported
  // them (not de-duplicated against the others); null before the first.
  std::shared_ptr<const std::vector<CleanTarget>> latest{};
  std::vector<std::string> problems{};
};
using ScanProgressCallback = std::function<void(const ScanProgress&)>;

// Runs a list of cleaners concurrently and removes double counting of nested
// and equal paths from what they report. Built for one scan and discarded.
class Scanner {
 public:
  explicit Scanner(CleanerList cleaners, ScanProgressCallback onProgress = {});

  // Runs every cleaner at the same time, each on a plain thread of its own
  // (the calling thread takes one), and returns after all have finished the
  // de-duplicated targets: each cleaner's list whole, lists in the order the
  // cleaners finished. A cleaner may block as long as it likes (tools, file
  // walks); none waits for another. Never throws: a cleaner that throws (or a
  // null entry) reports no target, and its failure is one of the progress's
  // problems; so is a failure of the scan as a whole, which then reports no
  // target at all. The callback, if any, is called once per finished cleaner,
  // from the finishing thread, one call at a time, and once more after a
  // failure of the whole scan; what it does (even throwing) never changes the
  // result. heldBack, when given, is set to what the cleaners held back
  // (HeldBack), added up.
  std::vector<CleanTarget> scan(HeldBack* heldBack = nullptr) const;

  // Removes double counting, judged against the lists as given. A path of a
  // path target is dropped when a path target with a different id names a
  // path that strictly contains it (by whole components), or names the same
  // path and has the smaller id (ids compared as byte strings); paths compare
  // standardised (see standardized()), links are not resolved. Command targets
  // pass untouched and cover nothing. A target that keeps all its paths is
  // kept as it is, one that keeps none is dropped, one that keeps some is
  // measured again and dropped when that comes to less than 1 byte. Order is
  // kept. Runs in time proportional to the paths times their depth.
  static std::vector<CleanTarget> dedup(const std::vector<CleanTarget>& targets);

  const CleanerList& cleaners() const { return cleaners_; }

 private:
  CleanerList cleaners_;
  ScanProgressCallback onProgress_;
};

}  // namespace vorn
