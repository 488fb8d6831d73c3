#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace vorn::per_project {

// What the search of a "build" folder for a release archive found.
enum class ArchiveSearch {
  none,     // no archive, in it or behind its links
  archive,  // one, in it or behind a link in it
  bounded,  // a link led further than the search goes
  outside,  // a link led out of home and the project roots
};

// A "build" folder that holds a release archive (an .xcarchive or .aab, inside
// it or reached through a link in it) is the user's output, not a cache; so
// is one whose links the search cannot follow to their end: the search of the
// folder name in parentFd (at path) follows its links only into `within`
// (resolved: home and the project roots), and behind them reads at most
// 50,000 entries in all, 32 folders deep.
ArchiveSearch searchForArchive(int parentFd, const std::string& name, const std::filesystem::path& path,
                               const std::vector<std::filesystem::path>& within);

// Why a build folder the search found so is kept, in words; nothing for one
// that may go.
std::optional<std::string> keptBuildReason(ArchiveSearch found, const std::filesystem::path& path);

}  // namespace vorn::per_project
