#pragma once

#include <filesystem>
#include <optional>
#include <vector>

#include "prepare/app_info.hpp"

namespace vorn::InstalledApps {

// The folders applications are looked for in: "/Applications",
// "/Applications/Utilities", "/System/Applications",
// "/System/Applications/Utilities", then home/"Applications".
std::vector<std::filesystem::path> standardAppDirs(const std::filesystem::path& home);

// The applications directly inside the given folders: every entry whose name
// ends in ".app" (case-sensitive, hidden entries skipped) and whose
// "Contents/Info.plist" reads and holds a text CFBundleIdentifier. Folder by
// folder in the given order, each in listing order; an application present in
// two folders is listed twice. A folder that cannot be listed adds nothing.
// Entries are read as they are: a link named like a bundle is read through.
std::vector<AppInfo> scan(const std::vector<std::filesystem::path>& appDirs);

// The applications as scan() finds them, when there is evidence of what is
// installed; nothing when none of the folders exists (any Linux machine, or a
// Mac home read from a backup), where the installed set is unknown, not empty.
std::optional<std::vector<AppInfo>> scanKnown(const std::vector<std::filesystem::path>& appDirs);

}  // namespace vorn::InstalledApps
