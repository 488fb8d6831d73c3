#pragma once

namespace vorn::cli {

// The whole program: parses the command line, runs the command and returns
// the exit status.
int run(int argc, char** argv);

}  // namespace vorn::cli
