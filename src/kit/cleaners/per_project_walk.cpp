#include "cleaners/per_project_walk.hpp"

// The per-project walk.
//
// Every root is opened once (roots naming the same folder are walked once),
// and the trees are searched on the sizer's walkers (WalkerPool::Search), one
// visit per folder, beside the walkers' measurements. Each folder is opened
// below its root's descriptor without following any link on the way, so the
// walk never follows a link and a folder swapped for a link mid-walk is
// simply not entered. A folder's listing is read whole; entry types come from
// the listing (d_type) and only an entry of unknown type is stat-ed. A folder
// whose name is an artefact name is never entered: it is stat-ed once (its
// modification time and identity) and put through the age, marker and
// protected-archive tests; its siblings for the marker test are the listing
// already in hand. Folders that hold other tools' own trees are never entered
// and never offered: version-control internals, installed-package trees and
// Python virtual environments (a folder whose listing holds pyvenv.cfg),
// since names like "build" inside them belong to installed code, not to a
// project. In a git work tree, a candidate that holds files the index tracks
// is the project's own (a committed infra/build/Dockerfile), and so is one
// that is a repository itself: neither is offered. Each work tree is read
// once per walk, when a candidate in it first needs it. Folders the user
// excluded are not entered either, and a candidate that is, lies in, or holds
// an excluded folder is left out.
//
// Visits finish in any order, so the candidates are put into a fixed order
// afterwards (root, then path below it). A folder reached twice (the same
// device and inode, or the same resolved path: repeated roots, a root reached
// through a link) is kept once, and a folder lying inside another kept
// artefact (only possible through nested roots) is dropped, as its bytes are
// already counted there. Two scans of one tree thus give identical targets.
//
// Measuring overlaps the walk: a folder that passes its tests is queued at
// once with the sizer's walkers (a batch: no thread waits for each), its
// siblings that made it an artefact are noted from the listing in hand, and
// its measurement is kept under its ticket, so the order in which
// measurements finish changes nothing; one that the fixed order then drops is
// simply not used. The only test left for afterwards is one that would wait
// for another thread reading the same git index (the first such read sets
// libgit2 up, milliseconds in which the walk would otherwise stand still).
//
// The walkers tell from each visit's listing whether it waited on the disk,
// as they do for their own walks, and more of them run while listings do.

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <set>
#include <string_view>
#include <tuple>
#include <utility>

#include "cleaners/per_project_archives.hpp"
#include "platform/file_times.hpp"
#include "platform/system_calls.hpp"
#include "platform/unique_fd.hpp"
#include "platform/usable_processors.hpp"
#include "platform/walker_pool.hpp"

namespace vorn::per_project {
namespace {

namespace fs = std::filesystem;

// The most walkers that search at once unless told.
constexpr unsigned kSearchingWalkers = 8;

std::string joinRelative(const std::string& rel, const std::string& name) {
  return rel.empty() ? name : rel + "/" + name;
}

class Walk {
 public:
  // rootOf[t]: the root that tree t of the search walks.
  Walk(const std::vector<Spec>& specs, const SearchScope& scope, std::vector<std::size_t> rootOf, Sizing& sizing)
      : specs_(specs), kinds_(specs), scope_(scope), rootOf_(std::move(rootOf)), sizing_(sizing) {}

  // Lists one folder: tests its artefact folders, hands those that pass to
  // the sizer and enters its other sub-folders.
  void folder(SearchedFolder& visited) {
    const int fd = visited.fd();
    const Listing listing = listFolder(fd);
    visited.listed(listing.entries.size());
    if (isVirtualEnvironment(listing)) return;
    const std::size_t root = rootOf_[visited.root()];
    const std::string& rel = visited.relative();
    auto tree = std::static_pointer_cast<const WorkTree>(visited.context());
    if (hasEntry(listing, ".git")) {
      tree = std::make_shared<const WorkTree>(rel.empty() ? scope_.roots[root] : scope_.roots[root] / rel, rel, false);
    }
    std::vector<Candidate> found;
    for (const auto& e : listing.entries) {
      if (isNeverEntered(e.name)) continue;
      struct stat st {};
      bool haveStat = false;
      if (entryType(fd, e, st, haveStat) != DT_DIR) continue;
      const auto spec = kinds_.match(e.name);
      if (!spec) {
        std::string childRel = joinRelative(rel, e.name);
        if (!isExcluded(root, childRel)) visited.enter(std::move(childRel), tree);
      } else {
        consider(fd, e.name, *spec, listing, haveStat ? &st : nullptr, root, rel, tree, found);
      }
    }
    if (found.empty()) return;
    const std::lock_guard guard(lock_);
    std::move(found.begin(), found.end(), std::back_inserter(found_));
  }

