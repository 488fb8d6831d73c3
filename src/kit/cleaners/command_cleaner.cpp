#include "cleaners/command_cleaner.hpp"

#include <fnmatch.h>

#include <algorithm>
#include <tuple>

#include "cleaners/shared_folder.hpp"
#include "platform/folder_entries.hpp"
#include "platform/path_search.hpp"
#include "util/l10n.hpp"

namespace vorn {
namespace {

std::string firstWord(const std::string& command) {
  const auto start = command.find_first_not_of(' ');
  if (start == std::string::npos) return command;
  const auto end = command.find(' ', start);
  return command.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// Whether folder holds an entry matching one of the patterns (of the running
// user's own, when the folder is shared).
bool anythingToRemove(const CommandCleaner::Removes& removes) {
  const bool shared = SharedFolder::isShared(removes.folder);
  bool found = false;
  // A listing cut short says no more than the entries it gave.
  std::ignore = forEachEntryOf(removes.folder, [&](int dirFd, const char* name, unsigned char) {
    found = std::any_of(removes.patterns.begin(), removes.patterns.end(),
                        [&](const std::string& p) { return ::fnmatch(p.c_str(), name, FNM_PERIOD) == 0; }) &&
            (!shared || SharedFolder::isOwnEntry(dirFd, name));
    return !found;
  });
  return found;
}

}  // namespace

CommandCleaner::CommandCleaner(std::string id, std::string name, Family family, std::string command, Level level,
                               Reversibility reversibility, RegenCost regenCost, std::int64_t estimateBytes,
                               ToolPredicate toolAvailable, std::optional<Removes> removes)
    : id_(std::move(id)),
      name_(std::move(name)),
      family_(family),
      command_(std::move(command)),
      level_(level),
      reversibility_(reversibility),
      regenCost_(regenCost),
      estimateBytes_(estimateBytes),
      toolAvailable_(toolAvailable ? std::move(toolAvailable) : ToolPredicate(&CommandCleaner::which)),
      removes_(std::move(removes)),
      tool_(firstWord(command_)) {}

std::vector<CleanTarget> CommandCleaner::scan() const {
  if (!toolAvailable_(tool_)) return {};
  if (removes_ && !anythingToRemove(*removes_)) return {};
  return {CleanTarget(id_, name_, family_, CleanKind::command(command_), estimateBytes_, reversibility_, regenCost_,
                      level_, estimateBytes_ == 0 ? L10n::t("cleaner.note.unknownSize") : std::string())
              .withOrigin({TargetOrigin::Rule::catalogueRow, id_, {}, {}, {}, {}})};
}

bool CommandCleaner::which(std::string_view tool) { return findExecutableOnPath(tool).has_value(); }

}  // namespace vorn
