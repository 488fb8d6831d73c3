#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "cleaners/cleaner.hpp"
#include "platform/process_files.hpp"

namespace vorn {

// Folders a tool keeps one of per version it ever installed, of which only the
// newest is wanted: an editor's remote server copies (one per editor update),
// the toolchains the Go command downloads. Every copy but the newest is
// offered as a target of its own, and never one that a running program uses
// (its executable, working folder or an open file lies inside).
class OldCopiesCleaner final : public Cleaner {
 public:
  // Which copy is the newest.
  enum class Newest {
    modified,  // the one changed last (its folder's modification time)
    version,   // the one whose name holds the highest version, numbers compared as numbers
  };

  // The copies are the real sub-folders of every parent (links and hidden
  // entries left out) whose name starts with one of prefixes; an empty list
  // lets every sub-folder be one. pathsInUse is asked once per scan, and only
  // when there is an old copy to offer.
  OldCopiesCleaner(std::string id, std::string name, Family family, std::vector<std::filesystem::path> parents,
                   std::vector<std::string> prefixes, Newest newest, Level level, Reversibility reversibility,
                   RegenCost regenCost, PathsInUse pathsInUse = ProcessFiles::ofThisUser);

  const std::string& id() const override { return id_; }
  const std::string& name() const override { return name_; }
  Family family() const override { return family_; }
  const std::vector<std::filesystem::path>& parents() const { return parents_; }
  const std::vector<std::string>& prefixes() const { return prefixes_; }
  Newest newest() const { return newest_; }
  Level level() const { return level_; }
  Reversibility reversibility() const { return reversibility_; }
  RegenCost regenCost() const { return regenCost_; }

  // One target per old copy with at least one byte: id "<id>/<folder>", name
  // "<name>: <folder>", in the order of parents, then of the listing. Nothing
  // when there is at most one copy.
  std::vector<CleanTarget> scan() const override;

 private:
  std::string id_;
  std::string name_;
  Family family_;
  std::vector<std::filesystem::path> parents_;
  std::vector<std::string> prefixes_;
  Newest newest_;
  Level level_;
  Reversibility reversibility_;
  RegenCost regenCost_;
  PathsInUse pathsInUse_;
};

// Whether name a holds a lower version than name b: runs of digits compare as
// numbers, everything else character by character ("go1.9" < "go1.21.0").
bool versionNameLess(std::string_view a, std::string_view b);

}  // namespace vorn
