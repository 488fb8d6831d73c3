#pragma once

#include <cstdint>
#include <functional>

namespace vorn {

// Which folder (or file) a caller looked at: device and inode as stat
// reported them, so that a walker can tell that what it opened by path is
// that one.
struct FolderIdentity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  friend bool operator==(const FolderIdentity&, const FolderIdentity&) = default;
};

struct FolderIdentityHash {
  std::size_t operator()(const FolderIdentity& id) const {
    return std::hash<std::uint64_t>()(id.inode) ^ (std::hash<std::uint64_t>()(id.device) << 1);
  }
};

// The identity of the open descriptor fd; device and inode 0 when it cannot
// be stat'ed.
FolderIdentity identityOf(int fd);

}  // namespace vorn
