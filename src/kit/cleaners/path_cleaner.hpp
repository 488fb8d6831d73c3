#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "cleaners/cleaner.hpp"

namespace vorn {

// A fixed list of files or folders below a base folder, offered together as
// one target when any of them holds at least one byte.
class PathCleaner final : public Cleaner {
 public:
  // Each relative path may hold several components and spaces; it is always
  // taken below home, even when written with a leading "/".
  PathCleaner(std::string id, std::string name, Family family, std::filesystem::path home,
              std::vector<std::string> relativePaths, Level level, Reversibility reversibility, RegenCost regenCost);

  const std::string& id() const override { return id_; }
  const std::string& name() const override { return name_; }
  Family family() const override { return family_; }
  const std::filesystem::path& home() const { return home_; }
  const std::vector<std::string>& relativePaths() const { return relativePaths_; }
  Level level() const { return level_; }
  Reversibility reversibility() const { return reversibility_; }
  RegenCost regenCost() const { return regenCost_; }

  // The paths below home, in order, as scan() forms them.
  std::vector<std::filesystem::path> paths() const;

  // Nothing, or one target with the existing paths (a dangling link counts as
  // absent) and their summed allocated size; nothing when that sum is 0 and
  // no path is a link. A path that is a link counts with the link's own
  // size, never its destination's. A measurement with errors adds the
  // partial-size note.
  std::vector<CleanTarget> scan() const override;

 private:
  std::string id_;
  std::string name_;
  Family family_;
  std::filesystem::path home_;
  std::vector<std::string> relativePaths_;
  Level level_;
  Reversibility reversibility_;
  RegenCost regenCost_;
};

}  // namespace vorn
