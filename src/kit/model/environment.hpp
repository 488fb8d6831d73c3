#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "model/family.hpp"

namespace vorn {

// The resolved setting for scanning and cleaning. A plain value: any
// environment can be built by hand with folders of one's choosing.
struct Environment {
  std::filesystem::path home;
  std::filesystem::path tmpDir;
  std::vector<std::string> projectRoots;  // as written in the configuration
  std::int64_t keepRecentDays = 3;
  std::optional<std::filesystem::path> flutterBinCache;  // the Flutter SDK's bin/cache
  std::vector<std::string> extraExclusions;              // as written in the configuration
  std::optional<std::set<Family>> enabledFamilies;       // absent: every family

  // The running user's environment: home from $HOME (the password database
  // when unset), the temporary folder from $TMPDIR or /tmp, the rest from the
  // configuration file and the Flutter SDK found on PATH.
  static Environment live();

  // The project roots as folders; unexpandable entries and the home folder
  // itself are dropped. Computed on every call.
  std::vector<std::filesystem::path> resolvedProjectRoots() const;
  // The exclusions as paths; unexpandable entries dropped (home is kept).
  std::vector<std::filesystem::path> resolvedExtraExclusions() const;

  // One path as the user writes it: trimmed; "~" and "~/..." relative to home;
  // "/..." as it is; anything else relative to home; "~user" and blank text
  // give nothing. No other expansion.
  static std::optional<std::filesystem::path> expand(std::string_view raw, const std::filesystem::path& home);

  // The `bin/cache` folder of the Flutter SDK whose `flutter` is first on PATH.
  static std::optional<std::filesystem::path> resolveFlutterCache();

  // The current user's home and temporary folders, as live() finds them.
  static std::filesystem::path currentHome();
  static std::filesystem::path currentTmpDir();
};

// The path with "." removed and ".." folded, without a trailing "/";
// links are left as they are.
std::filesystem::path standardized(const std::filesystem::path& path);

}  // namespace vorn
