// The per-project walk.
//
// Every root is opened once (roots naming the same folder are walked once),
// and the trees are walked by a few threads sharing one stack of folders still
// to be listed, one task per folder. Each folder is opened relative to its
// parent's descriptor with O_NOFOLLOW (past a budget of held descriptors,
// relative to its nearest open ancestor, component by component), so the walk
// never follows a link and a folder swapped for a link mid-walk is simply not
// entered. A folder's listing is read whole; entry types come from the listing
// (d_type) and only an entry of unknown type is stat-ed. A folder whose name
// is an artefact name is never entered: it is stat-ed once (its modification
// time and identity) and put through the age, marker and protected-archive
// tests; its siblings for the marker test are the listing already in hand.
// Folders that hold other tools' own trees are never entered and never
// offered: version-control internals, installed-package trees and Python
// virtual environments (a folder whose listing holds pyvenv.cfg), since
// names like "build" inside them belong to installed code, not to a project.
// In a git work tree, a candidate that holds files the index tracks is the
// project's own (a committed infra/build/Dockerfile), and so is one that is
// a repository itself: neither is offered. Each work tree is read once per
// walk, when a candidate in it first needs it.
// Folders the user excluded are not entered either, and a candidate that is,
// lies in, or holds an excluded folder is left out.
//
// Tasks finish in any order, so the candidates are put into a fixed order
// afterwards (root, then path below it). A folder reached twice (the same
// device and inode, or the same resolved path: repeated roots, a root reached
// through a link) is kept once, and a folder lying inside another kept
// artefact (only possible through nested roots) is dropped, as its bytes are
// already counted there. Two scans of one tree thus give identical targets.
//
// Measuring overlaps the walk: a folder that passes its tests is queued at
// once with the sizer's walkers (a batch: no thread waits for each), its
// siblings that made it an artefact are noted from the listing in hand, and
// its measurement
// is kept under its ticket, so the order in which measurements finish changes
// nothing; one that the fixed order then drops is simply not used. The only
// test left for afterwards is one that would wait for another thread reading
// the same git index (the first such read sets libgit2 up, milliseconds in
// which the walk would otherwise stand still).
//
// The walk starts on one thread per core, at most eight, and takes on more,
// up to four times as many, while its listings wait on the disk: with cold
// caches a thread spends most of its time waiting for metadata reads, and
// more reads in flight finish sooner. With warm caches none waits, and more
// threads than cores would only take turns.

#include "cleaners/per_project_cleaner.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <condition_variable>
#include <cstdlib>
#include <exception>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string_view>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "model/normal_form.hpp"
#include "platform/fast_paths.hpp"
#include "platform/folder_entries.hpp"
#include "platform/git_index.hpp"
#include "platform/system_calls.hpp"
#include "platform/thread_waits.hpp"
#include "platform/usable_processors.hpp"
#include "util/directory_sizer.hpp"
#include "util/file_times.hpp"
#include "util/l10n.hpp"
#include "util/saturating.hpp"
#include "util/text.hpp"

namespace vorn {
namespace {

namespace fs = std::filesystem;
using Spec = PerProjectCleaner::ArtifactSpec;
using Identity = std::pair<dev_t, ino_t>;

constexpr int kOpenFolder = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// Closes a descriptor at the end of its scope.
class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() { ::close(fd_); }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;

