#pragma once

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
  // Whether a process whose whole name matches `name`, read as a POSIX extended
  // regular expression (as `pgrep -x` reads it), is running.
  virtual bool isRunning(std::string_view name) const = 0;
  // Whether a process whose command line contains `pathFragment` is running;
  // always false for an empty fragment.
  virtual bool isRunningUnder(std::string_view pathFragment) const = 0;
};

// The pattern that matches exactly `name`: the characters that extended
// regular expressions treat specially are escaped. Names that come from data
// (an application called "Foo (Beta)") must be asked for this way, or they
// would not be found running.
std::string literalProcessPattern(std::string_view name);

// Looks at the processes of the system directly (on Linux through /proc), so
// asking starts no process and names longer than the kernel's 15-character
// short name are matched in full.
class LiveProcessProbe final : public ProcessProbe {
 public:
  // A process matches by any of its names: the file name of its executable,
  // the last component of its argv[0], and its kernel short name when that is
  // not cut short. An invalid expression matches nothing.
  bool isRunning(std::string_view name) const override;
  // The fragment is a plain substring of the arguments joined with spaces.
  bool isRunningUnder(std::string_view pathFragment) const override;
};

// Answers from fixed lists, for tests.
class StubProcessProbe final : public ProcessProbe {
 public:
  StubProcessProbe(const std::vector<std::string>& running, std::vector<std::string> runningPathFragments);

  // Exact match against `running`.
  bool isRunning(std::string_view name) const override;
  // True when an entry contains the fragment or the fragment contains an
  // entry; false for an empty fragment.
  bool isRunningUnder(std::string_view pathFragment) const override;

  const std::set<std::string, std::less<>>& running() const { return running_; }
  const std::vector<std::string>& runningPathFragments() const { return runningPathFragments_; }

 private:
  std::set<std::string, std::less<>> running_;
  std::vector<std::string> runningPathFragments_;
};

}  // namespace vorn
