#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

namespace vorn {

// Capacity of one volume.
struct DiskSpace {
  std::int64_t totalBytes = 0;
  std::int64_t freeBytes = 0;  // space available to the user

  // The volume holding path; nothing when it cannot be read or reports no capacity.
  static std::optional<DiskSpace> current(const std::filesystem::path& path);

  std::int64_t usedBytes() const;
  double usedFraction() const;

  friend bool operator==(const DiskSpace&, const DiskSpace&) = default;
};

}  // namespace vorn
