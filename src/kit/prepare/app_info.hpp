#pragma once

#include <filesystem>
#include <string>

namespace vorn {

// One installed application bundle.
struct AppInfo {
  std::filesystem::path url;  // the bundle folder ("….app")
  std::string bundleID;       // its CFBundleIdentifier
  std::string name;           // the bundle's file name without ".app" (not a name from the Info.plist)

  friend bool operator==(const AppInfo&, const AppInfo&) = default;
};

}  // namespace vorn
