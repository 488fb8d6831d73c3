#pragma once

#include <optional>
#include <string>
#include <vector>

#include "model/clean_target.hpp"
#include "util/l10n.hpp"

namespace vorn::tui {

// What the details of a target say beyond the target itself, as the program
// around the picker finds it out now.
struct TargetFacts {
  // Why a clean run would skip the target now; empty when nothing would.
  std::vector<std::string> stoppedBy;
  // How fast it grew back between the scans the history holds.
  std::optional<double> growthBytesPerDay;
};

struct DetailsPage {
  std::vector<std::string> lines;
  // For a target of paths, the lines from here on name them, one each, in
  // pathSizes() order.
  std::size_t firstPath = 0;
};

// Everything `vorn show` says of the target, in the user's language, one
// string a line. Text from the file system is escaped as the terminal shows it.
DetailsPage detailsPage(const CleanTarget& target, const TargetFacts& facts);

// A clean run's report, in the user's language, one string a line: what was
// freed, each target deleted, partly deleted, skipped (with the reason) or
// failed (with the error). targets are the ones the run was given, for
// their names.
std::vector<std::string> reportPage(const ExecutionReport& report, const std::vector<CleanTarget>& targets,
                                    bool dryRun);

// The key of the text for count: key + ".one" when count is 1 and the
// tables have that key ("1 target" beside "%d targets"), else key.
std::string countKey(const std::string& key, int count);

// The text of countKey(key, count), with count and then more formatted in.
template <class... Args>
std::string counted(const std::string& key, int count, const Args&... more) {
  return L10n::t(countKey(key, count), count, more...);
}

}  // namespace vorn::tui