 private:
  int fd_;
};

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
Listing listFolder(int fd) {
  Listing listing;
  listing.complete = forEachEntry(fd, [&](const char* name, unsigned char type) {
    listing.entries.push_back({std::string(name), type});
  });
  return listing;
}

// The entry's type: from the listing, else read from the entry itself (not
// following a link). DT_UNKNOWN when it cannot be read.
unsigned char entryType(int dirFd, const Entry& entry, struct stat& st, bool& haveStat) {
  haveStat = false;
  if (entry.type != DT_UNKNOWN) return entry.type;
  if (sys::fstatat(dirFd, entry.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return DT_UNKNOWN;
  haveStat = true;
  if (S_ISDIR(st.st_mode)) return DT_DIR;
  if (S_ISLNK(st.st_mode)) return DT_LNK;
  return DT_REG;
}

// Whether something modified at mtime is less than keepRecentDays old at now.
// Exact to the nanosecond and free of overflow for any day count and date.
bool isRecent(const timespec& mtime, std::chrono::system_clock::time_point now, std::int64_t keepRecentDays) {
  using namespace std::chrono;
  const auto sinceEpoch = now.time_since_epoch();
  const auto nowSeconds = floor<seconds>(sinceEpoch);
  const std::int64_t nowS = nowSeconds.count();
  const std::int64_t nowNs = duration_cast<nanoseconds>(sinceEpoch - nowSeconds).count();
  std::int64_t keepS = 0;
  if (__builtin_mul_overflow(keepRecentDays, std::int64_t{86400}, &keepS)) {
    keepS = keepRecentDays > 0 ? INT64_MAX : INT64_MIN;
  }
  std::int64_t ageS = 0;
  if (__builtin_sub_overflow(nowS, static_cast<std::int64_t>(mtime.tv_sec), &ageS)) return mtime.tv_sec > nowS;
  // The age is ageS plus less than one second either way.
  if (ageS != keepS) return ageS < keepS;
  return nowNs < mtime.tv_nsec;
}

bool hasArchiveExtension(std::string_view name) {
  const auto dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return false;  // ".aab" alone is a hidden name, not an extension
  std::string ext(name.substr(dot + 1));
  for (char& c : ext) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return ext == "xcarchive" || ext == "aab";
}

// Whether name is one of pattern's '|'-separated alternatives: a name, or
// "*.ext" for any name ending so.
bool satisfies(std::string_view pattern, std::string_view name) {
  for (const auto alternative : splitDroppingEmpty(pattern, '|')) {
    const bool suffix = alternative.starts_with("*.");
    if (suffix ? name.ends_with(alternative.substr(1)) : name == alternative) return true;
  }
  return false;
}

bool satisfies(std::string_view pattern, const std::vector<Entry>& siblings) {
  return std::any_of(siblings.begin(), siblings.end(), [&](const Entry& s) { return satisfies(pattern, s.name); });
}

// The entries beside an artefact folder that satisfied its marker patterns,
// the first by name of each, so a person sees what made it an artefact.
std::vector<std::string> markersAmong(const std::vector<std::string>& patterns, const std::vector<Entry>& siblings) {
  std::vector<std::string> seen;
  for (const auto& pattern : patterns) {
    const Entry* first = nullptr;
    for (const auto& s : siblings) {
      if ((first == nullptr || s.name < first->name) && satisfies(pattern, s.name)) first = &s;
    }
    if (first != nullptr) seen.push_back(first->name);
  }
  return seen;
}

bool hasRequiredSiblings(const std::vector<std::string>& patterns, const std::vector<Entry>& siblings) {
  return std::all_of(patterns.begin(), patterns.end(), [&](const std::string& p) { return satisfies(p, siblings); });
}

// Whether the folder name in parentFd holds an entry of each of names (a link
// counts: only its name is asked for).
bool holdsAll(int parentFd, const std::string& name, const std::vector<std::string>& names) {
  const int fd = sys::openat(parentFd, name.c_str(), kOpenFolder);
  if (fd < 0) return false;
  const Fd guard(fd);
  struct stat st {};
  return std::all_of(names.begin(), names.end(),
                     [&](const std::string& n) { return sys::fstatat(fd, n.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0; });
}

// Whether path lies below folder, comparing whole components.
bool strictlyBelow(std::string_view path, std::string_view folder) {
  if (folder == "/") return path.size() > 1 && path.front() == '/';
  return path.size() > folder.size() + 1 && path.starts_with(folder) && path[folder.size()] == '/';
}

// What the search of a "build" folder for a release archive found.
enum class ArchiveSearch {
  none,     // no archive, in it or behind its links
  archive,  // one, in it or behind a link in it
  bounded,  // a link led further than the search goes
  outside,  // a link led out of home and the project roots
};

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
  const Fd guard(fd);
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
      const Fd guard(child);
      found = treeHoldsArchive(child, path / e.name, depth + 1, behindLink, hunt);
    } else if (type == DT_LNK && !behindLink) {
      found = linkLeadsToArchive(fd, e.name, path / e.name, hunt);
    }
    if (found != ArchiveSearch::none) return found;
  }
  return ArchiveSearch::none;
}

// A "build" folder that holds a release archive (an .xcarchive or .aab, inside
// it or reached through a link in it) is the user's output, not a cache; so
// is one whose links the search cannot follow to their end (see above).
ArchiveSearch searchForArchive(int parentFd, const std::string& name, const fs::path& path,
                               const std::vector<fs::path>& within) {
  const int fd = sys::openat(parentFd, name.c_str(), kOpenFolder);
  if (fd < 0) return ArchiveSearch::none;
  const Fd guard(fd);
  ArchiveHunt hunt{within, kLinkSearchEntries, {}};
  return treeHoldsArchive(fd, path, 0, false, hunt);
}

// Why a build folder the search found so is kept, in words; nothing for one
// that may go.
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

// Tells whether the calling thread waited (slept in the kernel, as for a
// read from the disk) between start() and waited(entries), entries being what
// it read in between.
class WaitProbe {
 public:
  void start() {
#if VORN_LINUX_FAST_PATHS
    start_ = StepWaits::Clock::now();
#else
    wall_ = clockNs(CLOCK_MONOTONIC);
    cpu_ = clockNs(CLOCK_THREAD_CPUTIME_ID);
#endif
  }
  bool waited([[maybe_unused]] std::size_t entries) const {
#if VORN_LINUX_FAST_PATHS
    // A voluntary switch is a sleep; being preempted by other work is not one.
    return threadSteps().waited(start_, entries);
#else
    // Time not spent on the processor; a busy machine's preemption counts
    // too, which at worst starts a few threads more.
    return (clockNs(CLOCK_MONOTONIC) - wall_) - (clockNs(CLOCK_THREAD_CPUTIME_ID) - cpu_) > kWaitNs;
#endif
  }

  // The calling thread is about to wait for the pool's lock or condition, or
  // may have: a sleep that was not the disk's.
  static void mayHaveWaited() {
#if VORN_LINUX_FAST_PATHS
    threadSteps().mayHaveWaited();
#endif
  }

