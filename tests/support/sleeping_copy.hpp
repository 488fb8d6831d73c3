#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>

namespace vorn::test {

// A copy of /bin/sleep started from `executable` (any name, any folder) and
// killed when this goes, so tests can look for a real process by its name or
// its path. The constructor returns once the process runs the copy. Given a
// user, the copy runs as that user (the copy's folders must let it in).
class SleepingCopy {
 public:
  // How the copy is started: by its full path, or as a person types a
  // program's name: a shell finds the bare name on a PATH of the copy's
  // folder, and argv[0] is that bare name.
  enum class Start { byPath, byNameThroughPath };

  // Given a working folder, the process runs there.
  explicit SleepingCopy(const std::filesystem::path& executable, const std::filesystem::path& workingFolder = {},
                        std::optional<uid_t> runAs = std::nullopt, Start start = Start::byPath);
  ~SleepingCopy();
  SleepingCopy(const SleepingCopy&) = delete;
  SleepingCopy& operator=(const SleepingCopy&) = delete;

  bool started() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
};

}  // namespace vorn::test
