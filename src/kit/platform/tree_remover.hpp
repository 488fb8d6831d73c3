#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <optional>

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
  // for a file or a link, its own allocation. A partly removed folder reports
  // what did go.
  std::int64_t freedBytes = 0;
  bool existed = false;       // something was found at the path
  bool fullyRemoved = false;  // nothing is left at the path (also when nothing was there)
  bool refused = false;       // not safely reachable below root, or not the expected item: nothing touched
};

struct Options {
  // When set, the item at the path must still be this file (for instance the
  // one a caller checked earlier); anything else there is refused untouched.
  std::optional<Identity> expected;
  // Threads that empty independent sub-folders at once, the calling one
  // included: 0 lets the library choose (the processors, at most 8), 1 keeps
  // all the work on the calling thread. Threads are started only for folders
  // that have sub-folders, and all have ended when remove() returns.
  unsigned parallelism = 0;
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

}  // namespace vorn::TreeRemover
