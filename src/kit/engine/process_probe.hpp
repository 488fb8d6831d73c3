#pragma once

#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace vorn {

// Asks whether processes are running now. Implementations are immutable and
// may be used from any thread; a question that cannot be answered counts as
// "not running".
class ProcessProbe {
 public:
  virtual ~ProcessProbe();
  // Whether a process named exactly `name` (a plain name, as written: an
  // application called "Foo (Beta)" or "My.App") is running.
  virtual bool isRunning(std::string_view name) const = 0;
  // Whether a process whose command line contains `pathFragment` is running;
  // always false for an empty fragment.
  virtual bool isRunningUnder(std::string_view pathFragment) const = 0;
  // The files and folders this user's running programs use now (see
  // ProcessFiles): a folder in which one of them lies is in use whatever the
  // programs' command lines say (ProcessFiles::anyInside tells). Read afresh
  // on every call.
  virtual std::vector<std::filesystem::path> pathsInUse() const = 0;
};

// Looks at the running user's own processes (root: at every process), so that
// another user's java never holds up this user's Gradle clean. On Linux it
// reads /proc directly: asking starts no process, and names longer than the
// kernel's 15-character short name are matched in full.
class LiveProcessProbe final : public ProcessProbe {
 public:
  // A process matches by any of its names: the file name of its executable,
  // the last component of its argv[0], and its kernel short name when that is
  // not cut short. Elsewhere `pgrep -x` answers, with the name escaped so
  // that it matches only itself.
  bool isRunning(std::string_view name) const override;
  // The fragment is a plain substring of the arguments joined with spaces.
  bool isRunningUnder(std::string_view pathFragment) const override;
  // ProcessFiles::ofThisUser.
  std::vector<std::filesystem::path> pathsInUse() const override;
};

// Answers from fixed lists, for tests.
class StubProcessProbe final : public ProcessProbe {
 public:
  StubProcessProbe(const std::vector<std::string>& running, std::vector<std::string> runningPathFragments,
                   std::vector<std::filesystem::path> pathsInUse = {});

  // Exact match against `running`.
  bool isRunning(std::string_view name) const override;
  // True when an entry contains the fragment or the fragment contains an
  // entry; false for an empty fragment.
  bool isRunningUnder(std::string_view pathFragment) const override;
  // The list given.
  std::vector<std::filesystem::path> pathsInUse() const override { return pathsInUse_; }

  const std::set<std::string, std::less<>>& running() const { return running_; }
  const std::vector<std::string>& runningPathFragments() const { return runningPathFragments_; }

 private:
  std::set<std::string, std::less<>> running_;
  std::vector<std::string> runningPathFragments_;
  std::vector<std::filesystem::path> pathsInUse_;
};

}  // namespace vorn
