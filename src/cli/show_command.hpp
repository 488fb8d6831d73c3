#pragma once

#include "commands.hpp"

namespace vorn::cli {

// `vorn show ID...`: each target's paths with their sizes, why it was found
// and preselected, and what would stop its removal now.
int showCommand(const Options& options, const Terminal& terminal);

}  // namespace vorn::cli
