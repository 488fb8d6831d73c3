#pragma once

#include <filesystem>
#include <optional>

namespace vorn {

// The form in which paths are compared when deciding whether one lies in
// another: absolute, the links of the longest existing prefix resolved, the
// rest appended as written, then "." and ".." folded and no trailing "/".
// Nothing for an empty path. Reads the file system afresh on every call.
std::optional<std::filesystem::path> normalForm(const std::filesystem::path& path);

}  // namespace vorn
