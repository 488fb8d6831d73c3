#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vorn {

// The one way the library starts a program: posix_spawn with an argument list
// (no shell, nothing re-parsed), waiting for it to end.
struct ProcessResult {
  bool started = false;  // false: the program could not be started at all
  int exitStatus = -1;   // the exit status; 128 + N when killed by signal N
  // Standard output, when captured: at most 64 MiB; a program that prints
  // more is killed (exit status 128 + SIGKILL) and its output cut there.
  std::string output;
};

enum class StdStreams {
  captureOutput,  // stdout into ProcessResult::output, stderr discarded, stdin from /dev/null
  discard,        // stdout and stderr discarded, stdin from /dev/null
  inherit,        // the child shares this process's three streams
  outputToError,  // like inherit, but the child's stdout goes to this process's stderr
};

// Environment variables (name, value) a program gets in place of this
// process's own values of those names.
using EnvironmentOverrides = std::vector<std::pair<std::string, std::string>>;

// Runs program with args (argv[0] is the program's path) and waits for it.
// The program inherits this process's environment, with `overrides` set.
ProcessResult runProcess(const std::filesystem::path& program, const std::vector<std::string>& args,
                         StdStreams streams = StdStreams::captureOutput, const EnvironmentOverrides& overrides = {});

}  // namespace vorn
