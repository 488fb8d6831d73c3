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

// Spotlight's last-used date (asked of "/usr/bin/mdls" only where it exists),
// and otherwise the bundle's latest modification date.
class LiveAppMetadata final : public AppMetadata {
 public:
  // `spotlightTool` stands in for "/usr/bin/mdls" in tests: it is run with
  // "-raw -name kMDItemLastUsedDate <bundle>" and must print one date.
  explicit LiveAppMetadata(std::filesystem::path spotlightTool = "/usr/bin/mdls")
      : spotlightTool_(std::move(spotlightTool)) {}

  // The printed date when the tool exits with 0 and prints one in the form
  // "yyyy-MM-dd HH:mm:ss +hhmm"; otherwise (no tool, a failure, nothing,
  // "(null)" or anything else) contentModificationDate(bundle).
  std::optional<TimePoint> lastUsed(const std::filesystem::path& bundle) const override;

  // The later of the modification dates of the bundle folder and of its
  // "Contents" folder (neither link followed); nothing when neither reads.
  static std::optional<TimePoint> contentModificationDate(const std::filesystem::path& bundle);

  const std::filesystem::path& spotlightTool() const { return spotlightTool_; }

 private:
  std::filesystem::path spotlightTool_;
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
