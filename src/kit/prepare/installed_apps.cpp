#include "prepare/installed_apps.hpp"

#include <algorithm>

#include <system_error>

#include "platform/property_list.hpp"

namespace vorn::InstalledApps {

std::vector<std::filesystem::path> standardAppDirs(const std::filesystem::path& home) {
  return {"/Applications", "/Applications/Utilities", "/System/Applications", "/System/Applications/Utilities",
          home / "Applications"};
}

std::optional<std::vector<AppInfo>> scanKnown(const std::vector<std::filesystem::path>& appDirs) {
  const bool anyFolder = std::any_of(appDirs.begin(), appDirs.end(), [](const std::filesystem::path& dir) {
    std::error_code ec;
    return std::filesystem::is_directory(dir, ec);
  });
  if (!anyFolder) return std::nullopt;
  return scan(appDirs);
}

std::vector<AppInfo> scan(const std::vector<std::filesystem::path>& appDirs) {
  std::vector<AppInfo> apps;
  for (const auto& dir : appDirs) {
    std::error_code ec;
    for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
      const auto& entry = it->path();
      const std::string fileName = entry.filename().string();
      if (fileName.starts_with('.') || entry.extension() != ".app") continue;
      auto bundleID = infoPlistString(entry, "CFBundleIdentifier");
      if (!bundleID) continue;
      apps.push_back(AppInfo{entry, std::move(*bundleID), entry.stem().string()});
    }
  }
  return apps;
}

}  // namespace vorn::InstalledApps
