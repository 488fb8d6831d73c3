#pragma once

#include <filesystem>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/disk_space.hpp"

namespace vorn {

// Where the free space of the file system holding the home folder is read:
// the live file system, or a stand-in that tests set.
class FreeSpaceSource {
 public:
  virtual ~FreeSpaceSource() = default;
  // Nothing when the file system cannot be read.
  virtual std::optional<DiskSpace> read() const = 0;
};

// statvfs of the file system holding path, read on every call.
class LiveFreeSpaceSource final : public FreeSpaceSource {
 public:
  explicit LiveFreeSpaceSource(std::filesystem::path path) : path_(std::move(path)) {}
  std::optional<DiskSpace> read() const override { return DiskSpace::current(path_); }

 private:
  std::filesystem::path path_;
};

// Hands out the given readings one per call, then keeps giving the last one.
class StubFreeSpaceSource final : public FreeSpaceSource {
 public:
  explicit StubFreeSpaceSource(std::vector<std::optional<DiskSpace>> readings) : readings_(std::move(readings)) {}
  std::optional<DiskSpace> read() const override {
    const std::lock_guard guard(lock_);
    if (readings_.empty()) return std::nullopt;
    const auto value = readings_[next_];
    if (next_ + 1 < readings_.size()) ++next_;
    return value;
  }

 private:
  std::vector<std::optional<DiskSpace>> readings_;
  mutable std::size_t next_ = 0;
  mutable std::mutex lock_;
};

}  // namespace vorn
