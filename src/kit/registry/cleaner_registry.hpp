#pragma once

#include <filesystem>
#include <vector>

#include "cleaners/cleaner.hpp"
#include "model/environment.hpp"
#include "registry/registry_platform.hpp"

namespace vorn::CleanerRegistry {

// Every cleaner of the clean domain for env, in catalogue order: the original
// 103 entries (102 when env has no Flutter SDK cache), the per-project cleaner
// last among them, then the rows added since (13 on Linux, 11 on macOS, where
// the thumbnail cache and Flatpak do not exist), and on Linux last the other
// caches (the cache folder's sub-folders no earlier row names). Families are not filtered
// here. Builds values only (the clock is read once, for the per-project
// cleaner's age test). The folders are those platform's tools use below
// env.home: the same ids, order, families, levels and costs on either platform
// for every row the two tables share. On Linux a folder below ".cache",
// ".config", ".local/share" or ".local/state" follows the matching XDG
// variable of xdg when that names an absolute folder strictly inside env.home,
// and stays where it is otherwise; xdg is unused on macOS.
CleanerList makeCleaners(const Environment& env, RegistryPlatform platform, const XdgDirs& xdg);

// The same with this process's XDG variables, read now.
CleanerList makeCleaners(const Environment& env, RegistryPlatform platform = currentPlatform());

// The folders below env.home that no clean run may delete, in order; the
// same on either platform.
std::vector<std::filesystem::path> protectedPaths(const Environment& env);

}  // namespace vorn::CleanerRegistry
