#pragma once

#include <cstdint>
#include <filesystem>

namespace vorn::TreeRemover {

struct Outcome {
  std::int64_t freedBytes = 0;  // allocated bytes of the entries actually removed
  bool existed = false;         // something was there to remove
  bool fullyRemoved = false;    // nothing is left at the path
};

// Removes what lies at `path` (a file, a link, or a folder with everything in
// it) without ever following a symbolic link and without leaving `root`.
//
// `root` is an existing folder; it may itself be reached through links.
// `path` must lie strictly below it, and is reached by walking down from an
// open descriptor of `root` one component at a time (O_NOFOLLOW): a component
// that is a link, or not a folder, refuses the removal (nothing is touched).
// Everything is then removed relative to open descriptors of parents, so
// swapping a folder for a link while the removal runs cannot redirect it.
// Missing owner-write permission on folders we own is repaired (through their
// descriptor) and the removal retried once; files are never chmod-ed. Other
// mounts inside the tree are not entered: their mount points stay, and the
// outcome is then not fully removed. Never throws.
Outcome remove(const std::filesystem::path& root, const std::filesystem::path& path);

}  // namespace vorn::TreeRemover