 private:
#if VORN_LINUX_FAST_PATHS
  static StepWaits& threadSteps() {
    thread_local StepWaits steps;
    return steps;
  }
  StepWaits::Clock::time_point start_;
#else
  // Far longer than a listing read from memory takes, far shorter than a read
  // from a disk.
  static constexpr std::int64_t kWaitNs = 200'000;
  static std::int64_t clockNs(clockid_t clock) {
    timespec t{};
    ::clock_gettime(clock, &t);
    return std::int64_t{t.tv_sec} * 1'000'000'000 + t.tv_nsec;
  }
  std::int64_t wall_ = 0;
  std::int64_t cpu_ = 0;
#endif
};

// Runs work(worker, item, more) for every item, and for every item a call
// puts into `more`, and returns when none is left. It starts on `threads`
// threads (the calling one among them) and takes on one more, up to `most`,
// whenever a call that says it waited on the file system (returns true)
// leaves items pending that no idle thread is there to take: while listings
// wait on the disk, more of them in flight finish sooner, and where none
// waits the pool keeps its first size. `worker` numbers the thread below
// `most`. Pending items are taken last in, first out, so the work goes depth
// first and few items wait at any time. A call that throws ends the pool: the
// items still pending are dropped, the threads finish what they hold, and the
// first failure is thrown again on the calling thread once all have ended.
template <class Item, class Work>
void runPool(std::vector<Item> pending, unsigned threads, unsigned most, const Work& work) {
  std::exception_ptr failure;  // guarded by the lock
  std::mutex lock;
  std::condition_variable changed;
  unsigned busy = 0;
  unsigned waiting = 0;
  std::size_t done = 0;   // items worked on
  std::size_t waits = 0;  // of which waited on the disk
  std::vector<std::thread> helpers;
  // The pool's first items say little of the disk (the first allocations of
  // each thread wait too).
  constexpr std::size_t kFirstItems = 8;
  // Starts one more thread; called with the lock held.
  const auto start = [&](const auto& worker) {
    try {
      helpers.emplace_back([&worker, index = static_cast<unsigned>(helpers.size() + 1)] { worker(worker, index); });
      return true;
    } catch (const std::system_error&) {
      most = static_cast<unsigned>(helpers.size() + 1);  // no more threads to be had: fewer do the same work
      return false;
    }
  };
  const auto worker = [&](const auto& self, unsigned index) -> void {
    std::vector<Item> more;
    std::unique_lock guard(lock);
    for (;;) {
      ++waiting;
      if (pending.empty() && busy != 0) WaitProbe::mayHaveWaited();
      changed.wait(guard, [&] { return !pending.empty() || busy == 0; });
      --waiting;
      if (pending.empty()) return;  // nothing pending and nobody who could add any
      bool waited = false;
      {
        const Item item = std::move(pending.back());
        pending.pop_back();
        ++busy;
        guard.unlock();
        try {
          waited = work(index, item, more);
        } catch (...) {
          more.clear();
          guard.lock();
          if (!failure) failure = std::current_exception();
          pending.clear();
          guard.unlock();
        }
      }  // the item is released before the lock is taken again
      if (!guard.try_lock()) {
        WaitProbe::mayHaveWaited();
        guard.lock();
      }
      if (failure) more.clear();  // another thread's failure ended the walk
      ++done;
      if (waited) ++waits;
      for (auto& m : more) pending.push_back(std::move(m));
      // One more thread while items wait for one and listings wait on the
      // disk: this one did, and so did a good share of all so far (one that
      // waits now and then, as on a busy machine, is no reason). Still
      // counted busy here, so that the pool cannot end while a thread starts.
      if (waited && done >= kFirstItems && 4 * waits >= done && pending.size() > waiting && helpers.size() + 1 < most)
        start(self);
      --busy;
      if (busy == 0 && pending.empty()) {
        changed.notify_all();  // all done: every thread leaves
      } else {
        // This thread takes one of its new items itself.
        for (std::size_t k = 1; k < more.size() && k <= waiting; ++k) changed.notify_one();
      }
      more.clear();
    }
  };
  {
    const std::lock_guard guard(lock);
    while (helpers.size() + 1 < std::min(threads, most) && start(worker)) {
    }
  }
  worker(worker, 0);
  // Every thread is started by a busy one, and none is busy any more.
  for (auto& h : helpers) h.join();
  if (failure) std::rethrow_exception(failure);
}

unsigned threadCount(unsigned maxThreads) {
  if (maxThreads != 0) return maxThreads;
  return std::min(usableProcessors(), 8u);
}

// The most threads the walk grows to while its listings wait on the disk.
unsigned mostThreads(unsigned maxThreads) {
  if (maxThreads != 0) return maxThreads;
  return 4 * threadCount(0);
}

// Folders of other tools that the walk never enters, whatever they hold.
bool isNeverEntered(std::string_view name) {
  return name == ".git" || name == ".hg" || name == ".svn" || name == "site-packages" || name == "dist-packages";
}

// Whether a folder's listing is that of a Python virtual environment.
bool isVirtualEnvironment(const Listing& listing) {
  return std::any_of(listing.entries.begin(), listing.entries.end(),
                     [](const Entry& e) { return e.name == "pyvenv.cfg" && e.type != DT_DIR; });
}

std::string joinRelative(const std::string& rel, const std::string& name) {
  return rel.empty() ? name : rel + "/" + name;
}

// A listed folder whose sub-folders are still to be walked. Pending
// sub-folders keep their parent node alive, so open descriptors would grow
// with the number of threads times the depth of the tree. Past a budget a node
// therefore gives its descriptor up, and its children are reached from the
// nearest ancestor that kept one, one component at a time, each opened with
// O_NOFOLLOW: slower, but never following a link and never running out.
class Node {
 public:
  // A root: its descriptor stays open for the whole walk.
  explicit Node(int fd) : fd_(fd) {}
  // A folder below parent, opened as fd (or -1 when it gave its descriptor up).
  Node(std::shared_ptr<const Node> parent, std::string name, int fd, std::atomic<int>* held)
      // Only a node without a descriptor needs the way back up.
      : parent_(fd < 0 ? std::move(parent) : nullptr), name_(std::move(name)), fd_(fd), held_(held) {}
  ~Node() {
    if (fd_ < 0) return;
    ::close(fd_);
    if (held_ != nullptr) held_->fetch_sub(1);
  }
  Node(const Node&) = delete;
  Node& operator=(const Node&) = delete;

