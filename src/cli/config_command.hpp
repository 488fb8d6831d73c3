#pragma once

#include "commands.hpp"

namespace vorn::cli {

// `vorn config`: shows the configuration file, or changes one setting and
// writes the file as the tray application does.
void configOptions(CLI::App& command, Options& options);
int configCommand(const Options& options, const Terminal& terminal);

}  // namespace vorn::cli
