#include "platform/linked_files.hpp"

#include <algorithm>

#include "util/saturating.hpp"

namespace vorn {

void LinkedFiles::add(const std::vector<LinkedFile>& met) {
  if (met.empty()) return;
  const std::lock_guard guard(lock_);
  for (const auto& f : met) {
    auto& seen = files_[f.identity];
    ++seen.met;
    seen.links = std::max(seen.links, f.links);
    seen.bytes = std::max(seen.bytes, f.bytes);
  }
}

std::pair<std::int64_t, std::int64_t> LinkedFiles::bytesInsideAndShared() const {
  const std::lock_guard guard(lock_);
  std::int64_t inside = 0;
  std::int64_t shared = 0;
  for (const auto& [id, seen] : files_) {
    auto& sum = seen.met >= seen.links ? inside : shared;
    sum = saturatingAdd(sum, seen.bytes);
  }
  return {inside, shared};
}

}  // namespace vorn
