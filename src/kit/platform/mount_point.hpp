#pragma once

#include <filesystem>

namespace vorn {

// Whether path (not followed if it is a link) is where a file system is
// mounted: another file system, or another mount of the same one (a bind
// mount). Nothing at the path, or a path that cannot be looked at, is not a
// mount point. Triggers no automount.
bool isMountPoint(const std::filesystem::path& path);

}  // namespace vorn
