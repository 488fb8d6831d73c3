/*
 * Answers which programs run and which paths they use: the live probe holds no state and passes
 * each question to the platform layer, while the stub searches lists fixed at construction.
 */
#include "engine/process_probe.hpp"

#include <algorithm>
#include <string>

#include "platform/process_files.hpp"
#include "platform/running_processes.hpp"

namespace vorn {

ProcessProbe::~ProcessProbe() = default;

std::vector<std::filesystem::path> LiveProcessProbe::pathsInUse() const { return ProcessFiles::ofThisUser(); }

bool LiveProcessProbe::isRunning(std::string_view name) const { return RunningProcesses::anyNamed(name); }

bool LiveProcessProbe::isRunningUnder(std::string_view pathFragment) const {
  return RunningProcesses::anyWithArguments(pathFragment);
}

StubProcessProbe::StubProcessProbe(const std::vector<std::string>& running,
                                   std::vector<std::string> runningPathFragments,
                                   std::vector<std::filesystem::path> pathsInUse)
    : running_(running.begin(), running.end()),
      runningPathFragments_(std::move(runningPathFragments)),
      pathsInUse_(std::move(pathsInUse)) {}

// The set's transparent std::less<> lets the view be looked up without building a string.
bool StubProcessProbe::isRunning(std::string_view name) const { return running_.contains(name); }

bool StubProcessProbe::isRunningUnder(std::string_view pathFragment) const {
  // An empty fragment is found at position 0 of any string, so without this check one entry would
  // be enough to match it.
  if (pathFragment.empty()) return false;
  return std::any_of(runningPathFragments_.begin(), runningPathFragments_.end(), [&](const std::string& entry) {
    // This compares characters, not path components: the entry /a/b matches the fragment /a/bc as
    // well as /a/b/c.
    return entry.find(pathFragment) != std::string::npos || pathFragment.find(entry) != std::string_view::npos;
  });
}

}  // namespace vorn