  // Opens the sub-folder name of this folder; the caller owns the result (-1
  // when it cannot be opened).
  int openChild(const std::string& name) const {
    if (fd_ >= 0) return sys::openat(fd_, name.c_str(), kOpenFolder);
    const int self = parent_->openChild(name_);
    if (self < 0) return -1;
    const int child = sys::openat(self, name.c_str(), kOpenFolder);
    ::close(self);
    return child;
  }

 private:
  std::shared_ptr<const Node> parent_;
  std::string name_;
  int fd_;
  std::atomic<int>* held_ = nullptr;
};

// Descriptors one walk keeps open for pending sub-folders (besides the roots
// and the few each running task uses for a moment): a small share of the
// process's limit, as every other cleaner of a scan walks at the same time.
int heldDescriptorBudget() {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return 64;
  return static_cast<int>(std::clamp<rlim_t>(limit.rlim_cur / 8, 4, 64));
}

// The git work tree folders of the walk lie in. It is opened when a candidate
// in it first asks: most folders hold no candidate, so most repositories of a
// walk are never read.
class WorkTree {
 public:
  // The work tree whose top is top, the folder topRel below a root (it holds
  // a `.git`); or, with upward, the work tree that the root top lies in.
  WorkTree(fs::path top, std::string topRel, bool upward)
      : top_(std::move(top)), topRel_(std::move(topRel)), upward_(upward) {}

  // Whether the index tracks anything in the folder rel below the root.
  bool tracksAnythingIn(const std::string& rel) const {
    std::call_once(opened_, [this] {
      open();
      ready_.store(true, std::memory_order_release);
    });
    if (!index_) return false;
    const std::string inner = topRel_.empty() ? rel : rel.substr(topRel_.size() + 1);
    return index_->tracksAnythingIn(prefix_ + inner);
  }

  // The same, unless another thread is reading the index at this moment:
  // nothing then, rather than waiting for it (the first read of a process
  // sets libgit2 up, which takes milliseconds).
  std::optional<bool> tracksAnythingInUnlessBusy(const std::string& rel) const {
    if (!ready_.load(std::memory_order_acquire) && claimed_.exchange(true)) return std::nullopt;
    return tracksAnythingIn(rel);
  }

 private:
  void open() const {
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

  fs::path top_;
  std::string topRel_;
  bool upward_;
  mutable std::once_flag opened_;
  mutable std::atomic<bool> claimed_{false};  // some thread reads the index, or has read it
  mutable std::atomic<bool> ready_{false};    // it has been read
  mutable std::shared_ptr<const GitIndex> index_;
  mutable std::string prefix_;  // the root's path in the work tree, with a final "/"; empty at the top
};

bool hasEntry(const Listing& listing, std::string_view name) {
  return std::any_of(listing.entries.begin(), listing.entries.end(), [&](const Entry& e) { return e.name == name; });
}

// A folder still to be listed: name, opened through its parent.
struct WorkItem {
  std::shared_ptr<const Node> parent;
  std::string name;
  std::size_t root;
  std::string rel;                       // the folder below its root; empty for the root
  std::shared_ptr<const WorkTree> tree;  // the git work tree it lies in, if any may
};

struct Candidate {
  std::size_t spec;
  std::size_t root;
  std::string rel;
  std::optional<Identity> identity;  // absent when the folder could not be stat-ed
  std::size_t measurement;  // its ticket with the Sizing; kNotMeasured for one that is recent or touches an exclusion
  // The work tree whose index is still to be asked whether it tracks
  // anything in the folder (it was being read when the folder was found).
  std::shared_ptr<const WorkTree> untestedIn;
  std::vector<std::string> markers;  // the siblings that made it an artefact
  // Why the folder is kept although it is an artefact (a build folder that
  // holds a release archive); empty for one offered.
  std::string keptBecause = {};
  bool recent = false;  // changed within the keep-recent days: held back, never measured
};

constexpr std::size_t kNotMeasured = SIZE_MAX;

// Measures the folders the walk finds while the walk goes on: each is handed
// to the sizer's walkers (add) as soon as it passes its tests, and the walk
// never waits for a measurement. A folder is known by its ticket, so the
// order in which measurements finish changes nothing. A folder handed over
// again (the same device and inode, reached through another root) is
// measured once.
class Sizing {
 public:
  // maxThreads folders at once; 0: as many as keep the walkers busy.
  explicit Sizing(unsigned maxThreads) : batch_(maxThreads) {}

