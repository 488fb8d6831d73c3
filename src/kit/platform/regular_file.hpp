#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

namespace vorn {

// The whole content of the regular file at path (a link there is followed).
// Nothing when it cannot be opened or read, when it is anything but a regular
// file (a FIFO would block the read, a device such as /dev/zero never ends
// it, a folder has no content), or when it holds more than maxBytes, also
// when it grows past them while being read. Never blocks on what it finds.
std::optional<std::string> readRegularFile(const std::filesystem::path& path, std::size_t maxBytes);
// The same for `name` relative to the open folder dirFd (a process's /proc
// folder, say).
std::optional<std::string> readRegularFileAt(int dirFd, const char* name, std::size_t maxBytes);

}  // namespace vorn
