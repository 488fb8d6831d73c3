#include "cli/cli_runner.hpp"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <regex>
#include <stdexcept>

namespace vorn::test {
namespace fs = std::filesystem;
namespace {

// Generous: the tool scans a tiny tree, but sanitizer builds on a busy
// two-core machine are slow. Only a hung run ever waits this long.
constexpr int kGraceMilliseconds = 120'000;

int decodeStatus(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

int waitFor(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return decodeStatus(status);
}

std::string readAll(std::FILE* file) {
  std::rewind(file);
  std::string text;
  char buffer[8192];
  while (const std::size_t n = std::fread(buffer, 1, sizeof buffer, file)) text.append(buffer, n);
  return text;
}

// argv and envp as the exec functions take them; the strings must outlive them.
std::vector<char*> pointers(std::vector<std::string>& strings) {
  std::vector<char*> list;
  for (auto& s : strings) list.push_back(s.data());
  list.push_back(nullptr);
  return list;
}

}  // namespace

CliRunner::CliRunner(fs::path home, fs::path tmpDir, std::string path) {
  variables_.push_back("HOME=" + home.string());
  variables_.push_back("TMPDIR=" + tmpDir.string());
  variables_.push_back("PATH=" + path);
  for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS", "TSAN_OPTIONS"}) {
    if (const char* value = std::getenv(name)) variables_.push_back(std::string(name) + "=" + value);
  }
}

void CliRunner::setVariable(std::string_view name, std::string_view value) {
  const std::string prefix = std::string(name) + "=";
  std::erase_if(variables_, [&](const std::string& v) { return v.starts_with(prefix); });
  variables_.push_back(prefix + std::string(value));
}

std::vector<std::string> CliRunner::environment() const { return variables_; }

CliRun CliRunner::run(const std::vector<std::string>& args) const { return runWithOutputTo(args, {}); }

CliRun CliRunner::runWithOutputTo(const std::vector<std::string>& args, const fs::path& outputFile) const {
  std::vector<std::string> argv{VORN_CLI_PATH};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<std::string> envp = environment();
  auto argvPtrs = pointers(argv);
  auto envpPtrs = pointers(envp);

  std::FILE* out = std::tmpfile();
  std::FILE* err = std::tmpfile();
  if (out == nullptr || err == nullptr) throw std::runtime_error("tmpfile failed");
  posix_spawn_file_actions_t actions;
  ::posix_spawn_file_actions_init(&actions);
  ::posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  if (outputFile.empty()) {
    ::posix_spawn_file_actions_adddup2(&actions, ::fileno(out), STDOUT_FILENO);
  } else {
    ::posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outputFile.c_str(), O_WRONLY, 0);
  }
  ::posix_spawn_file_actions_adddup2(&actions, ::fileno(err), STDERR_FILENO);
  pid_t pid = -1;
  const int rc = ::posix_spawn(&pid, argv[0].c_str(), &actions, nullptr, argvPtrs.data(), envpPtrs.data());
  ::posix_spawn_file_actions_destroy(&actions);
  CliRun result;
  if (rc == 0) {
    result.exitCode = waitFor(pid);
    result.out = readAll(out);
    result.err = readAll(err);
  }
  std::fclose(out);
  std::fclose(err);
  if (rc != 0) throw std::runtime_error("could not start " + argv[0]);
  return result;
}

TerminalRun CliRunner::runOnTerminal(const std::vector<std::string>& args, std::string_view prompt,
                                     std::string_view answer) const {
  std::vector<std::string> argv{VORN_CLI_PATH};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<std::string> envp = environment();
  auto argvPtrs = pointers(argv);
  auto envpPtrs = pointers(envp);

  int master = -1;
  winsize size{};
  size.ws_row = 50;
  size.ws_col = 200;
  const pid_t pid = ::forkpty(&master, nullptr, nullptr, &size);
  if (pid < 0) throw std::runtime_error("forkpty failed");
  if (pid == 0) {
    ::execve(argvPtrs[0], argvPtrs.data(), envpPtrs.data());
    ::_exit(127);
  }

  TerminalRun result;
  char buffer[4096];
  while (true) {
    pollfd p{master, POLLIN, 0};
    const int ready = ::poll(&p, 1, kGraceMilliseconds);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) {
      ::kill(pid, SIGKILL);
      break;
    }
    const ssize_t n = ::read(master, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;  // EIO: the child closed the terminal's last descriptor
    result.screen.append(buffer, static_cast<std::size_t>(n));
    if (!prompt.empty() && !result.answered && result.screen.find(prompt) != std::string::npos) {
      const std::string line = std::string(answer) + "\n";
      if (::write(master, line.data(), line.size()) == static_cast<ssize_t>(line.size())) result.answered = true;
    }
  }
  ::close(master);
  result.exitCode = waitFor(pid);
  return result;
}

std::vector<std::string> snapshot(const fs::path& root) {
  std::vector<std::string> entries;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
    const auto rel = fs::relative(it->path(), root).string();
    // The tool's own history of runs and scans changes with every run.
    if (it->path().filename() == "vorn" && it->path().parent_path().filename() == "state") {
      it.disable_recursion_pending();
      continue;
    }
    if (it->is_symlink()) {
      entries.push_back("l " + rel + " -> " + fs::read_symlink(it->path()).string());
    } else if (it->is_directory()) {
      entries.push_back("d " + rel);
    } else if (!it->is_regular_file()) {
      entries.push_back("o " + rel);  // a FIFO, a socket, a device: no size to read
    } else {
      entries.push_back("f " + rel + " " + std::to_string(it->file_size()));
    }
  }
  std::ranges::sort(entries);
  return entries;
}

bool hasColour(std::string_view text) {
  static const std::regex sgr("\x1b\\[[0-9;]*m");
  return std::regex_search(text.begin(), text.end(), sgr);
}

}  // namespace vorn::test
