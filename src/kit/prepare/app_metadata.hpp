#pragma once

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>

namespace vorn {

// When applications were last used. Implementations are immutable and may be
// used from any thread.
class AppMetadata {
 public:
  using TimePoint = std::chrono::system_clock::time_point;
  virtual ~AppMetadata() = default;
  // The last time the application bundle at `bundle` was used, if known.
  virtual std::optional<TimePoint> lastUsed(const std::filesystem::path& bundle) const = 0;
};

// Spotlight's last-used date ("/usr/bin/mdls", asked only where it exists),
// and otherwise the bundle's latest modification date.
class LiveAppMetadata final : public AppMetadata {
 public:
  std::optional<TimePoint> lastUsed(const std::filesystem::path& bundle) const override;

  // The later of the modification dates of the bundle folder and of its
  // "Contents" folder (neither link followed); nothing when neither reads.
  static std::optional<TimePoint> contentModificationDate(const std::filesystem::path& bundle);
};

// Fixed dates keyed by the bundle's file name ("Foo.app"), for tests.
class StubAppMetadata final : public AppMetadata {
 public:
  explicit StubAppMetadata(std::map<std::string, TimePoint> dates) : dates_(std::move(dates)) {}
  std::optional<TimePoint> lastUsed(const std::filesystem::path& bundle) const override;
  const std::map<std::string, TimePoint>& dates() const { return dates_; }

 private:
  std::map<std::string, TimePoint> dates_;
};

}  // namespace vorn
