#pragma once

#include <cstdint>
#include <mutex>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/folder_identity.hpp"

namespace vorn {

// A file with more than one hard link, as one walker met it.
struct LinkedFile {
  FolderIdentity identity;  // device and inode of the file
  std::uint64_t links = 0;  // its link count when met
  std::int64_t bytes = 0;
};

// The hard-linked files of one measurement: how many of each file's links the
// walk met. A file of several links frees its blocks only when every link
// goes, so it counts once, and only when all of its links lie in the tree.
// Safe to use from several threads.
class LinkedFiles {
 public:
  // Adds what one walker met.
  void add(const std::vector<LinkedFile>& met);
  // The bytes of the files all of whose links were met, and of those with
  // links elsewhere, each file once; sums saturate.
  std::pair<std::int64_t, std::int64_t> bytesInsideAndShared() const;

 private:
  struct Seen {
    std::uint64_t met = 0;
    std::uint64_t links = 0;
    std::int64_t bytes = 0;
  };
  mutable std::mutex lock_;
  std::unordered_map<FolderIdentity, Seen, FolderIdentityHash> files_;
};

}  // namespace vorn
