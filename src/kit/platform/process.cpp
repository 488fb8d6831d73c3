#include "platform/process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string_view>
#include <thread>

extern char** environ;

namespace vorn {
namespace {

constexpr std::size_t kMaxOutputBytes = 64 * 1024 * 1024;

class SpawnActions {
 public:
  SpawnActions() { ::posix_spawn_file_actions_init(&actions_); }
  ~SpawnActions() { ::posix_spawn_file_actions_destroy(&actions_); }
  SpawnActions(const SpawnActions&) = delete;
  SpawnActions& operator=(const SpawnActions&) = delete;
  posix_spawn_file_actions_t* get() { return &actions_; }

 private:
  posix_spawn_file_actions_t actions_{};
};

using Clock = std::chrono::steady_clock;

// Waits for pid until deadline; its status once it ended, nothing while it
// still runs.
std::optional<int> waitUntil(pid_t pid, Clock::time_point deadline) {
  // Most programs are gone by the time their output ends: the first look
  // finds them; the pauses between later looks grow to a fiftieth of a second.
  auto pause = std::chrono::microseconds(200);
  for (;;) {
    int status = 0;
    const pid_t r = ::waitpid(pid, &status, WNOHANG);
    if (r == pid) {
      if (WIFEXITED(status)) return WEXITSTATUS(status);
      if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
      return -1;
    }
    if (r < 0 && errno != EINTR) return -1;  // not ours to wait for (any more)
    const auto now = Clock::now();
    if (now >= deadline) return std::nullopt;
    std::this_thread::sleep_for(std::min<Clock::duration>(pause, deadline - now));
    pause = std::min(pause * 2, std::chrono::microseconds(20000));
  }
}

// Ends a program that ran too long: SIGTERM to it (to its group, when it has
// its own), then SIGKILL if it is still there after the grace.
int end(pid_t pid, bool ownGroup) {
  const pid_t target = ownGroup ? -pid : pid;
  ::kill(target, SIGTERM);
  if (const auto status = waitUntil(pid, Clock::now() + kEndingGrace)) {
    if (ownGroup) ::kill(target, SIGKILL);  // what it started and left behind
    return *status;
  }
  ::kill(target, SIGKILL);
  return waitUntil(pid, Clock::time_point::max()).value_or(-1);
}

int millisecondsUntil(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return static_cast<int>(std::clamp<std::int64_t>(left, 0, 60'000));
}

// This process's environment with the overrides in place of the variables
// of the same names; the strings stay alive in `storage`.
std::vector<char*> environmentWith(const EnvironmentOverrides& overrides, std::vector<std::string>& storage) {
  std::vector<char*> envp;
  for (char** e = environ; e != nullptr && *e != nullptr; ++e) {
    const std::string_view entry(*e);
    const bool replaced = std::any_of(overrides.begin(), overrides.end(), [&](const auto& o) {
      return entry.size() > o.first.size() && entry.starts_with(o.first) && entry[o.first.size()] == '=';
    });
    if (!replaced) envp.push_back(*e);
  }
  storage.reserve(overrides.size());
  for (const auto& [name, value] : overrides) {
    storage.push_back(name + "=" + value);
    envp.push_back(storage.back().data());
  }
  envp.push_back(nullptr);
  return envp;
}

}  // namespace

ProcessResult runProcess(const std::filesystem::path& program, const std::vector<std::string>& args, StdStreams streams,
                         const EnvironmentOverrides& overrides, std::chrono::milliseconds timeLimit) {
  const Clock::time_point deadline = Clock::now() + timeLimit;
  std::vector<char*> argv;
  argv.reserve(args.size() + 2);
  std::string argv0 = program.string();
  argv.push_back(argv0.data());
  std::vector<std::string> copies(args);
  for (auto& a : copies) argv.push_back(a.data());
  argv.push_back(nullptr);

  int pipeFds[2] = {-1, -1};
  SpawnActions actions;
  if (streams == StdStreams::outputToError) {
    ::posix_spawn_file_actions_adddup2(actions.get(), STDERR_FILENO, STDOUT_FILENO);
  } else if (streams != StdStreams::inherit) {
    ::posix_spawn_file_actions_addopen(actions.get(), STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    ::posix_spawn_file_actions_addopen(actions.get(), STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    if (streams == StdStreams::captureOutput) {
      if (::pipe2(pipeFds, O_CLOEXEC) != 0) return {};
      ::posix_spawn_file_actions_adddup2(actions.get(), pipeFds[1], STDOUT_FILENO);
    } else {
      ::posix_spawn_file_actions_addopen(actions.get(), STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    }
  }

  // A program that does not share this process's streams gets a process
  // group of its own, so that ending it ends what it started too; one that
  // does stays in the terminal's group, where the user's signals reach it.
  const bool ownGroup = streams == StdStreams::captureOutput || streams == StdStreams::discard;
  posix_spawnattr_t attributes;
  ::posix_spawnattr_init(&attributes);
  if (ownGroup) {
    ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    ::posix_spawnattr_setpgroup(&attributes, 0);
  }
  pid_t pid = -1;
  std::vector<std::string> variables;
  std::vector<char*> envp;
  if (!overrides.empty()) envp = environmentWith(overrides, variables);
  const int rc = ::posix_spawn(&pid, argv0.c_str(), actions.get(), &attributes, argv.data(),
                               overrides.empty() ? environ : envp.data());
  ::posix_spawnattr_destroy(&attributes);
  if (pipeFds[1] >= 0) ::close(pipeFds[1]);
  ProcessResult result;
  if (rc != 0) {
    if (pipeFds[0] >= 0) ::close(pipeFds[0]);
    return result;
  }
  result.started = true;
  if (pipeFds[0] >= 0) {
    char buffer[65536];
    while (!result.timedOut) {
      pollfd readable{pipeFds[0], POLLIN, 0};
      const int ready = ::poll(&readable, 1, millisecondsUntil(deadline));
      if (ready < 0 && errno != EINTR) break;
      if (ready <= 0) {
        result.timedOut = Clock::now() >= deadline;
        continue;
      }
      const ssize_t n = ::read(pipeFds[0], buffer, sizeof buffer);
      if (n > 0) {
        result.output.append(buffer, static_cast<size_t>(n));
        if (result.output.size() > kMaxOutputBytes) {
          // A program gone wrong, or one that prints without end: stopped
          // here, before it exhausts memory or keeps the caller waiting.
          result.output.resize(kMaxOutputBytes);
          ::kill(ownGroup ? -pid : pid, SIGKILL);
          break;
        }
      } else if (n == 0 || errno != EINTR) {
        break;
      }
    }
    ::close(pipeFds[0]);
  }
  const auto status = result.timedOut ? std::nullopt : waitUntil(pid, deadline);
  if (status) {
    result.exitStatus = *status;
  } else {
    result.timedOut = true;
    result.exitStatus = end(pid, ownGroup);
  }
  return result;
}

}  // namespace vorn
