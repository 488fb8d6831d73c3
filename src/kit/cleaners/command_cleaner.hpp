#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cleaners/cleaner.hpp"

namespace vorn {

// A tool's own clean command, offered as a target while the tool is
// installed. Nothing is measured: the size is a fixed estimate, 0 when unknown.
class CommandCleaner final : public Cleaner {
 public:
  // Answers whether a tool is installed; called from any thread.
  using ToolPredicate = std::function<bool(std::string_view)>;

  // What a command removes whose tool is a general utility (rm), installed
  // everywhere and so no sign of anything to clean: the entries of one folder
  // whose names match shell patterns (fnmatch).
  struct Removes {
    std::filesystem::path folder;
    std::vector<std::string> patterns;
  };

  // An empty toolAvailable is CommandCleaner::which.
  CommandCleaner(std::string id, std::string name, Family family, std::string command, Level level,
                 Reversibility reversibility, RegenCost regenCost, std::int64_t estimateBytes,
                 ToolPredicate toolAvailable = &CommandCleaner::which, std::optional<Removes> removes = std::nullopt);

  const std::string& id() const override { return id_; }
  const std::string& name() const override { return name_; }
  Family family() const override { return family_; }
  const std::string& command() const { return command_; }
  Level level() const { return level_; }
  Reversibility reversibility() const { return reversibility_; }
  RegenCost regenCost() const { return regenCost_; }
  std::int64_t estimateBytes() const { return estimateBytes_; }
  const std::optional<Removes>& removes() const { return removes_; }

  // The command's first run of non-space characters (only ' ' separates; no
  // shell syntax is read), or the whole command when it has none.
  const std::string& tool() const { return tool_; }

  // Nothing when toolAvailable(tool()) is false, nor, with `removes`, when
  // nothing it would remove exists (in a folder shared with other users:
  // nothing of the running user's own, since only that can go); otherwise one
  // command target of estimateBytes, noted as of unknown size when that is 0.
  std::vector<CleanTarget> scan() const override;

  // Whether `which tool` would find it on this process's PATH (searched in
  // process; nothing is started).
  static bool which(std::string_view tool);

 private:
  std::string id_;
  std::string name_;
  Family family_;
  std::string command_;
  Level level_;
  Reversibility reversibility_;
  RegenCost regenCost_;
  std::int64_t estimateBytes_;
  ToolPredicate toolAvailable_;
  std::optional<Removes> removes_;
  std::string tool_;
};

}  // namespace vorn
