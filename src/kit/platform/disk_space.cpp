#include "platform/disk_space.hpp"

#include <sys/statvfs.h>

#include <algorithm>
#include <limits>

namespace vorn {
namespace {

std::int64_t clampedProduct(unsigned long long blocks, unsigned long long blockSize) {
  constexpr auto max = static_cast<unsigned long long>(std::numeric_limits<std::int64_t>::max());
  if (blockSize != 0 && blocks > max / blockSize) return std::numeric_limits<std::int64_t>::max();
  return static_cast<std::int64_t>(blocks * blockSize);
}

}  // namespace

std::optional<DiskSpace> DiskSpace::current(const std::filesystem::path& path) {
  struct statvfs info {};
  if (::statvfs(path.c_str(), &info) != 0) return std::nullopt;
  const std::int64_t total = clampedProduct(info.f_blocks, info.f_frsize);
  if (total < 1) return std::nullopt;
  return DiskSpace{total, clampedProduct(info.f_bavail, info.f_frsize)};
}

std::int64_t DiskSpace::usedBytes() const { return std::max<std::int64_t>(totalBytes - freeBytes, 0); }

double DiskSpace::usedFraction() const {
  if (totalBytes < 1) return 0.0;
  return std::clamp(static_cast<double>(usedBytes()) / static_cast<double>(totalBytes), 0.0, 1.0);
}

}  // namespace vorn
