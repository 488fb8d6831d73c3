#include "engine/clean_control.hpp"

namespace vorn {

CleanProgress CleanControl::progress() const {
  const std::lock_guard guard(lock_);
  return {targetId_, targetName_, index_, count_, freed_.load()};
}

void CleanControl::beginTarget(std::size_t index, std::size_t count, std::string id, std::string name) {
  const std::lock_guard guard(lock_);
  index_ = index;
  count_ = count;
  targetId_ = std::move(id);
  targetName_ = std::move(name);
}

}  // namespace vorn
