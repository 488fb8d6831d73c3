#pragma once

#include <cstdint>
#include <filesystem>

namespace vorn::DirectorySizer {

struct Measurement {
  std::int64_t bytes = 0;  // allocated bytes on disk
  bool hadErrors = false;  // part of the tree could not be read: bytes is a lower bound
};

// Allocated size of what lies at path: 0 when nothing exists; a file's (or
// link's) own allocation; for a folder, everything below it (not the folder
// itself), hidden entries included, every hard link counted, links never
// followed. Synchronous and thread-safe; never fails.
Measurement measure(const std::filesystem::path& path);

inline std::int64_t size(const std::filesystem::path& path) { return measure(path).bytes; }

}  // namespace vorn::DirectorySizer
