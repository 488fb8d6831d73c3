#pragma once

#include "commands.hpp"

namespace vorn::cli {

void scheduleOptions(CLI::App& command, Options& options);
int scheduleCommand(const Options& options, const Terminal& terminal);

}  // namespace vorn::cli
