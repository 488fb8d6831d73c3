#include "support/running_program.hpp"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <string_view>

extern char** environ;

namespace vorn::test {
namespace fs = std::filesystem;

RunningProgram::RunningProgram(std::vector<std::string> argv, const fs::path& workingFolder,
                               std::vector<std::string> extraEnvironment) {
  readyFile_ = fs::temp_directory_path() / ("vorn-ready-" + std::to_string(::getpid()) + "-" +
                                            std::to_string(reinterpret_cast<std::uintptr_t>(this)));
  fs::remove(readyFile_);
  argv.push_back(readyFile_.string());
  std::vector<char*> args;
  for (auto& a : argv) args.push_back(a.data());
  args.push_back(nullptr);
  std::vector<std::string> variables;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string_view entry(*e);
    const auto name = entry.substr(0, entry.find('=') + 1);
    bool replaced = false;
    for (const auto& x : extraEnvironment) replaced = replaced || std::string_view(x).starts_with(name);
    if (!replaced) variables.emplace_back(entry);
  }
  variables.insert(variables.end(), extraEnvironment.begin(), extraEnvironment.end());
  std::vector<char*> envp;
  for (auto& v : variables) envp.push_back(v.data());
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  ::posix_spawn_file_actions_init(&actions);
  ::posix_spawn_file_actions_addchdir_np(&actions, workingFolder.c_str());
  // A bare name is looked up on the PATH given to the program, as its shell would.
  const bool bare = argv.front().find('/') == std::string::npos;
  std::string program = argv.front();
  if (bare) {
    std::string path;
    for (const auto& v : variables) {
      if (v.starts_with("PATH=")) path = v.substr(5);
    }
    for (std::size_t from = 0; from <= path.size();) {
      const auto colon = std::min(path.find(':', from), path.size());
      const fs::path candidate = fs::path(path.substr(from, colon - from)) / argv.front();
      from = colon + 1;
      if (::access(candidate.c_str(), X_OK) == 0) {
        program = candidate.string();
        break;
      }
    }
  }
  if (::posix_spawn(&pid_, program.c_str(), &actions, nullptr, args.data(), envp.data()) != 0) pid_ = -1;
  ::posix_spawn_file_actions_destroy(&actions);
  for (int i = 0; pid_ > 0 && i < 2000 && !ready_; ++i) {
    ready_ = fs::exists(readyFile_);
    if (!ready_) ::usleep(5000);
  }
}

RunningProgram::~RunningProgram() {
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    int status = 0;
    ::waitpid(pid_, &status, 0);
  }
  std::error_code ec;
  fs::remove(readyFile_, ec);
}

}  // namespace vorn::test
