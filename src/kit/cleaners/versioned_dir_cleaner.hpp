#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "cleaners/cleaner.hpp"

namespace vorn {

// The sub-folders of one parent (one per tool version, product edition or
// run), each offered as a target of its own. Nothing is kept back: the newest
// version is offered like the others.
class VersionedDirCleaner final : public Cleaner {
 public:
  // For a parent that may be shared with other users (a system-wide /tmp):
  // there, only sub-folders of the running user's own in which nothing
  // changed for keepRecentDays qualify, so that another user's files and a
  // fresh clone with work in progress are never offered.
  struct SharedParentRule {
    std::int64_t keepRecentDays = 0;
    std::chrono::system_clock::time_point now;
  };

  // An empty prefix list lets every sub-folder qualify.
  VersionedDirCleaner(std::string id, std::string name, Family family, std::filesystem::path parent,
                      std::vector<std::string> prefixes, Level level, Reversibility reversibility, RegenCost regenCost,
                      std::optional<SharedParentRule> sharedParentRule = std::nullopt);

  const std::string& id() const override { return id_; }
  const std::string& name() const override { return name_; }
  Family family() const override { return family_; }
  const std::filesystem::path& parent() const { return parent_; }
  const std::vector<std::string>& prefixes() const { return prefixes_; }
  Level level() const { return level_; }
  Reversibility reversibility() const { return reversibility_; }
  RegenCost regenCost() const { return regenCost_; }
  const std::optional<SharedParentRule>& sharedParentRule() const { return sharedParentRule_; }

  // One target per real sub-folder of parent (links and hidden entries left
  // out) whose name starts with a prefix (case-sensitive) and that holds at
  // least one byte: id "<id>/<folder>", name "<name>: <folder>". In listing
  // order; nothing when parent cannot be listed. With a shared-parent rule
  // and a parent that is shared (SharedFolder::isShared), the rule applies too.
  std::vector<CleanTarget> scan() const override;

 private:
  std::string id_;
  std::string name_;
  Family family_;
  std::filesystem::path parent_;
  std::vector<std::string> prefixes_;
  Level level_;
  Reversibility reversibility_;
  RegenCost regenCost_;
  std::optional<SharedParentRule> sharedParentRule_;
};

}  // namespace vorn
