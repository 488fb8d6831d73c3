#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cleaners/cleaner.hpp"
#include "engine/process_probe.hpp"
#include "prepare/app_info.hpp"
#include "prepare/app_metadata.hpp"
#include "registry/prepare_registry.hpp"

namespace vorn {

// Proposes whole applications that have not been used for olderThanMonths
// months of 30 days: each bundle directly inside appDirs becomes one target
// ("app:<id>", or "app-path:<bundle path>" without an identifier) holding the
// bundle and its data folders. Never proposes a running application, one with
// a protected name or identifier, or one whose last use is unknown or not
// strictly before the cut-off. Targets come in discovery order.
class UnusedAppDetector final : public Cleaner {
 public:
  using TimePoint = std::chrono::system_clock::time_point;

  // Without `installed` the installed set is unknown (no application folder
  // exists, as on a Mac home read from a backup), and nothing is proposed.
  UnusedAppDetector(std::vector<std::filesystem::path> appDirs, std::filesystem::path home,
                    std::optional<std::vector<AppInfo>> installed, int olderThanMonths, TimePoint now,
                    std::shared_ptr<const AppMetadata> metadata, std::shared_ptr<const ProcessProbe> probe,
                    StringSet protectedBundleIDs, StringSet protectedNames);

  const std::string& id() const override { return id_; }
  const std::string& name() const override { return name_; }
  Family family() const override { return Family::unusedApps; }
  std::vector<CleanTarget> scan() const override;

  // now minus olderThanMonths × 30 days, held to the representable range.
  TimePoint cutoff() const;

  const std::vector<std::filesystem::path>& appDirs() const { return appDirs_; }
  const std::filesystem::path& home() const { return home_; }
  const std::optional<std::vector<AppInfo>>& installed() const { return installed_; }
  int olderThanMonths() const { return olderThanMonths_; }
  TimePoint now() const { return now_; }
  const std::shared_ptr<const AppMetadata>& metadata() const { return metadata_; }
  const std::shared_ptr<const ProcessProbe>& probe() const { return probe_; }
  const StringSet& protectedBundleIDs() const { return protectedBundleIDs_; }
  const StringSet& protectedNames() const { return protectedNames_; }

 private:
  std::string id_ = "unused-apps";
  std::string name_ = "Apps grandes sin usar";
  std::vector<std::filesystem::path> appDirs_;
  std::filesystem::path home_;
  // The scan reads the folders itself; this says only whether anything is known.
  std::optional<std::vector<AppInfo>> installed_;
  int olderThanMonths_;
  TimePoint now_;
  std::shared_ptr<const AppMetadata> metadata_;
  std::shared_ptr<const ProcessProbe> probe_;
  StringSet protectedBundleIDs_;
  StringSet protectedNames_;
};

}  // namespace vorn
