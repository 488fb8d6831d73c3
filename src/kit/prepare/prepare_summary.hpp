#pragma once

#include <string>
#include <vector>

#include "model/clean_target.hpp"

namespace vorn::PrepareSummary {

// One sentence about removing these prepare-domain targets: the space it would
// free (all targets), the number of leftovers, applications, runtimes and old
// toolchain versions among them, how many commands have no known size, that
// removal is permanent, and how many applications would be uninstalled.
std::string line(const std::vector<CleanTarget>& targets);

}  // namespace vorn::PrepareSummary
