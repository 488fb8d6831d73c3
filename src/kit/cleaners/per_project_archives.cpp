#include "cleaners/per_project_archives.hpp"

#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <set>
#include <string_view>

#include "cleaners/per_project_rules.hpp"
#include "platform/system_calls.hpp"
#include "platform/unique_fd.hpp"
#include "util/l10n.hpp"

namespace vorn::per_project {
namespace {

namespace fs = std::filesystem;

bool hasArchiveExtension(std::string_view name) {
  const auto dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return false;  // ".aab" alone is a hidden name, not an extension
  std::string ext(name.substr(dot + 1));
  for (char& c : ext) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return ext == "xcarchive" || ext == "aab";
}

// The search follows the links in a build folder (not those met behind
// them) only into home and the project roots, and behind them reads at most
// kLinkSearchEntries entries in all, kSearchDepth folders deep; the folder's
// own tree is read to the same depth. A project's output reached through a
// link is some thousand entries a few levels deep; a link to a whole disk
// or to the system's folders meets a bound at once, and the folder is then
// kept, as it would be with an archive.
constexpr std::size_t kLinkSearchEntries = 50'000;
constexpr int kSearchDepth = 32;

struct ArchiveHunt {
  const std::vector<fs::path>& within;  // resolved: home and the project roots
  std::size_t entriesLeft = kLinkSearchEntries;
  std::set<Identity> visitedTargets;
};

ArchiveSearch treeHoldsArchive(int fd, const fs::path& path, int depth, bool behindLink, ArchiveHunt& hunt);

bool isWithin(const fs::path& path, const std::vector<fs::path>& folders) {
  return std::any_of(folders.begin(), folders.end(), [&](const fs::path& f) {
    return path.native() == f.native() || strictlyBelow(path.native(), f.native());
  });
}

// Whether the link at path (entry name of folder dirFd) leads to a release
// archive: its destination is one, or holds one anywhere below it. Links met
// below the destination are not resolved again, so no chain of links can loop.
ArchiveSearch linkLeadsToArchive(int dirFd, const std::string& name, const fs::path& path, ArchiveHunt& hunt) {
  char* resolved = ::realpath(path.c_str(), nullptr);
  if (resolved == nullptr) {
    // Dangling or unreadable: what the link names still says what it is for.
    char buf[PATH_MAX];
    const ssize_t n = ::readlinkat(dirFd, name.c_str(), buf, sizeof buf);
    if (n <= 0) return ArchiveSearch::none;
    std::string_view text(buf, static_cast<std::size_t>(n));
    while (text.size() > 1 && text.ends_with('/')) text.remove_suffix(1);
    const auto slash = text.rfind('/');
    return hasArchiveExtension(slash == std::string_view::npos ? text : text.substr(slash + 1)) ? ArchiveSearch::archive
                                                                                                : ArchiveSearch::none;
  }
  const fs::path target(resolved);
  std::free(resolved);
  if (hasArchiveExtension(target.filename().native())) return ArchiveSearch::archive;
  if (!isWithin(target, hunt.within)) return ArchiveSearch::outside;
  const int fd = sys::open(target.c_str(), kOpenFolder);
  if (fd < 0) return ArchiveSearch::none;  // a file, or a folder that cannot be read
  const UniqueFd guard(fd);
  struct stat st {};
  if (sys::fstat(fd, &st) == 0 && !hunt.visitedTargets.insert({st.st_dev, st.st_ino}).second)
    return ArchiveSearch::none;
  return treeHoldsArchive(fd, target, 0, true, hunt);
}

// Whether anything below the open folder fd (at path, depth levels below
// where the search began) has a release-archive extension, in any letter case.
ArchiveSearch treeHoldsArchive(int fd, const fs::path& path, int depth, bool behindLink, ArchiveHunt& hunt) {
  const Listing listing = listFolder(fd);
  if (behindLink) {
    if (listing.entries.size() > hunt.entriesLeft) return ArchiveSearch::bounded;
    hunt.entriesLeft -= listing.entries.size();
  }
  for (const auto& e : listing.entries) {
    if (hasArchiveExtension(e.name)) return ArchiveSearch::archive;
    struct stat st {};
    bool haveStat = false;
    const unsigned char type = entryType(fd, e, st, haveStat);
    auto found = ArchiveSearch::none;
    if (type == DT_DIR) {
      if (depth + 1 > kSearchDepth) return ArchiveSearch::bounded;
      const int child = sys::openat(fd, e.name.c_str(), kOpenFolder);
      if (child < 0) continue;
      const UniqueFd guard(child);
      found = treeHoldsArchive(child, path / e.name, depth + 1, behindLink, hunt);
    } else if (type == DT_LNK && !behindLink) {
      found = linkLeadsToArchive(fd, e.name, path / e.name, hunt);
    }
    if (found != ArchiveSearch::none) return found;
  }
  return ArchiveSearch::none;
}

}  // namespace

ArchiveSearch searchForArchive(int parentFd, const std::string& name, const fs::path& path,
                               const std::vector<fs::path>& within) {
  const int fd = sys::openat(parentFd, name.c_str(), kOpenFolder);
  if (fd < 0) return ArchiveSearch::none;
  const UniqueFd guard(fd);
  ArchiveHunt hunt{within, kLinkSearchEntries, {}};
  return treeHoldsArchive(fd, path, 0, false, hunt);
}

std::optional<std::string> keptBuildReason(ArchiveSearch found, const fs::path& path) {
  switch (found) {
    case ArchiveSearch::none:
      return std::nullopt;
    case ArchiveSearch::archive:
      return L10n::t("cleaner.perProject.kept.archive", path.string());
    case ArchiveSearch::bounded:
      return L10n::t("cleaner.perProject.kept.bounded", static_cast<int>(kLinkSearchEntries), kSearchDepth,
                     path.string());
    case ArchiveSearch::outside:
      return L10n::t("cleaner.perProject.kept.outside", path.string());
  }
  return std::nullopt;
}

}  // namespace vorn::per_project
