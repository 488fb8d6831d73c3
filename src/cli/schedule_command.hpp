#pragma once

#include "commands.hpp"

namespace vorn::cli {

int scheduleCommand(const Options& options, const Terminal& terminal);

}  // namespace vorn::cli
