#include "support/sleeping_copy.hpp"

#include <grp.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <string_view>
#include <vector>

#include "support/temp_tree.hpp"

extern char** environ;

namespace vorn::test {
namespace fs = std::filesystem;

SleepingCopy::SleepingCopy(const fs::path& executable, const fs::path& workingFolder, std::optional<uid_t> runAs,
                           Start start) {
  fs::create_directories(executable.parent_path());
  fs::copy_file("/bin/sleep", executable, fs::copy_options::overwrite_existing);
  fs::permissions(executable, runAs ? fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec |
                                          fs::perms::group_read | fs::perms::others_read
                                    : fs::perms::owner_all);
  std::string program = executable.string();
  std::string seconds = "600";
  char* argv[] = {program.data(), seconds.data(), nullptr};
  std::string shell = "/bin/sh";
  std::string dashC = "-c";
  std::string line = "exec '" + executable.filename().string() + "' " + seconds;
  char* shellArgv[] = {shell.data(), dashC.data(), line.data(), nullptr};
  std::vector<std::string> variables;
  for (char** e = environ; *e != nullptr; ++e) {
    if (std::string_view(*e).starts_with("PATH=")) continue;
    variables.emplace_back(*e);
  }
  variables.push_back("PATH=" + executable.parent_path().string());
  std::vector<char*> envp;
  for (auto& v : variables) envp.push_back(v.data());
  envp.push_back(nullptr);
  const bool byName = start == Start::byNameThroughPath;
  char** startArgv = byName ? shellArgv : argv;
  char** startEnv = byName ? envp.data() : environ;
  const std::string& startProgram = byName ? shell : program;
  if (runAs) {
    pid_ = ::fork();
    if (pid_ == 0) {
      if (!workingFolder.empty() && ::chdir(workingFolder.c_str()) != 0) ::_exit(200);
      if (::setgroups(0, nullptr) != 0 || ::setgid(*runAs) != 0 || ::setuid(*runAs) != 0) ::_exit(200);
      ::execve(startProgram.c_str(), startArgv, startEnv);
      ::_exit(127);
    }
  } else {
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    if (!workingFolder.empty()) ::posix_spawn_file_actions_addchdir_np(&actions, workingFolder.c_str());
    if (::posix_spawn(&pid_, startProgram.c_str(), &actions, nullptr, startArgv, startEnv) != 0) pid_ = -1;
    ::posix_spawn_file_actions_destroy(&actions);
  }
  if (pid_ <= 0) {
    pid_ = -1;
    return;
  }
  // posix_spawn may return before the child has executed the copy (sanitizer
  // runtimes replace it with fork and exec); until then the process table
  // still shows the test's own program there. The argument list is what the
  // probes read, and during exec it is set up after the executable's link,
  // so it is the one waited for.
  const fs::path cmdline = fs::path("/proc") / std::to_string(pid_) / "cmdline";
  const std::string expected = (byName ? executable.filename().string() : program) + '\0' + seconds + '\0';
  for (int i = 0; i < 1000; ++i) {
    if (readFile(cmdline) == expected) break;
    ::usleep(5000);
  }
}

SleepingCopy::~SleepingCopy() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGKILL);
  int status = 0;
  ::waitpid(pid_, &status, 0);
}

}  // namespace vorn::test
