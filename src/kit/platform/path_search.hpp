#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

namespace vorn {

// What `which NAME` would print, found in-process: a name holding a "/" is
// taken as it is; otherwise the first executable regular file of that name in
// the folders of PATH, in order (an empty entry means the current folder).
// Nothing when there is none or PATH is unset.
std::optional<std::filesystem::path> findExecutableOnPath(std::string_view name);

}  // namespace vorn
