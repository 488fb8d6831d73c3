#pragma once

#include "commands.hpp"

namespace vorn::cli {

// `vorn clean`: removes the preselected targets, those --ids names, or what
// --until-free takes, after a confirmation; recorded in the history.
int cleanCommand(const Options& options, const Terminal& terminal);

}  // namespace vorn::cli
