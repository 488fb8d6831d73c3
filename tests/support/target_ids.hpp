#pragma once

#include <string>
#include <vector>

#include "model/clean_target.hpp"

namespace vorn::test {

// The ids of targets, in their order.
inline std::vector<std::string> idsOf(const std::vector<CleanTarget>& targets) {
  std::vector<std::string> ids;
  for (const auto& t : targets) ids.push_back(t.id());
  return ids;
}

}  // namespace vorn::test