  // Queues the folder at path for measuring; returns its ticket.
  std::size_t add(const fs::path& path, const std::optional<Identity>& identity) {
    const std::lock_guard guard(lock_);
    if (identity) {
      if (const auto known = tickets_.find(*identity); known != tickets_.end()) return known->second;
    }
    const std::size_t ticket = batch_.add(path);
    if (identity) tickets_.emplace(*identity, ticket);
    return ticket;
  }

  // Waits until every folder handed over is measured; the measurements by ticket.
  std::vector<DirectorySizer::Measurement> results() { return batch_.results(); }

 private:
  DirectorySizer::Batch batch_;
  std::mutex lock_;
  std::map<Identity, std::size_t> tickets_;
};

// The path of rel (never empty) below root, as root / rel gives it, without
// splitting the whole path into components.
std::string below(const fs::path& root, const std::string& rel) {
  std::string out = root.native();
  if (!out.empty() && out.back() != '/') out += '/';
  out += rel;
  return out;
}

// Whether deleting the folder at resolved would touch an excluded folder: it
// is one, lies inside one or holds one.
bool touchesExclusion(const std::string& resolved, const std::unordered_set<std::string>& exclusions) {
  return std::any_of(exclusions.begin(), exclusions.end(), [&](const std::string& e) {
    return e == resolved || strictlyBelow(resolved, e) || strictlyBelow(e, resolved);
  });
}

class Walk {
 public:
  Walk(const std::vector<Spec>& specs, const std::vector<fs::path>& roots, const std::vector<fs::path>& resolvedRoots,
       const std::vector<fs::path>& searchWithin, const std::unordered_set<std::string>& exclusions,
       std::int64_t keepRecentDays, std::chrono::system_clock::time_point now, unsigned threads, Sizing& sizing)
      : specs_(specs),
        roots_(roots),
        resolvedRoots_(resolvedRoots),
        searchWithin_(searchWithin),
        exclusions_(exclusions),
        keepRecentDays_(keepRecentDays),
        now_(now),
        sizing_(sizing),
        found_(threads) {
    // The first artefact kind of a name wins.
    for (std::size_t i = 0; i < specs.size(); ++i) {
      const std::string_view name = specs[i].dirName;
      if (name.size() > 1 && name.ends_with('*')) {
        byPrefix_.emplace_back(name.substr(0, name.size() - 1), i);
      } else {
        byName_.emplace(name, i);
      }
    }
  }

  // The artefact kind a folder name names, if any.
  std::optional<std::size_t> match(const std::string& name) const {
    if (const auto exact = byName_.find(name); exact != byName_.end()) return exact->second;
    for (const auto& [prefix, index] : byPrefix_) {
      if (name.size() > prefix.size() && name.starts_with(prefix)) return index;
    }
    return std::nullopt;
  }

  // Lists one folder on thread worker: tests its artefact folders, hands
  // those that pass to the sizer and puts its other sub-folders into more.
  // Returns whether opening and listing the folder waited on the disk.
  bool folder(unsigned worker, const WorkItem& item, std::vector<WorkItem>& more) {
    WaitProbe probe;
    probe.start();
    int fd = item.parent->openChild(item.name);
    if (fd < 0) return probe.waited(0);
    const Listing listing = listFolder(fd);
    const bool waited = probe.waited(listing.entries.size());
    if (isVirtualEnvironment(listing)) {
      ::close(fd);
      return waited;
    }
    auto tree = item.tree;
    if (hasEntry(listing, ".git")) {
      tree = std::make_shared<const WorkTree>(item.rel.empty() ? roots_[item.root] : roots_[item.root] / item.rel,
                                              item.rel, false);
    }
    std::vector<std::string> subFolders;
    for (const auto& e : listing.entries) {
      if (isNeverEntered(e.name)) continue;
      struct stat st {};
      bool haveStat = false;
      if (entryType(fd, e, st, haveStat) != DT_DIR) continue;
      const auto spec = match(e.name);
      if (!spec) {
        if (!isExcluded(item.root, joinRelative(item.rel, e.name))) subFolders.push_back(e.name);
      } else {
        consider(fd, e.name, *spec, listing, haveStat ? &st : nullptr, item, tree, found_[worker]);
      }
    }
    if (subFolders.empty()) {
      ::close(fd);
      return waited;
    }
    if (held_.fetch_add(1) >= budget_) {
      held_.fetch_sub(1);
      ::close(fd);
      fd = -1;
    }
    const auto self = std::make_shared<const Node>(item.parent, item.name, fd, fd >= 0 ? &held_ : nullptr);
    for (auto& name : subFolders) more.push_back({self, name, item.root, joinRelative(item.rel, name), tree});
    return waited;
  }

  // Everything found, in no particular order.
  std::vector<Candidate> found() && {
    std::vector<Candidate> all;
    for (auto& part : found_) std::move(part.begin(), part.end(), std::back_inserter(all));
    return all;
  }

 private:
  // Whether the folder rel below a root is one the user excluded.
  bool isExcluded(std::size_t root, const std::string& rel) const {
    return !exclusions_.empty() && exclusions_.contains(below(resolvedRoots_[root], rel));
  }

