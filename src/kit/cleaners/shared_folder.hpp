#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string_view>

namespace vorn::SharedFolder {

// Whether folder is shared with other users: not the running user's own, or
// writable by its group or by everyone (a system-wide /tmp). A folder that
// cannot be looked at counts as shared.
bool isShared(const std::filesystem::path& folder);

// Whether the entry `name` of folder dirFd (not followed if it is a link)
// belongs to the running user.
bool isOwnEntry(int dirFd, std::string_view name);

// Whether anything in the tree at path (the entry itself and everything below
// it, links not followed, other mounts not entered) was modified or changed
// status less than keepRecentDays before now. The status-change time counts
// because unpacked archives and copies keep old modification times. A tree
// that cannot be read all through counts as recent.
bool changedWithin(const std::filesystem::path& path, std::int64_t keepRecentDays,
                   std::chrono::system_clock::time_point now);

}  // namespace vorn::SharedFolder
