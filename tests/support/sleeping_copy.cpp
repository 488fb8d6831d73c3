#include "support/sleeping_copy.hpp"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "support/temp_tree.hpp"

extern char** environ;

namespace vorn::test {
namespace fs = std::filesystem;

SleepingCopy::SleepingCopy(const fs::path& executable, const fs::path& workingFolder) {
  fs::create_directories(executable.parent_path());
  fs::copy_file("/bin/sleep", executable, fs::copy_options::overwrite_existing);
  fs::permissions(executable, fs::perms::owner_all);
  std::string program = executable.string();
  std::string seconds = "600";
  char* argv[] = {program.data(), seconds.data(), nullptr};
  posix_spawn_file_actions_t actions;
  ::posix_spawn_file_actions_init(&actions);
  if (!workingFolder.empty()) ::posix_spawn_file_actions_addchdir_np(&actions, workingFolder.c_str());
  const int rc = ::posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv, environ);
  ::posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) {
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