  // Applies the age, marker and protected-archive tests to the artefact folder
  // name in parentFd, and adds it to found when it passes them, handing it to
  // the sizer unless it touches an exclusion (then it cannot be kept).
  void consider(int parentFd, const std::string& name, std::size_t specIndex, const Listing& siblings,
                const struct stat* known, const WorkItem& parent, const std::shared_ptr<const WorkTree>& tree,
                std::vector<Candidate>& found) const {
    const Spec& spec = specs_[specIndex];
    struct stat st {};
    const bool haveStat = known != nullptr || sys::fstatat(parentFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
    if (known != nullptr) st = *known;
    if (haveStat && !S_ISDIR(st.st_mode)) return;  // replaced since the listing
    // A recent folder goes through every other test too, so that what is
    // counted as held back is exactly what a period of 0 days would offer.
    const bool recent = haveStat && isRecent(modificationTime(st), now_, keepRecentDays_);
    if (!spec.requiresSibling.empty() &&
        (!siblings.complete || !hasRequiredSiblings(spec.requiresSibling, siblings.entries)))
      return;
    if (!spec.requiresInside.empty() && !holdsAll(parentFd, name, spec.requiresInside)) return;
    const std::string rel = joinRelative(parent.rel, name);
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
    const fs::path path(below(roots_[parent.root], rel));
    const auto identity = haveStat ? std::optional<Identity>({st.st_dev, st.st_ino}) : std::nullopt;
    if (spec.dirName == "build") {
      if (auto kept = keptBuildReason(searchForArchive(parentFd, name, path, searchWithin_), path)) {
        found.push_back({specIndex, parent.root, rel, identity, kNotMeasured, nullptr, {}, std::move(*kept)});
        return;
      }
    }
    const bool measured =
        !recent && (exclusions_.empty() || !touchesExclusion(below(resolvedRoots_[parent.root], rel), exclusions_));
    const std::size_t ticket = measured ? sizing_.add(path, identity) : kNotMeasured;
    found.push_back({specIndex,
                     parent.root,
                     rel,
                     identity,
                     ticket,
                     std::move(untestedIn),
                     markersAmong(spec.requiresSibling, siblings.entries),
                     {},
                     recent});
  }

  const std::vector<Spec>& specs_;
  const std::vector<fs::path>& roots_;
  const std::vector<fs::path>& resolvedRoots_;
  const std::vector<fs::path>& searchWithin_;          // where a build folder's links may be followed
  const std::unordered_set<std::string>& exclusions_;  // normal forms
  std::int64_t keepRecentDays_;
  std::chrono::system_clock::time_point now_;
  Sizing& sizing_;
  std::unordered_map<std::string_view, std::size_t> byName_;
  std::vector<std::pair<std::string_view, std::size_t>> byPrefix_;  // name patterns, in spec order
  std::vector<std::vector<Candidate>> found_;                       // one list per thread
  std::atomic<int> held_{0};
  int budget_ = heldDescriptorBudget();
};

fs::path resolvedOrAsIs(const fs::path& path) {
  char* resolved = ::realpath(path.c_str(), nullptr);
  if (resolved == nullptr) return path;
  fs::path result(resolved);
  std::free(resolved);
  return result;
}

// Sorts the candidates into their fixed order and keeps each folder once:
// duplicates (by identity or resolved path) and folders inside another kept
// one are dropped, and so are folders that touch an exclusion.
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

// An artefact folder as its project shows it: the configured root it was
// found under and the project's name, the folder that holds it; its size
// is filled in once measured.
TargetPath projectPath(const fs::path& root, const std::string& rel, fs::path path) {
  const auto slash = rel.rfind('/');
  if (slash == std::string::npos) {
    // Right in the root: the project is the root itself.
    return {std::move(path), 0, root, root.filename().string()};
  }
  const auto start = rel.rfind('/', slash - 1);
  const auto from = start == std::string::npos ? 0 : start + 1;
  return {std::move(path), 0, root, rel.substr(from, slash - from)};
}

std::string joined(const std::vector<std::string>& parts, std::string_view separator) {
  std::string out;
  for (const auto& p : parts) {
    if (!out.empty()) out += separator;
    out += p;
  }
  return out;
}

}  // namespace

PerProjectCleaner::PerProjectCleaner(std::vector<std::filesystem::path> roots, std::vector<ArtifactSpec> specs,
                                     std::int64_t keepRecentDays, std::chrono::system_clock::time_point now,
                                     unsigned maxThreads)
    : roots_(std::move(roots)),
      specs_(std::move(specs)),
      keepRecentDays_(keepRecentDays),
      now_(now),
      maxThreads_(maxThreads) {}

PerProjectCleaner PerProjectCleaner::withHome(std::filesystem::path home) const {
  PerProjectCleaner copy = *this;
  copy.home_ = std::move(home);
  return copy;
}

PerProjectCleaner PerProjectCleaner::withExclusions(std::vector<std::filesystem::path> exclusions) const {
  PerProjectCleaner copy = *this;
  copy.exclusions_ = std::move(exclusions);
  return copy;
}

std::vector<CleanTarget> PerProjectCleaner::scan() const {
  HeldBack ignored;
  return scanCountingHeldBack(ignored);
}

std::vector<CleanTarget> PerProjectCleaner::scanCountingHeldBack(HeldBack& heldBack) const {
  if (roots_.empty() || specs_.empty()) return {};

  std::vector<fs::path> resolvedRoots;
  for (const auto& r : roots_) resolvedRoots.push_back(resolvedOrAsIs(r));
  std::unordered_set<std::string> exclusions;
  for (const auto& e : exclusions_) {
    if (auto normal = normalForm(e)) exclusions.insert(std::move(*normal).native());
  }

  std::vector<WorkItem> start;
  std::set<Identity> rootIdentities;
  for (std::size_t i = 0; i < roots_.size(); ++i) {
    const std::string& resolved = resolvedRoots[i].native();
    if (std::any_of(exclusions.begin(), exclusions.end(),
                    [&](const std::string& e) { return e == resolved || strictlyBelow(resolved, e); }))
      continue;  // all of it is excluded
    // The root itself may be reached through links; below it none is followed.
    const int fd = sys::open(roots_[i].c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) continue;
    auto handle = std::make_shared<const Node>(fd);
    struct stat st {};
    if (sys::fstat(fd, &st) == 0 && !rootIdentities.insert({st.st_dev, st.st_ino}).second) continue;
    start.push_back({std::move(handle), ".", i, "", std::make_shared<const WorkTree>(roots_[i], "", true)});
  }

  std::vector<fs::path> searchWithin = resolvedRoots;
  if (!home_.empty()) searchWithin.push_back(resolvedOrAsIs(home_));
  const unsigned most = std::max(threadCount(maxThreads_), mostThreads(maxThreads_));
  Sizing sizing(maxThreads_);
  Walk walk(specs_, roots_, resolvedRoots, searchWithin, exclusions, keepRecentDays_, now_, most, sizing);
  runPool(std::move(start), threadCount(maxThreads_), most,
          [&](unsigned worker, const WorkItem& item, std::vector<WorkItem>& more) {
            return walk.folder(worker, item, more);
          });
  // Everything but the sizes is done while the walkers finish the last
  // measurements: the index tests left for afterwards, the settling, the
  // targets' paths.
  auto found = std::move(walk).found();
  std::erase_if(found, [](const Candidate& c) { return c.untestedIn && c.untestedIn->tracksAnythingIn(c.rel); });
  // Artefacts that are the user's own after all, each with why.
  const auto offered =
      std::stable_partition(found.begin(), found.end(), [](const Candidate& c) { return c.keptBecause.empty(); });
  std::vector<Candidate> keptBack(std::make_move_iterator(offered), std::make_move_iterator(found.end()));
  found.erase(offered, found.end());
  auto kept = settle(std::move(found), resolvedRoots, exclusions);
  heldBack.recentFolders += static_cast<std::size_t>(std::erase_if(kept, [](const Candidate& c) { return c.recent; }));
  // One target per artefact kind, its folders in the candidates' order.
  struct Kind {
    std::vector<fs::path> folders;
    std::vector<TargetPath> explained;
    std::set<std::string> markers;
    std::int64_t total = 0;
    bool partial = false;
    std::vector<LeftOutPath> leftOut;
  };
  std::vector<Kind> kinds(specs_.size());
  for (const Candidate& c : settle(std::move(keptBack), resolvedRoots, exclusions)) {
    auto shown = projectPath(roots_[c.root], c.rel, below(roots_[c.root], c.rel));
    shown.sizeBytes = -1;  // not measured
    kinds[c.spec].leftOut.push_back({std::move(shown), c.keptBecause});
  }
  for (const Candidate& c : kept) {
    Kind& k = kinds[c.spec];
    fs::path path(below(roots_[c.root], c.rel));
    k.folders.push_back(path);
    k.explained.push_back(projectPath(roots_[c.root], c.rel, std::move(path)));
    k.markers.insert(c.markers.begin(), c.markers.end());
  }

  const auto measurements = sizing.results();
  std::vector<std::size_t> nextOfKind(specs_.size(), 0);
  for (const Candidate& c : kept) {
    const auto& size = measurements[c.measurement];  // every kept folder was measured: none touches an exclusion
    Kind& k = kinds[c.spec];
    TargetPath& explained = k.explained[nextOfKind[c.spec]++];
    explained.sizeBytes = size.bytes;
    explained.sharedBytes = size.sharedBytes;
    k.total = saturatingAdd(k.total, size.bytes);
    k.partial = k.partial || size.hadErrors;
  }

  std::vector<CleanTarget> targets;
  for (std::size_t s = 0; s < specs_.size(); ++s) {
    auto& [folders, explained, markers, total, partial, leftOut] = kinds[s];
    // A kind of which every folder is kept back is still shown, with why.
    if (total < 1 && leftOut.empty()) continue;
    const Spec& spec = specs_[s];
    const int count = static_cast<int>(folders.size());
    std::vector<std::string> markerList(markers.begin(), markers.end());
    targets.push_back(
        CleanTarget("per-project-" + spec.dirName, L10n::t("cleaner.perProject.target", spec.dirName, count),
                    Family::perProject, CleanKind::path(std::move(folders)), total, spec.reversibility, spec.regenCost,
                    spec.level, partial ? CleanTarget::partialSizeNote() : std::string())
            .explained(std::move(explained),
                       {TargetOrigin::Rule::artefact, id_, spec.dirName, joined(markerList, ", "), {}, {}})
            .leavingOut(std::move(leftOut)));
  }
  return targets;
}

std::vector<PerProjectCleaner::ArtifactSpec> PerProjectCleaner::standardSpecs() {
  using enum Level;
  using enum RegenCost;
  constexpr auto regen = Reversibility::regenerable;
  const std::vector<std::string> none;
  const std::vector<std::string> dotNetProject{"*.csproj|*.fsproj|*.vbproj|*.sln"};
  const std::vector<std::string> unityProject{"Assets", "ProjectSettings"};
  const std::vector<std::string> unrealProject{"*.uproject"};
  return {
      {"node_modules", moderate, regen, redownload, none},
      {"build", moderate, regen, rebuild, none},  // spared when it holds a release archive
      {".dart_tool", safe, regen, reindex, none},
      {"Pods", safe, regen, redownload, none},
      {".gradle", safe, regen, rebuild, none},
      {".next", safe, regen, rebuild, none},
      {".build", safe, regen, rebuild, none},
      {".expo", safe, regen, rebuild, none},
      {".nuxt", safe, regen, rebuild, none},
      {".svelte-kit", safe, regen, rebuild, none},
      {".astro", safe, regen, rebuild, none},
      {".parcel-cache", safe, regen, rebuild, none},
      {".turbo", safe, regen, rebuild, none},
      {".angular", safe, regen, rebuild, none},
      {".nx", safe, regen, rebuild, none},
      {".output", moderate, regen, rebuild, {"nuxt.config.js|nuxt.config.ts|nuxt.config.mjs"}},
      {".cache", moderate, regen, rebuild, {"gatsby-config.js|gatsby-config.ts|gatsby-config.mjs|gatsby-config.cjs"}},
      {"bin", safe, regen, rebuild, dotNetProject},
      {"obj", safe, regen, rebuild, dotNetProject},
      {".scala-build", safe, regen, rebuild, none},
      {".bloop", moderate, regen, rebuild, none},
      {".metals", moderate, regen, reindex, none},
      {"__pycache__", safe, regen, rebuild, none},
      {".pytest_cache", safe, regen, rebuild, none},
      {".mypy_cache", safe, regen, rebuild, none},
      {".ruff_cache", safe, regen, rebuild, none},
      {".tox", moderate, regen, redownload, none},
      {"_build", safe, regen, rebuild, {"mix.exs|rebar.config"}},
      {".zig-cache", safe, regen, rebuild, none},
      {"zig-cache", safe, regen, rebuild, none},
      {".terraform", safe, regen, redownload, none},
      {"Library", aggressive, regen, rebuild, unityProject},
      {"Temp", safe, regen, rebuild, unityProject},
      {"DerivedDataCache", safe, regen, rebuild, unrealProject},
      {"Intermediate", safe, regen, rebuild, unrealProject},
  };
}

bool PerProjectCleaner::isProjectFolder(const std::vector<std::string>& names) {
  static const auto kinds = catalogueSpecs();
  const auto has = [&](std::string_view pattern) {
    return std::any_of(names.begin(), names.end(), [&](const std::string& n) { return satisfies(pattern, n); });
  };
  if (has(".git|package.json")) return true;
  return std::any_of(kinds.begin(), kinds.end(), [&](const ArtifactSpec& k) {
    return !k.requiresSibling.empty() && std::all_of(k.requiresSibling.begin(), k.requiresSibling.end(), has);
  });
}

std::vector<PerProjectCleaner::ArtifactSpec> PerProjectCleaner::catalogueSpecs() {
  using enum Level;
  using enum RegenCost;
  constexpr auto regen = Reversibility::regenerable;
  const std::vector<std::string> none;
  auto specs = standardSpecs();
  const std::vector<ArtifactSpec> more{
      // Cargo's build directory ("target" beside Cargo.toml, The Cargo Book:
      // Build Cache) and Maven's (${project.build.directory}, the POM
      // reference's Build settings): one name, either manifest.
      {"target", moderate, regen, rebuild, {"Cargo.toml|pom.xml"}},
      // CLion's CMake profiles build into cmake-build-<profile> (CLion help:
      // CMake profiles, "Build directory").
      {"cmake-build-*", moderate, regen, rebuild, {"CMakeLists.txt"}},
      // A virtual environment holds pyvenv.cfg at its top (Python docs: venv,
      // "How venvs work"); its packages must be installed again.
      {".venv", moderate, regen, redownload, none, {"pyvenv.cfg"}},
      {"venv", moderate, regen, redownload, none, {"pyvenv.cfg"}},
      // Stack's work directory beside stack.yaml (Stack docs: stack work directories).
      {".stack-work", moderate, regen, rebuild, {"stack.yaml"}},
      // cabal v2-build's build directory (Cabal user guide: dist-newstyle).
      {"dist-newstyle", moderate, regen, rebuild, {"cabal.project|*.cabal"}},
      // elm make's compiled-module cache beside elm.json (Elm guide: elm.json).
      {"elm-stuff", safe, regen, rebuild, {"elm.json"}},
      // zig build's default install prefix beside build.zig (Zig build system guide).
      {"zig-out", moderate, regen, rebuild, {"build.zig"}},
      // The Android Gradle plugin's externalNativeBuild intermediates (Android
      // developers: Configure CMake, ".cxx").
      {".cxx", safe, regen, rebuild, {"build.gradle|build.gradle.kts"}},
      // Jekyll's output and cache beside _config.yml (Jekyll docs: Directory
      // structure; Configuration, cache_dir).
      {"_site", moderate, regen, rebuild, {"_config.yml"}},
      {".jekyll-cache", safe, regen, rebuild, {"_config.yml"}},
  };
  specs.insert(specs.end(), more.begin(), more.end());
  return specs;
}

}  // namespace vorn
