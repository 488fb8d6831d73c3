#include "cleaners/other_caches_cleaner.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <tuple>

#include "cleaners/per_project_cleaner.hpp"
#include "platform/directory_sizer.hpp"
#include "platform/file_times.hpp"
#include "platform/folder_entries.hpp"
#include "platform/system_calls.hpp"
#include "util/l10n.hpp"

namespace vorn {
namespace {

namespace fs = std::filesystem;

constexpr auto kDenied = std::to_array<OtherCachesCleaner::Denied>({
    {"evolution", "Evolution keeps mail and calendars here for offline use, changes not yet sent among them"},
    {"obexd", "files received over Bluetooth are saved here"},
    {"sessions", "the desktop session manager's saved sessions (what to start again, where windows were)"},
    {"mu", "the mu mail index, rebuilt only when the user runs mu init and mu index again"},
    {"vorn", "this program's own folder"},
});

// Folders deeper than this are not looked into for recent changes: the walk
// holds one descriptor per level.
constexpr int kMaxDepth = 64;

std::int64_t modifiedSecond(const struct stat& st) { return modificationTime(st).tv_sec; }

// Whether anything below the open folder fd (the folder included, whose
// stat is given) changed at or after since (seconds since the epoch). What
// cannot be read counts as unchanged: the walk that measures and removes it
// cannot read it either.
bool changedSince(int fd, const struct stat& self, std::int64_t since, int depth) {
  if (modifiedSecond(self) >= since) return true;
  if (depth >= kMaxDepth) return false;
  bool changed = false;
  // A listing cut short is taken as far as it went, like an unreadable entry.
  std::ignore = forEachEntry(fd, [&](const char* name, unsigned char) {
    struct stat st {};
    if (sys::fstatat(fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return true;
    if (S_ISDIR(st.st_mode)) {
      const int child = sys::openat(fd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      if (child >= 0) {
        changed = changedSince(child, st, since, depth + 1);
        ::close(child);
      }
    } else {
      changed = modifiedSecond(st) >= since;
    }
    return !changed;
  });
  return changed;
}

// Whether a and b are the same folder, or one lies inside the other.
bool overlaps(const fs::path& a, const fs::path& b) {
  const auto x = a.lexically_normal().native();
  const auto y = b.lexically_normal().native();
  const auto inside = [](const std::string& inner, const std::string& outer) {
    return inner.size() > outer.size() && inner.starts_with(outer) && inner[outer.size()] == '/';
  };
  return x == y || inside(x, y) || inside(y, x);
}

fs::path resolved(const fs::path& path) {
  std::error_code ec;
  auto r = fs::weakly_canonical(path, ec);
  return ec ? path.lexically_normal() : r;
}

}  // namespace

std::span<const OtherCachesCleaner::Denied> OtherCachesCleaner::denied() { return kDenied; }

OtherCachesCleaner::OtherCachesCleaner(fs::path cacheFolder, std::vector<fs::path> known,
                                       std::vector<fs::path> projectRoots, std::int64_t keepRecentDays,
                                       std::chrono::system_clock::time_point now, PathsInUse pathsInUse)
    : name_(L10n::t("cleaner.other-caches")),
      cacheFolder_(std::move(cacheFolder)),
      known_(std::move(known)),
      projectRoots_(std::move(projectRoots)),
      keepRecentDays_(keepRecentDays),
      now_(now),
      pathsInUse_(std::move(pathsInUse)) {}

std::vector<CleanTarget> OtherCachesCleaner::scan() const {
  const int parentFd = sys::open(cacheFolder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (parentFd < 0) return {};
  std::vector<std::string> candidates;
  // A listing cut short offers what it named; the rest waits for a later scan.
  std::ignore = forEachEntry(parentFd, [&](const char* entry, unsigned char) {
    const std::string name = entry;
    if (std::any_of(kDenied.begin(), kDenied.end(), [&](const Denied& d) { return d.name == name; })) return;
    const fs::path folder = cacheFolder_ / name;
    if (std::any_of(known_.begin(), known_.end(), [&](const fs::path& k) { return overlaps(k, folder); })) return;
    candidates.push_back(name);
  });

  std::vector<fs::path> roots;
  for (const auto& r : projectRoots_) roots.push_back(resolved(r));
  std::vector<CleanTarget> targets;
  std::vector<fs::path> inUse;
  bool haveInUse = false;
  const std::int64_t nowSeconds = std::chrono::duration_cast<std::chrono::seconds>(now_.time_since_epoch()).count();
  // Clamped far beyond any calendar, so the product cannot overflow.
  const std::int64_t keep = std::clamp<std::int64_t>(keepRecentDays_, 0, 100'000'000) * 86400;
  for (const auto& name : candidates) {
    const int fd = sys::openat(parentFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) continue;  // a link, a file, or unreadable
    struct stat st {};
    if (sys::fstat(fd, &st) != 0) {
      ::close(fd);
      continue;
    }
    const fs::path folder = cacheFolder_ / name;
    const fs::path real = resolved(folder);
    if (std::any_of(roots.begin(), roots.end(), [&](const fs::path& r) { return overlaps(r, real); }) ||
        PerProjectCleaner::holdsProject(fd)) {
      ::close(fd);
      continue;
    }
    if (!haveInUse) {
      inUse = pathsInUse_ ? pathsInUse_() : std::vector<fs::path>{};
      haveInUse = true;
    }
    if (ProcessFiles::anyInside(inUse, folder)) {
      ::close(fd);
      continue;
    }
    const bool changed = changedSince(fd, st, nowSeconds - keep, 0);
    ::close(fd);
    if (changed) continue;
    const auto m = DirectorySizer::measure(folder);
    if (m.bytes < minimumBytes) continue;
    std::string notes = L10n::t("cleaner.note.otherCache");
    if (m.hadErrors) notes += " " + CleanTarget::partialSizeNote();
    targets.push_back(CleanTarget(id_ + "/" + name, name, Family::otherCaches, CleanKind::path({folder}), m.bytes,
                                  Reversibility::regenerable, RegenCost::redownload, Level::aggressive,
                                  std::move(notes))
                          .explained({{folder, m.bytes, {}, {}, m.sharedBytes}},
                                     {TargetOrigin::Rule::otherCache, id_, {}, {}, name, {}}));
  }
  ::close(parentFd);
  return targets;
}

}  // namespace vorn