  // Everything found, in no particular order.
  std::vector<Candidate> found() && { return std::move(found_); }

 private:
  // Whether the folder rel below a root is one the user excluded.
  bool isExcluded(std::size_t root, const std::string& rel) const {
    return !scope_.exclusions.empty() && scope_.exclusions.contains(below(scope_.resolvedRoots[root], rel));
  }

  // Applies the age, marker and protected-archive tests to the artefact folder
  // name in parentFd (the folder parentRel below root), and adds it to found
  // when it passes them, handing it to the sizer unless it touches an
  // exclusion (then it cannot be kept).
  void consider(int parentFd, const std::string& name, std::size_t specIndex, const Listing& siblings,
                const struct stat* known, std::size_t root, const std::string& parentRel,
                const std::shared_ptr<const WorkTree>& tree, std::vector<Candidate>& found) const {
    const Spec& spec = specs_[specIndex];
    struct stat st {};
    const bool haveStat = known != nullptr || sys::fstatat(parentFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
    if (known != nullptr) st = *known;
    if (haveStat && !S_ISDIR(st.st_mode)) return;  // replaced since the listing
    // A recent folder goes through every other test too, so that what is
    // counted as held back is exactly what a period of 0 days would offer.
    const bool recent = haveStat && isRecent(modificationTime(st), scope_.now, scope_.keepRecentDays);
    if (!spec.requiresSibling.empty() &&
        (!siblings.complete || !hasRequiredSiblings(spec.requiresSibling, siblings.entries)))
      return;
    if (!spec.requiresInside.empty() && !holdsAll(parentFd, name, spec.requiresInside)) return;
    const std::string rel = joinRelative(parentRel, name);
    struct stat repository {};
    if (sys::fstatat(parentFd, (name + "/.git").c_str(), &repository, AT_SYMLINK_NOFOLLOW) == 0) return;
    // Asked later when another thread is reading the index, so that the walk
    // goes on and the folder is measured meanwhile.
    std::shared_ptr<const WorkTree> untestedIn;
    if (tree != nullptr) {
      const auto tracked = tree->tracksAnythingInUnlessBusy(rel);
      if (tracked.value_or(false)) return;
      if (!tracked) untestedIn = tree;
    }
    const fs::path path(below(scope_.roots[root], rel));
    const auto identity = haveStat ? std::optional<Identity>({st.st_dev, st.st_ino}) : std::nullopt;
    if (spec.dirName == "build") {
      if (auto kept = keptBuildReason(searchForArchive(parentFd, name, path, scope_.searchWithin), path)) {
        found.push_back({specIndex, root, rel, identity, kNotMeasured, nullptr, {}, std::move(*kept)});
        return;
      }
    }
    const bool measured = !recent && (scope_.exclusions.empty() ||
                                      !touchesExclusion(below(scope_.resolvedRoots[root], rel), scope_.exclusions));
    const std::size_t ticket = measured ? sizing_.add(path, identity) : kNotMeasured;
    found.push_back({specIndex,
                     root,
                     rel,
                     identity,
                     ticket,
                     std::move(untestedIn),
                     markersAmong(spec.requiresSibling, siblings.entries),
                     {},
                     recent});
  }

  const std::vector<Spec>& specs_;
  const ArtefactKinds kinds_;
  const SearchScope& scope_;
  const std::vector<std::size_t> rootOf_;
  Sizing& sizing_;
  std::mutex lock_;
  std::vector<Candidate> found_;  // guarded by lock_
};

// A root the walk starts at.
struct Start {
  std::size_t root;
  FolderIdentity identity;
};

// The roots to walk, each folder once, leaving out those wholly excluded and
// those that cannot be opened.
std::vector<Start> startingRoots(const SearchScope& scope) {
  std::vector<Start> starts;
  std::set<Identity> seen;
  for (std::size_t i = 0; i < scope.roots.size(); ++i) {
    const std::string& resolved = scope.resolvedRoots[i].native();
    if (std::any_of(scope.exclusions.begin(), scope.exclusions.end(),
                    [&](const std::string& e) { return e == resolved || strictlyBelow(resolved, e); }))
      continue;  // all of it is excluded
    // The root itself may be reached through links; below it none is followed.
    const UniqueFd fd(sys::open(scope.roots[i].c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    struct stat st {};
    if (!fd || sys::fstat(fd.get(), &st) != 0 || !seen.insert({st.st_dev, st.st_ino}).second) continue;
    starts.push_back({i, {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)}});
  }
  return starts;
}

}  // namespace

bool WorkTree::tracksAnythingIn(const std::string& rel) const {
  std::call_once(opened_, [this] {
    open();
    ready_.store(true, std::memory_order_release);
  });
  if (!index_) return false;
  const std::string inner = topRel_.empty() ? rel : rel.substr(topRel_.size() + 1);
  return index_->tracksAnythingIn(prefix_ + inner);
}

std::optional<bool> WorkTree::tracksAnythingInUnlessBusy(const std::string& rel) const {
  if (!ready_.load(std::memory_order_acquire) && claimed_.exchange(true)) return std::nullopt;
  return tracksAnythingIn(rel);
}

void WorkTree::open() const {
  if (!upward_) {
    index_ = GitIndex::openAt(top_);
    return;
  }
  index_ = GitIndex::discover(top_);
  if (!index_) return;
  // The root's own place in the work tree, before every path below it.
  char* resolved = ::realpath(top_.c_str(), nullptr);
  const std::string root = resolved != nullptr ? resolved : "";
  std::free(resolved);
  const std::string& workTree = index_->workTree().native();
  if (root == workTree) return;
  const bool inside = root.size() > workTree.size() + 1 && root.starts_with(workTree) &&
                      (workTree == "/" || root[workTree.size()] == '/');
  if (!inside) {
    index_.reset();
    return;
  }
  prefix_ = root.substr(workTree == "/" ? 1 : workTree.size() + 1) + "/";
}

std::size_t Sizing::add(const fs::path& path, const std::optional<Identity>& identity) {
  const std::lock_guard guard(lock_);
  if (identity) {
    if (const auto known = tickets_.find(*identity); known != tickets_.end()) return known->second;
  }
  const std::size_t ticket = batch_.add(path);
  if (identity) tickets_.emplace(*identity, ticket);
  return ticket;
}

std::vector<Candidate> findArtefacts(const std::vector<Spec>& specs, const SearchScope& scope, Sizing& sizing) {
  const std::vector<Start> starts = startingRoots(scope);
  std::vector<std::size_t> rootOf;
  for (const Start& s : starts) rootOf.push_back(s.root);
  Walk walk(specs, scope, std::move(rootOf), sizing);
  // A few walkers search while the others measure what they find from the
  // start (as many searching as walkers ran the search alone before: on a
  // busy machine fewer folders then wait for a walker).
  const std::size_t searching =
      scope.maxThreads != 0 ? scope.maxThreads : std::min(usableProcessors(), kSearchingWalkers);
  WalkerPool::Search search(
      WalkerPool::shared(), [&](SearchedFolder& folder) { walk.folder(folder); }, searching);
  for (const Start& s : starts) {
    search.add(scope.roots[s.root], s.identity, std::make_shared<const WorkTree>(scope.roots[s.root], "", true));
  }
  search.wait();
  return std::move(walk).found();
}

std::string below(const fs::path& root, const std::string& rel) {
  std::string out = root.native();
  if (!out.empty() && out.back() != '/') out += '/';
  out += rel;
  return out;
}

fs::path resolvedOrAsIs(const fs::path& path) {
  char* resolved = ::realpath(path.c_str(), nullptr);
  if (resolved == nullptr) return path;
  fs::path result(resolved);
  std::free(resolved);
  return result;
}

std::vector<Candidate> settle(std::vector<Candidate> all, const std::vector<fs::path>& resolvedRoots,
                              const std::unordered_set<std::string>& exclusions) {
  std::sort(all.begin(), all.end(),
            [](const Candidate& a, const Candidate& b) { return std::tie(a.root, a.rel) < std::tie(b.root, b.rel); });
  std::set<Identity> identities;
  std::unordered_set<std::string> resolvedPaths;
  std::vector<std::pair<Candidate, std::string>> unique;
  for (auto& c : all) {
    if (c.identity && !identities.insert(*c.identity).second) continue;
    std::string resolved = below(resolvedRoots[c.root], c.rel);
    if (!resolvedPaths.insert(resolved).second) continue;
    unique.emplace_back(std::move(c), std::move(resolved));
  }
  std::vector<Candidate> kept;
  for (auto& [c, resolved] : unique) {
    bool nested = false;
    for (auto slash = resolved.rfind('/'); slash != std::string::npos && slash > 0 && !nested;
         slash = resolved.rfind('/', slash - 1)) {
      nested = resolvedPaths.contains(resolved.substr(0, slash));
    }
    if (!nested && !touchesExclusion(resolved, exclusions)) kept.push_back(std::move(c));
  }
  return kept;
}

}  // namespace vorn::per_project
