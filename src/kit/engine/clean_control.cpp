#include "engine/clean_control.hpp"

#include <algorithm>

namespace vorn {

CleanProgress CleanControl::progress() const {
  const std::lock_guard guard(lock_);
  return {targetId_, targetName_, index_, count_, freed_.load()};
}

void CleanControl::expect(std::size_t count) {
  const std::lock_guard guard(lock_);
  count_ = std::max(count_, index_ + count);
}

void CleanControl::beginRun(std::size_t count) { expect(count); }

void CleanControl::beginTarget(std::string id, std::string name) {
  const std::lock_guard guard(lock_);
  ++index_;
  count_ = std::max(count_, index_);
  targetId_ = std::move(id);
  targetName_ = std::move(name);
}

}  // namespace vorn
