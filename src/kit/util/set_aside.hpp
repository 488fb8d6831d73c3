#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace vorn {

// The time as "20261218T205100Z" (UTC, no locale): the stamp of files set aside.
std::string compactUtcStamp(std::chrono::system_clock::time_point at);

// Renames file, in its folder, to "<name>.<label>-<UTC stamp>" (with "-2",
// "-3", ... added when that name is taken), so that a file this program cannot
// use is kept for its owner instead of being overwritten. Returns the new
// path; nothing when the rename failed.
std::optional<std::filesystem::path> setAsideFile(const std::filesystem::path& file, std::string_view label);

}  // namespace vorn
