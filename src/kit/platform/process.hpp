#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vorn {

// The one way the library starts a program: posix_spawn with an argument list
// (no shell, nothing re-parsed), waiting for it to end, for no longer than a
// time limit.
struct ProcessResult {
  bool started = false;  // false: the program could not be started at all
  int exitStatus = -1;   // the exit status; 128 + N when killed by signal N
  // Standard output, when captured: at most 64 MiB; a program that prints
  // more is killed (exit status 128 + SIGKILL) and its output cut there.
  std::string output;
  // It ran past its time limit and was ended (exitStatus then says how:
  // 128 + SIGTERM, or 128 + SIGKILL when it did not heed SIGTERM).
  bool timedOut = false;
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

// How long a program may run. A question asked of a program (systemctl, ps,
// a tool's version) is answered in moments, so one that takes this long hangs
// (a user bus that does not answer, a network mount); a tool's own clean run
// may rightly take long.
inline constexpr std::chrono::milliseconds kQuestionTimeLimit{std::chrono::seconds(30)};
inline constexpr std::chrono::milliseconds kToolRunTimeLimit{std::chrono::hours(2)};
// How long a program that was asked to end (SIGTERM) has before it is killed.
inline constexpr std::chrono::milliseconds kEndingGrace{std::chrono::seconds(2)};

// Runs program with args (argv[0] is the program's path) and waits for it.
// The program inherits this process's environment, with `overrides` set.
// Past timeLimit it is sent SIGTERM and, kEndingGrace later, SIGKILL; a
// program whose streams are not this process's runs in a process group of its
// own, and the whole group is ended, so what it started goes with it.
ProcessResult runProcess(const std::filesystem::path& program, const std::vector<std::string>& args,
                         StdStreams streams = StdStreams::captureOutput, const EnvironmentOverrides& overrides = {},
                         std::chrono::milliseconds timeLimit = kQuestionTimeLimit);

}  // namespace vorn
