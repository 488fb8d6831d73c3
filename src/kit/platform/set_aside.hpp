#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace vorn {

// The time as "20261218T205100Z" (UTC, no locale): the stamp of files set aside.
std::string compactUtcStamp(std::chrono::system_clock::time_point at);

// Renames file, in its folder, to "<name>.<label>-<UTC stamp>" (with "-2",
// "-3", ... added when that name is taken), so that a file this program cannot
// use is kept for its owner instead of being overwritten. Returns the new
// path; nothing when the rename failed, error then saying why.
[[nodiscard]] std::optional<std::filesystem::path> setAsideFile(const std::filesystem::path& file,
                                                                std::string_view label, std::error_code& error);
[[nodiscard]] std::optional<std::filesystem::path> setAsideFile(const std::filesystem::path& file,
                                                                std::string_view label);

// The first of those names beside file that nothing has now, for a copy kept
// where the file itself must stay (a link written through).
std::filesystem::path freeAsideName(const std::filesystem::path& file, std::string_view label);

}  // namespace vorn
