#pragma once

#include <sys/types.h>

#include <functional>
#include <optional>
#include <string_view>

namespace vorn::ProcessFolders {

// Whether name is a whole decimal number, as /proc names its process folders
// and a process's descriptors.
bool isNumberName(std::string_view name);

// Hands each(pidFd, pid) the /proc folder of every process running now,
// opened for reading relative to it and closed again once each returns; a
// process that ends before its folder opens is passed over. each returns
// false once it has seen enough. Nothing is handed over where there is no
// /proc to read (every Linux build reads it, portable or not, since POSIX
// has no such view of processes).
void forEach(const std::function<bool(int pidFd, std::string_view pid)>& each);

// The user whose process the open /proc folder pidFd is (its folder's owner,
// the process's effective user); nothing when it cannot be read.
std::optional<uid_t> ownerOf(int pidFd);

}  // namespace vorn::ProcessFolders
