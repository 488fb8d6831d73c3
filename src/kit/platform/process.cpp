#include "platform/process.hpp"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string_view>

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

int waitFor(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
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
                         const EnvironmentOverrides& overrides) {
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

  pid_t pid = -1;
  std::vector<std::string> variables;
  std::vector<char*> envp;
  if (!overrides.empty()) envp = environmentWith(overrides, variables);
  const int rc = ::posix_spawn(&pid, argv0.c_str(), actions.get(), nullptr, argv.data(),
                               overrides.empty() ? environ : envp.data());
  if (pipeFds[1] >= 0) ::close(pipeFds[1]);
  ProcessResult result;
  if (rc != 0) {
    if (pipeFds[0] >= 0) ::close(pipeFds[0]);
    return result;
  }
  result.started = true;
  if (pipeFds[0] >= 0) {
    char buffer[65536];
    while (true) {
      const ssize_t n = ::read(pipeFds[0], buffer, sizeof buffer);
      if (n > 0) {
        result.output.append(buffer, static_cast<size_t>(n));
        if (result.output.size() > kMaxOutputBytes) {
          // A program gone wrong, or one that prints without end: stopped
          // here, before it exhausts memory or keeps the caller waiting.
          result.output.resize(kMaxOutputBytes);
          ::kill(pid, SIGKILL);
          break;
        }
      } else if (n == 0 || errno != EINTR) {
        break;
      }
    }
    ::close(pipeFds[0]);
  }
  result.exitStatus = waitFor(pid);
  return result;
}

}  // namespace vorn
