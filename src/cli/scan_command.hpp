#pragma once

#include "commands.hpp"

namespace vorn::cli {

// `vorn scan`: what can be reclaimed, as a table by family (or one list) or
// as the scan-plan document, recorded in the history.
int scanCommand(const Options& options, const Terminal& terminal);

}  // namespace vorn::cli
