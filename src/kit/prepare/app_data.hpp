#pragma once

#include <filesystem>
#include <string_view>
#include <vector>

#include "registry/prepare_registry.hpp"

namespace vorn::AppData {

// Where an application keeps per-user data under home, in this order:
// "Library/Application Support", "Library/Caches", "Library/Containers",
// "Library/HTTPStorages" and "Library/Logs" / bundleID, then
// "Library/Saved Application State" / bundleID + ".savedState" and
// "Library/Preferences" / bundleID + ".plist"; only those that exist (links
// followed). Nothing for an identifier that is not one plain file name (empty,
// "." or "..", or holding "/"), which would name some other folder.
std::vector<std::filesystem::path> leftoverPaths(std::string_view bundleID, const std::filesystem::path& home);

// Whether bundleID looks like that of an application no longer installed: it
// is shaped like reverse DNS (three or more pieces, each an ASCII letter then
// letters, digits, "-" or "_"), belongs to no system vendor or well-known
// updater, is not installed itself nor a helper ("<installed>.…") of an
// installed application nor covered by an installed companion, and does not
// end in a known helper suffix.
bool isOrphanBundleID(std::string_view bundleID, const StringSet& installed);

}  // namespace vorn::AppData
