#pragma once

#include "commands.hpp"

namespace vorn::cli {

// `vorn detect`: the families of reclaimable data found on this machine.
int detectCommand(const Options& options, const Terminal& terminal);

}  // namespace vorn::cli
