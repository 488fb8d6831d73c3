#include "platform/tree_remover.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdio>  // renameat, renameat2
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/fast_paths.hpp"
#include "platform/folder_entries.hpp"
#include "platform/system_calls.hpp"
#include "platform/unique_fd.hpp"
#include "platform/usable_processors.hpp"
#include "util/saturating.hpp"

#if VORN_LINUX_FAST_PATHS
#include <sys/sysmacros.h>
#endif

// How the removal walk works, and why it cannot be redirected.
//
// The item is reached from an open descriptor of the root, one component at a
// time, never through a link. Each folder is then emptied through its own open
// descriptor: an entry is looked at with statx (links not followed) and, unless
// it is a folder, unlinked by name in that folder, which can only ever remove
// that one name, whatever it has become in the meantime. A folder is opened
// with O_NOFOLLOW|O_DIRECTORY and entered only when the descriptor's device and
// inode are those just looked at; a link or another folder swapped in fails
// the check, and the entry is looked at afresh. Once emptied, a folder is
// removed by name in its parent (AT_REMOVEDIR only ever takes an empty folder).
// Other mounts are never entered.
//
// Freed space: a file's blocks are freed when its last link goes. Unlinking a
// file that had one link frees them; for a file of several links the walk
// counts the links it removes, and the blocks count once it has removed as
// many as the file had: a file with links outside the tree frees nothing.
// Only such files are remembered, so ordinary trees pay nothing for this.
//
// Depth: a walk keeps the descriptors of its top and of its deepest few
// folders. An ancestor whose descriptor was closed is reopened through ".." of
// the child just emptied, and accepted only if it is the same folder as
// before; otherwise the path is walked down again by name from the deepest
// folder still held, checking each step. Each folder's listing is read whole
// when it is entered, so closing it loses nothing.
//
// Parallelism: in the first levels below the top, every sub-folder becomes a
// job of its own while the files beside it are unlinked; deeper down a job
// walks its subtree alone. A folder split into jobs counts the jobs still
// open below it; the one that finishes last removes it from its parent and
// tells the parent in turn. Jobs are taken newest first, so a thread finishes
// the subtree at hand before it opens another: descriptors stay bounded by
// the number of threads times (levels + one walk's window). Threads are
// started only as jobs appear, and all are joined before remove() returns.
namespace vorn::TreeRemover {
namespace {
namespace fs = std::filesystem;

constexpr std::size_t kHeldFolders = 16;  // descriptors one deep walk keeps open below its top
constexpr int kParallelLevels = 3;        // levels below the top whose sub-folders become jobs
// Removal threads spend most of their time blocked in the kernel (each unlink
// waits on the file system's journal and the disk), so more of them than
// processors keep more requests in flight: twice the usable processors, up to
// this many, beyond which the file system, not the walk, is the limit.
constexpr unsigned kThreadsPerProcessor = 2;
constexpr unsigned kAutomaticThreads = 32;
constexpr unsigned kMostThreads = 64;
constexpr mode_t kOwnerAll = S_IRWXU;  // what a folder of ours needs to be listed and emptied

// What one look at an entry tells.
struct Look {
  Identity id;
  mode_t mode = 0;
  uid_t owner = 0;
  std::int64_t bytes = 0;   // allocated, as DirectorySizer counts it
  std::uint64_t links = 1;  // hard links, for what is not a folder
  std::uint64_t mountId = 0;
  bool hasMountId = false;
};

// Looks at `name` in folder dirFd without following a link or triggering an
// automount; 0 or the errno.
int look(int dirFd, const char* name, Look& out) {
#if VORN_LINUX_FAST_PATHS
  struct statx sx {};
  const unsigned mask = STATX_TYPE | STATX_MODE | STATX_UID | STATX_INO | STATX_BLOCKS | STATX_NLINK | STATX_MNT_ID;
  if (sys::statx(dirFd, name, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, mask, &sx) != 0) return errno;
  out.id = {makedev(sx.stx_dev_major, sx.stx_dev_minor), static_cast<ino_t>(sx.stx_ino)};
  out.mode = sx.stx_mode;
  out.owner = sx.stx_uid;
  out.bytes = static_cast<std::int64_t>(sx.stx_blocks) * 512;
  out.links = (sx.stx_mask & STATX_NLINK) != 0 && !S_ISDIR(sx.stx_mode) ? sx.stx_nlink : 1;
  out.hasMountId = (sx.stx_mask & STATX_MNT_ID) != 0;
  out.mountId = sx.stx_mnt_id;
  return 0;
#else
  // POSIX knows no mount identity: another file system shows as another
  // device, but a bind mount of the same one cannot be told apart (Linux has
  // those; macOS has none).
  struct stat st {};
  if (sys::fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return errno;
  out.id = {st.st_dev, st.st_ino};
  out.mode = st.st_mode;
  out.owner = st.st_uid;
  out.bytes = static_cast<std::int64_t>(st.st_blocks) * 512;
  out.links = S_ISDIR(st.st_mode) ? 1 : static_cast<std::uint64_t>(st.st_nlink);
  out.hasMountId = false;
  return 0;
#endif
}

bool isFolder(int fd, const Identity& id) {
  struct stat st {};
  return sys::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode) && Identity{st.st_dev, st.st_ino} == id;
}

// Opens folder `name` of dirFd for listing if it still is folder `id`. On
// failure `err` is the errno, or ESTALE when something else is there now.
UniqueFd openFolder(int dirFd, const char* name, const Identity& id, int& err) {
  UniqueFd fd(sys::openat(dirFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (!fd) {
    err = errno;
    return {};
  }
  if (!isFolder(fd.get(), id)) {
    err = ESTALE;
    return {};
  }
  return fd;
}

// Adds the owner permissions to folder `name` of dirFd, ours but not readable,
// through a path-only descriptor checked to be that very folder, so a link
// swapped in is never followed.
bool mendUnreadable(int dirFd, const char* name, const Look& seen) {
#if VORN_LINUX_FAST_PATHS
  UniqueFd fd(sys::openat(dirFd, name, O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!fd || !isFolder(fd.get(), seen.id)) return false;
  // A path-only descriptor takes no fchmod; its /proc entry stands for exactly the file it holds.
  const std::string held = "/proc/self/fd/" + std::to_string(fd.get());
  return ::chmod(held.c_str(), (seen.mode | kOwnerAll) & 07777) == 0;
#else
  // Without a path-only descriptor the folder is changed by name: checked to
  // be that folder first, and never through a link (AT_SYMLINK_NOFOLLOW; a
  // system that cannot change a mode that way refuses, and nothing changes).
  // Something other than a link swapped in between the check and the change
  // gets the owner's permissions added, and only if it is ours.
  Look now;
  if (look(dirFd, name, now) != 0 || now.id != seen.id || !S_ISDIR(now.mode)) return false;
  return ::fchmodat(dirFd, name, (seen.mode | kOwnerAll) & 07777, AT_SYMLINK_NOFOLLOW) == 0;
#endif
}

// Appends the names in folder fd (without "." and ".."); false when reading
// failed part way, in which case the entries not read stay where they are.
bool list(int fd, std::vector<std::string>& names) {
  return forEachEntry(fd, [&](const char* name, unsigned char) { names.emplace_back(name); });
}

// A folder being emptied.
struct Folder {
  UniqueFd fd;       // empty while closed to spare descriptors
  Look seen;         // as it was when entered
  std::string name;  // its name in its parent
  bool mendTried = false;
  bool mended = false;             // owner permissions were added to it
  std::vector<std::string> names;  // its listing, read when entered
  std::size_t next = 0;            // the first name not yet dealt with
};

// One call of remove() on a folder: the shared state of its walks.
class Removal {
 public:
  Removal(const Look& top, const Options& options) : top_(top), stop_(options.stop), freedSoFar_(options.freedSoFar) {}

  std::int64_t freed() const { return freed_.load(); }
  bool stopping() const { return stop_ != nullptr && stop_->load(std::memory_order_relaxed); }

  // Opens folder `name` of parentFd, seen as `seen`, and reads its listing,
  // first adding owner permissions when it is ours and cannot be read. None
  // (with `err` set) when it cannot be opened or is no longer that folder.
  std::optional<Folder> open(int parentFd, const std::string& name, const Look& seen, int& err) {
    Folder f;
    f.fd = openFolder(parentFd, name.c_str(), seen.id, err);
    f.seen = seen;
    f.name = name;
    if (!f.fd && err == EACCES && lacksOwnerAccess(seen) && mendUnreadable(parentFd, name.c_str(), seen)) {
      f.mendTried = f.mended = true;
      f.seen.mode |= kOwnerAll;
      f.fd = openFolder(parentFd, name.c_str(), seen.id, err);
    }
    if (!f.fd) return std::nullopt;
    list(f.fd.get(), f.names);
    return f;
  }

  // Removes everything below the open folder f (f itself stays) with up to
  // `threads` threads, this one included.
  void empty(Folder& f, unsigned threads) {
    if (threads <= 1) return emptyDeep(f);
    maxHelpers_ = threads - 1;
    auto top = std::make_shared<Node>(std::move(f), nullptr);
    split(top, 1);
    work();
    for (auto& helper : helpers_) helper.join();
    helpers_.clear();
  }

 private:
  // Counts what unlinking the file seen as `seen` freed: its blocks, once its
  // last link is gone.
  void unlinked(const Look& seen) {
    if (seen.links <= 1) return count(seen.bytes);
    bool last = false;
    {
      const std::lock_guard lock(linkedLock_);
      auto& removed = linked_[seen.id];
      ++removed.count;
      removed.links = std::max(removed.links, seen.links);
      last = removed.count == removed.links;
    }
    if (last) count(seen.bytes);
  }

  bool lacksOwnerAccess(const Look& seen) const { return seen.owner == self_ && (seen.mode & kOwnerAll) != kOwnerAll; }

  // Another file system, or another mount of the same one (a bind mount), is
  // mounted here; it is left alone, mount point included.
  bool isForeignMount(const Look& seen) const {
    if (seen.id.device != top_.id.device) return true;
    return seen.hasMountId && top_.hasMountId && seen.mountId != top_.mountId;
  }

  // Adds the owner permissions missing on folder f, once, if it is ours: only
  // folders are ever changed, never a file (a file's mode belongs to all its
  // hard links, and unlinking a file needs no permission on the file itself).
  // True when the folder has been mended, by this call or an earlier one (of
  // another thread, perhaps), so that the step that failed is worth one more try.
  bool mend(Folder& f) {
    const std::lock_guard lock(mending_);
    if (!f.mendTried) {
      f.mendTried = true;
      if (lacksOwnerAccess(f.seen) && ::fchmod(f.fd.get(), (f.seen.mode | kOwnerAll) & 07777) == 0) {
        f.seen.mode |= kOwnerAll;
        f.mended = true;
      }
    }
    return f.mended;
  }

  // Unlinks entry `name` of f unless it is a folder; for a folder on the same
  // mount, returns what was seen so that it can be entered. Whatever cannot be
  // removed stays.
  std::optional<Look> dispose(Folder& f, const std::string& name) {
    if (stopping()) return std::nullopt;
    for (int attempt = 0; attempt < 3; ++attempt) {
      Look seen;
      if (const int err = look(f.fd.get(), name.c_str(), seen); err != 0) {
        if (err == EACCES && mend(f)) continue;
        return std::nullopt;
      }
      if (S_ISDIR(seen.mode)) {
        if (isForeignMount(seen)) return std::nullopt;
        return seen;
      }
      if (sys::unlinkat(f.fd.get(), name.c_str(), 0) == 0) {
        unlinked(seen);
        return std::nullopt;
      }
      if (errno == EISDIR) continue;  // a folder took its place since the look
      if (errno == EACCES && mend(f)) continue;
      return std::nullopt;
    }
    return std::nullopt;
  }

  // Opens sub-folder `name` of f for emptying. None when it is gone, is not a
  // folder any more, lies on another mount, or cannot be opened (it is then
  // removed if it happens to be empty).
  std::optional<Folder> enter(Folder& f, const std::string& name) {
    for (int attempt = 0; attempt < 3; ++attempt) {
      const auto seen = dispose(f, name);
      if (!seen) return std::nullopt;
      int err = 0;
      if (auto child = open(f.fd.get(), name, *seen, err)) return child;
      if (err == ELOOP || err == ENOTDIR || err == ESTALE) continue;  // swapped since the look
      removeEmptied(f, name, seen->bytes);
      return std::nullopt;
    }
    return std::nullopt;
  }

  void removeEmptied(Folder& parent, const std::string& name, std::int64_t bytes) {
    if (stopping()) return;  // not emptied, most likely
    for (int attempt = 0; attempt < 2; ++attempt) {
      if (sys::unlinkat(parent.fd.get(), name.c_str(), AT_REMOVEDIR) == 0) {
        count(bytes);
        return;
      }
      if (errno != EACCES || !mend(parent)) return;
    }
  }

  // A folder whose sub-folders are emptied as jobs. `pending` counts its jobs
  // not yet finished, plus one while it is still being split.
  struct Node {
    Node(Folder&& f, std::shared_ptr<Node> up) : folder(std::move(f)), parent(std::move(up)) {}
    Folder folder;
    std::shared_ptr<Node> parent;  // none for the top
    std::atomic<int> pending{1};
  };

  struct Job {
    std::shared_ptr<Node> parent;
    std::string name;
    int level = 0;
  };

  // Unlinks what is not a folder in node, and makes each sub-folder a job.
  void split(const std::shared_ptr<Node>& node, int childLevel) {
    try {
      for (const auto& name : node->folder.names) {
        if (!dispose(node->folder, name)) continue;
        ++node->pending;
        try {
          push({node, name, childLevel});
        } catch (...) {
          --node->pending;
          throw;
        }
      }
    } catch (...) {
      // Out of memory: what was not split stays in place.
    }
    finish(node);
  }

  // Counts one job of node as done; the last removes node from its parent.
  void finish(const std::shared_ptr<Node>& node) {
    if (node->pending.fetch_sub(1) != 1) return;
    node->folder.fd.reset();
    if (!node->parent) {
      const std::lock_guard lock(queue_);
      done_ = true;
      wake_.notify_all();
      return;
    }
    removeEmptied(node->parent->folder, node->folder.name, node->folder.seen.bytes);
    finish(node->parent);
  }

  void run(const Job& job) {
    std::optional<Folder> child;
    try {
      child = enter(job.parent->folder, job.name);
      if (child && job.level < kParallelLevels) {
        // The node takes over this job's count on the parent.
        return split(std::make_shared<Node>(std::move(*child), job.parent), job.level + 1);
      }
      if (child) {
        emptyDeep(*child);
        child->fd.reset();
        removeEmptied(job.parent->folder, job.name, child->seen.bytes);
      }
    } catch (...) {
      // Out of memory: this subtree stays in place.
    }
    finish(job.parent);
  }

  void push(Job job) {
    const std::lock_guard lock(queue_);
    jobs_.push_back(std::move(job));
    if (helpers_.size() < maxHelpers_ && helpers_.size() < jobs_.size()) {
      try {
        helpers_.emplace_back([this] { work(); });
      } catch (...) {
        // No thread to be had: the ones running take the job.
      }
    }
    wake_.notify_one();
  }

  // Runs jobs, newest first, until the whole tree is done.
  void work() {
    for (;;) {
      std::unique_lock lock(queue_);
      wake_.wait(lock, [this] { return done_ || !jobs_.empty(); });
      if (jobs_.empty()) return;
      const Job job = std::move(jobs_.back());
      jobs_.pop_back();
      lock.unlock();
      run(job);
    }
  }

  // Empties f on this thread, at any depth, with at most kHeldFolders + 1
  // descriptors open.
  void emptyDeep(Folder& f) {
    std::vector<Folder> stack;
    stack.push_back(std::move(f));
    for (;;) {
      Folder& current = stack.back();
      if (current.next < current.names.size()) {
        const std::string name = current.names[current.next++];
        if (auto child = enter(current, name)) {
          stack.push_back(std::move(*child));
          if (stack.size() > kHeldFolders + 1) stack[stack.size() - 1 - kHeldFolders].fd.reset();
        }
        continue;
      }
      if (stack.size() == 1) break;
      Folder done = std::move(stack.back());
      stack.pop_back();
      if (!stack.back().fd && !reopen(stack, done.fd.get())) continue;
      done.fd.reset();
      removeEmptied(stack.back(), done.name, done.seen.bytes);
    }
    f = std::move(stack.front());
  }

  // Reopens the closed folder at the top of the stack from the child just
  // emptied, accepting it only if it is the same folder; when the child has
  // moved elsewhere, walks down again by name from the deepest folder still
  // held, checking every step. False when the tree changed beyond that: the
  // folders that could not be found again are dropped (and left in place).
  bool reopen(std::vector<Folder>& stack, int childFd) {
    Folder& parent = stack.back();
    UniqueFd up(sys::openat(childFd, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (up && isFolder(up.get(), parent.seen.id)) {
      parent.fd = std::move(up);
      return true;
    }
    const std::size_t last = stack.size() - 1;
    std::size_t held = last;
    while (!stack[held].fd) --held;  // the walk's top is always held
    for (std::size_t k = held + 1; k <= last; ++k) {
      int err = 0;
      stack[k].fd = openFolder(stack[k - 1].fd.get(), stack[k].name.c_str(), stack[k].seen.id, err);
      if (!stack[k].fd) {
        stack.erase(stack.begin() + static_cast<std::ptrdiff_t>(k), stack.end());
        return false;
      }
      if (k - 1 != 0 && k - 1 + kHeldFolders <= last) stack[k - 1].fd.reset();
    }
    return true;
  }

  void count(std::int64_t bytes) {
    std::int64_t before = freed_.load();
    while (!freed_.compare_exchange_weak(before, saturatingAdd(before, bytes))) {
    }
    if (freedSoFar_ != nullptr) *freedSoFar_ += bytes;
  }

  const Look top_;
  const std::atomic<bool>* const stop_;
  std::atomic<std::int64_t>* const freedSoFar_;
  const uid_t self_ = ::geteuid();
  std::atomic<std::int64_t> freed_{0};
  std::mutex mending_;

  struct IdentityHash {
    std::size_t operator()(const Identity& id) const {
      return std::hash<ino_t>()(id.inode) ^ (std::hash<dev_t>()(id.device) << 1);
    }
  };
  struct Removed {
    std::uint64_t count = 0;  // links of the file this removal unlinked
    std::uint64_t links = 0;  // the most links it was seen with
  };
  std::mutex linkedLock_;
  std::unordered_map<Identity, Removed, IdentityHash> linked_;  // files of several links

  std::mutex queue_;  // guards the four below
  std::condition_variable wake_;
  std::vector<Job> jobs_;
  std::vector<std::thread> helpers_;
  bool done_ = false;
  unsigned maxHelpers_ = 0;
};

// How the walk down to an item holds the folders on its way: path-only where
// the system has such descriptors (they need no read permission), else a
// folder opened for searching.
#if VORN_LINUX_FAST_PATHS
constexpr int kWayFlags = O_PATH | O_DIRECTORY | O_CLOEXEC;
#elif defined(O_SEARCH)
constexpr int kWayFlags = O_SEARCH | O_DIRECTORY | O_CLOEXEC;
#else
constexpr int kWayFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
#endif

enum class Reach { found, absent, refused, unreachable };

// Walks from root down to the folder holding path's item, one component at a
// time and never through a link. On `found`, `parent` is that folder and
// `name` the item's name in it.
Reach reachParent(const fs::path& root, const fs::path& path, UniqueFd& parent, std::string& name) {
  std::vector<std::string> parts;
  for (const auto& part : path.lexically_normal().lexically_relative(root.lexically_normal())) {
    const std::string& text = part.native();
    if (text.empty() || text == ".") continue;
    if (text == "..") return Reach::refused;
    parts.push_back(text);
  }
  if (root.empty() || parts.empty()) return Reach::refused;

  UniqueFd dir(sys::open(root.c_str(), kWayFlags));
  if (!dir) return Reach::refused;
  for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
    UniqueFd next(sys::openat(dir.get(), parts[i].c_str(), kWayFlags | O_NOFOLLOW));
    if (!next) {
      if (errno == ENOENT) return Reach::absent;
      return errno == ELOOP || errno == ENOTDIR ? Reach::refused : Reach::unreachable;
    }
    struct stat st {};
    // With O_PATH a link would be opened as itself rather than refused.
    if (sys::fstat(next.get(), &st) != 0 || !S_ISDIR(st.st_mode)) return Reach::refused;
    dir = std::move(next);
  }
  parent = std::move(dir);
  name = parts.back();
  return Reach::found;
}

void removeFolder(int parentFd, const std::string& name, const Look& top, const Options& options, Outcome& out) {
  const unsigned parallelism = options.parallelism;
  Removal removal(top, options);
  try {
    int err = 0;
    auto folder = removal.open(parentFd, name, top, err);
    if (!folder && (err == ELOOP || err == ENOTDIR || err == ESTALE)) return;  // no longer the folder looked at
    if (folder) {
      const unsigned automatic = std::min(kThreadsPerProcessor * usableProcessors(), kAutomaticThreads);
      removal.empty(*folder, parallelism == 0 ? automatic : std::min(parallelism, kMostThreads));
      folder->fd.reset();
    }
    // Not mended on failure: the folder holding the item is not part of the removal.
    out.fullyRemoved = sys::unlinkat(parentFd, name.c_str(), AT_REMOVEDIR) == 0 || errno == ENOENT;
  } catch (...) {
    out.fullyRemoved = false;
  }
  out.freedBytes = removal.freed();
  out.stopped = !out.fullyRemoved && removal.stopping();
}

}  // namespace

Outcome remove(const fs::path& root, const fs::path& path, const Options& options) {
  Outcome out;
  try {
    UniqueFd parent;
    std::string name;
    switch (reachParent(root, path, parent, name)) {
      case Reach::refused:
        out.refused = true;
        return out;
      case Reach::absent:
        out.fullyRemoved = true;
        return out;
      case Reach::unreachable:
        return out;
      case Reach::found:
        break;
    }
    Look top;
    if (const int err = look(parent.get(), name.c_str(), top); err != 0) {
      out.fullyRemoved = err == ENOENT;
      return out;
    }
    out.existed = true;
    if (options.expected && *options.expected != top.id) {
      out.refused = true;
      return out;
    }
    if (S_ISDIR(top.mode)) {
      removeFolder(parent.get(), name, top, options, out);
    } else if (sys::unlinkat(parent.get(), name.c_str(), 0) == 0) {
      out.freedBytes = top.links <= 1 ? top.bytes : 0;  // its other links keep its blocks
      if (options.freedSoFar != nullptr) *options.freedSoFar += out.freedBytes;
      out.fullyRemoved = true;
    } else {
      out.fullyRemoved = errno == ENOENT;
    }
  } catch (...) {
    out.fullyRemoved = false;
  }
  return out;
}

std::optional<Identity> identify(const fs::path& root, const fs::path& path) {
  try {
    UniqueFd parent;
    std::string name;
    if (reachParent(root, path, parent, name) != Reach::found) return std::nullopt;
    Look seen;
    if (look(parent.get(), name.c_str(), seen) != 0) return std::nullopt;
    return seen.id;
  } catch (...) {
    return std::nullopt;
  }
}

int renameWithin(const fs::path& root, const fs::path& path, const std::string& newName,
                 const std::optional<Identity>& expected) {
  if (newName.empty() || newName == "." || newName == ".." || newName.find('/') != std::string::npos) return EINVAL;
  try {
    UniqueFd parent;
    std::string name;
    switch (reachParent(root, path, parent, name)) {
      case Reach::refused:
        return ELOOP;
      case Reach::absent:
        return ENOENT;
      case Reach::unreachable:
        return EACCES;
      case Reach::found:
        break;
    }
    if (expected) {
      Look seen;
      if (const int err = look(parent.get(), name.c_str(), seen); err != 0) return err;
      if (seen.id != *expected) return ESTALE;
    }
    return sys::renameNoReplace(parent.get(), name.c_str(), parent.get(), newName.c_str());
  } catch (...) {
    return ENOMEM;
  }
}

}  // namespace vorn::TreeRemover
