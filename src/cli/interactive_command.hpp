#pragma once

#include "commands.hpp"

namespace vorn::cli {

// `vorn interactive`: the full-screen picker over the same scans, details
// and clean runs as `scan`, `show` and `clean`. Refuses (status 2) without a
// terminal on standard input and output, or on one ncurses cannot drive.
int interactiveCommand(const Options& options, const Terminal& terminal);

}  // namespace vorn::cli
