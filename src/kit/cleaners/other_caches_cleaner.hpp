#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cleaners/cleaner.hpp"
#include "platform/process_files.hpp"

namespace vorn {

// Everything else in the user's cache folder. The freedesktop.org base
// directory rules make $XDG_CACHE_HOME (~/.cache) the place for non-essential
// data its owner can recreate, so each of its direct sub-folders that no
// catalogue row names is offered on its own, labelled as unknown: level
// aggressive (never preselected), in the family otherCaches.
//
// Left out: a folder that a catalogue row names, lies in or holds (those rows
// report it under their own ids); a folder that is, lies in or holds one of
// the project roots, and one that is a project or holds one right inside it
// (PerProjectCleaner::isProjectFolder: a cache folder pointed at a projects
// folder must not offer the projects); a folder that a running program of
// this user uses (ProcessFiles);
// a folder in which anything changed within keepRecentDays; folders smaller
// than minimumBytes; links and plain files; and the folders of the deny list,
// programs known to keep more than cache data there.
class OtherCachesCleaner final : public Cleaner {
 public:
  // A folder name of the deny list and why it is never offered.
  struct Denied {
    std::string_view name;
    std::string_view reason;
  };
  static std::span<const Denied> denied();

  static constexpr std::int64_t minimumBytes = 1024 * 1024;

  // known: folders other cleaners name (and the user's exclusions), absolute,
  // written from the same home folder as cacheFolder. projectRoots: the
  // configured project folders, compared resolved.
  OtherCachesCleaner(std::filesystem::path cacheFolder, std::vector<std::filesystem::path> known,
                     std::vector<std::filesystem::path> projectRoots, std::int64_t keepRecentDays,
                     std::chrono::system_clock::time_point now, PathsInUse pathsInUse = ProcessFiles::ofThisUser);

  const std::string& id() const override { return id_; }
  const std::string& name() const override { return name_; }
  Family family() const override { return Family::otherCaches; }
  const std::filesystem::path& cacheFolder() const { return cacheFolder_; }
  const std::vector<std::filesystem::path>& known() const { return known_; }

  // One target per offered folder: id "other-caches/<folder>", named by the
  // folder, with the note saying it is not in the catalogue. Listing order.
  std::vector<CleanTarget> scan() const override;

 private:
  std::string id_ = "other-caches";
  std::string name_;
  std::filesystem::path cacheFolder_;
  std::vector<std::filesystem::path> known_;
  std::vector<std::filesystem::path> projectRoots_;
  std::int64_t keepRecentDays_;
  std::chrono::system_clock::time_point now_;
  PathsInUse pathsInUse_;
};

}  // namespace vorn
