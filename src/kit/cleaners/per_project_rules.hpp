#pragma once

// The rules of the per-project search: which folder names are artefacts, the
// marker patterns beside them, how old an artefact must be, and the folders
// the walk never enters. Plain functions over names and listings; the walk
// (per_project_walk) applies them.

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "cleaners/per_project_cleaner.hpp"

namespace vorn::per_project {

using Spec = PerProjectCleaner::ArtifactSpec;
using Identity = std::pair<dev_t, ino_t>;

inline constexpr int kOpenFolder = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

struct Entry {
  std::string name;
  unsigned char type;  // d_type; DT_UNKNOWN when the file system does not say
};

struct Listing {
  std::vector<Entry> entries;  // without "." and ".."
  bool complete = false;       // false when the listing failed part-way or at all
};

// Reads the whole listing of the open folder fd, which stays open and usable
// for openat.
Listing listFolder(int fd);

// The entry's type: from the listing, else read from the entry itself (not
// following a link), with st filled and haveStat set. DT_UNKNOWN when it
// cannot be read.
unsigned char entryType(int dirFd, const Entry& entry, struct stat& st, bool& haveStat);

bool hasEntry(const Listing& listing, std::string_view name);

// Whether something modified at mtime is less than keepRecentDays old at now.
// Exact to the nanosecond and free of overflow for any day count and date.
bool isRecent(const timespec& mtime, std::chrono::system_clock::time_point now, std::int64_t keepRecentDays);

// Whether name is one of pattern's '|'-separated alternatives: a name, or
// "*.ext" for any name ending so.
bool satisfies(std::string_view pattern, std::string_view name);

// The entries beside an artefact folder that satisfied its marker patterns,
// the first by name of each, so a person sees what made it an artefact.
std::vector<std::string> markersAmong(const std::vector<std::string>& patterns, const std::vector<Entry>& siblings);

// Whether every pattern is satisfied by some sibling.
bool hasRequiredSiblings(const std::vector<std::string>& patterns, const std::vector<Entry>& siblings);

// Whether the folder name in parentFd holds an entry of each of names (a link
// counts: only its name is asked for).
bool holdsAll(int parentFd, const std::string& name, const std::vector<std::string>& names);

// Whether path lies below folder, comparing whole components.
bool strictlyBelow(std::string_view path, std::string_view folder);

// Whether deleting the folder at resolved would touch an excluded folder: it
// is one, lies inside one or holds one.
bool touchesExclusion(const std::string& resolved, const std::unordered_set<std::string>& exclusions);

// Folders of other tools that the walk never enters, whatever they hold.
bool isNeverEntered(std::string_view name);

// Whether a folder's listing is that of a Python virtual environment.
bool isVirtualEnvironment(const Listing& listing);

// The artefact kinds by folder name; the first kind of a name wins, and an
// exact name before any pattern ("cmake-build-*"). Refers to the specs it is
// made from, which must outlive it.
class ArtefactKinds {
 public:
  explicit ArtefactKinds(const std::vector<Spec>& specs);
  // The index of the kind a folder name names, if any.
  std::optional<std::size_t> match(const std::string& name) const;

 private:
  std::unordered_map<std::string_view, std::size_t> byName_;
  std::vector<std::pair<std::string_view, std::size_t>> byPrefix_;  // name patterns, in spec order
};

}  // namespace vorn::per_project
