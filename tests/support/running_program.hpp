#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace vorn::test {

// A real program (argv[0] looked up on PATH as a shell would, or a path)
// started in workingFolder, killed when this goes. The constructor returns
// once the program has written its ready file (the program is told its path
// as the last argument), so that what it opens or maps before that is in
// place; started() is false when it did not within ten seconds.
class RunningProgram {
 public:
  RunningProgram(std::vector<std::string> argv, const std::filesystem::path& workingFolder,
                 std::vector<std::string> extraEnvironment = {});
  ~RunningProgram();
  RunningProgram(const RunningProgram&) = delete;
  RunningProgram& operator=(const RunningProgram&) = delete;

  bool started() const { return ready_; }
  pid_t pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
  bool ready_ = false;
  std::filesystem::path readyFile_;
};

}  // namespace vorn::test
