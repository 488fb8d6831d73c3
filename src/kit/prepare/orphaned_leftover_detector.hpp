#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cleaners/cleaner.hpp"
#include "registry/prepare_registry.hpp"

namespace vorn {

// Finds bundle identifiers that have per-user data under home (support,
// caches, containers, web storage, logs, saved state, preferences) but no
// installed application, and offers each one's data as one target
// ("leftover:<id>"), in ascending order of identifier.
class OrphanedLeftoverDetector final : public Cleaner {
 public:
  // Without installedBundleIDs the installed set is unknown (no application
  // folder exists): then every identifier might belong to an installed
  // application, and nothing is offered.
  OrphanedLeftoverDetector(std::filesystem::path home, std::optional<StringSet> installedBundleIDs,
                           StringSet protectedBundleIDs, StringSet protectedNames);

  const std::string& id() const override { return id_; }
  const std::string& name() const override { return name_; }
  Family family() const override { return Family::appLeftovers; }
  std::vector<CleanTarget> scan() const override;

  // The registry's protection rules applied to this detector's own sets.
  bool isProtected(std::string_view bundleID) const;

  const std::filesystem::path& home() const { return home_; }
  const std::optional<StringSet>& installedBundleIDs() const { return installedBundleIDs_; }
  const StringSet& protectedBundleIDs() const { return protectedBundleIDs_; }
  const StringSet& protectedNames() const { return protectedNames_; }

 private:
  StringSet collectCandidateBundleIDs() const;

  std::string id_ = "app-leftovers";
  std::string name_ = "Restos de apps desinstaladas";
  std::filesystem::path home_;
  std::optional<StringSet> installedBundleIDs_;
  StringSet protectedBundleIDs_;
  StringSet protectedNames_;
};

}  // namespace vorn
