#pragma once

#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace vorn::TreeRemover {

// Which file an entry is: the device it lives on and its inode number.
struct Identity {
  dev_t device = 0;
  ino_t inode = 0;
  bool operator==(const Identity&) const = default;
};

struct Outcome {
  // Allocated bytes of the entries actually removed: exactly what
  // DirectorySizer::measure(path) reports before the removal minus what it
  // reports afterwards. For a folder that is everything removed below it (the
  // folder's own allocation is not counted, as the sizer does not count it);
  // for a file or a link, its own allocation. A file of several hard links
  // counts once its last link is removed: one whose other links stay outside
  // frees nothing. A partly removed folder reports what did go.
  std::int64_t freedBytes = 0;
  bool existed = false;       // something was found at the path
  bool fullyRemoved = false;  // nothing is left at the path (also when nothing was there)
  bool refused = false;       // not safely reachable below root, or not the expected item: nothing touched
  bool stopped = false;       // Options::stop ended the walk before it was done
};

struct Options {
  // When set, the item at the path must still be this file (for instance the
  // one a caller checked earlier); anything else there is refused untouched.
  std::optional<Identity> expected;
  // Threads that empty independent sub-folders at once, the calling one
  // included: 0 lets the library choose (twice the processors this process may
  // run on, at most 32, as removal threads mostly wait on the disk), 1 keeps
  // all the work on the calling thread. Threads are started only for folders
  // that have sub-folders, and all have ended when remove() returns.
  unsigned parallelism = 0;
  // When set, the walk looks at it before every entry and, once it is true,
  // ends as soon as each thread has finished the entry at hand: what was not
  // reached stays in place and the outcome says stopped. Safe to set from a
  // signal handler.
  const std::atomic<bool>* stop = nullptr;
  // When set, the bytes of every entry removed are added to it as they go, so
  // another thread can watch the removal's progress while it runs.
  std::atomic<std::int64_t>* freedSoFar = nullptr;
};

// Removes what lies at `path` (a file, a link, or a folder with everything in
// it) without ever following a symbolic link and without leaving `root`.
//
// `root` is an existing folder; it may itself be reached through links.
// `path` must lie strictly below it, and is reached by walking down from an
// open descriptor of `root` one component at a time (O_NOFOLLOW): a component
// that is a link, or not a folder, refuses the removal (nothing is touched).
// Everything is then removed relative to open descriptors of parents, and a
// folder is entered only once its descriptor proves to be the folder that was
// looked at, so swapping a folder for a link (or another folder) while the
// removal runs cannot redirect it. Links, FIFOs, sockets and devices are
// unlinked, never opened. Trees of any depth are removed with a small, fixed
// number of descriptors.
//
// Missing owner permissions on folders we own (inside the removed tree) are
// added once, through their descriptor, and the failed step retried; files are
// never chmod-ed (their mode is shared by every hard link to them), and nothing
// above the item is ever changed. The tree is the file system and mount of the
// item itself: other mounts inside it (bind mounts of the same disk included)
// are not entered, and their mount points stay. Whatever cannot be removed is
// left in place, the rest still goes, and the outcome is then not fully
// removed. Never throws; safe to call from several threads at once.
Outcome remove(const std::filesystem::path& root, const std::filesystem::path& path, const Options& options = {});

// The identity of what lies at `path`, reached exactly as remove() reaches it
// (so it can be handed back through Options::expected); none when the path is
// refused or nothing is there.
std::optional<Identity> identify(const std::filesystem::path& root, const std::filesystem::path& path);

// Renames the item at `path` to `newName` in the same folder, reached as
// remove() reaches it (never through a link, never leaving root), with
// renameat2's RENAME_NOREPLACE: an entry already called newName is never
// replaced. When `expected` is set, the item must be that file. Returns 0, or
// the errno of the step that failed: ELOOP or ENOTDIR when the path is not
// safely reachable, ESTALE when the item is not the expected one, ENOENT when
// nothing is there, EEXIST when newName is taken, and whatever renameat2 says
// (EBUSY for a mount point, EACCES or EPERM for a folder we may not change,
// EINVAL where the file system has no such rename).
[[nodiscard]] int renameWithin(const std::filesystem::path& root, const std::filesystem::path& path,
                               const std::string& newName, const std::optional<Identity>& expected = std::nullopt);

}  // namespace vorn::TreeRemover
