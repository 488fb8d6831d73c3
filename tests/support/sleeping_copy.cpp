#include "support/sleeping_copy.hpp"

#include <grp.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "support/temp_tree.hpp"

extern char** environ;

namespace vorn::test {
namespace fs = std::filesystem;

SleepingCopy::SleepingCopy(const fs::path& executable, const fs::path& workingFolder, std::optional<uid_t> runAs) {
  fs::create_directories(executable.parent_path());
  fs::copy_file("/bin/sleep", executable, fs::copy_options::overwrite_existing);
  fs::permissions(executable, runAs ? fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec |
                                          fs::perms::group_read | fs::perms::others_read
                                    : fs::perms::owner_all);
  std::string program = executable.string();
  std::string seconds = "600";
  char* argv[] = {program.data(), seconds.data(), nullptr};
  if (runAs) {
    pid_ = ::fork();
    if (pid_ == 0) {
      if (!workingFolder.empty() && ::chdir(workingFolder.c_str()) != 0) ::_exit(200);
      if (::setgroups(0, nullptr) != 0 || ::setgid(*runAs) != 0 || ::setuid(*runAs) != 0) ::_exit(200);
      ::execve(program.c_str(), argv, environ);
      ::_exit(127);
    }
  } else {
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    if (!workingFolder.empty()) ::posix_spawn_file_actions_addchdir_np(&actions, workingFolder.c_str());
    if (::posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv, environ) != 0) pid_ = -1;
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
  const std::string expected = program + '\0' + seconds + '\0';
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
