#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace vorn {

// What looking at one path tells: something is there, nothing is, or it
// cannot be known (no permission to look, an input-output error). The prepare
// domain's detectors take the unknown for "in use", never for "gone".
enum class Presence { absent, present, unknown };

// The presence of path itself (a link counts as present, never followed).
Presence presenceOf(const std::filesystem::path& path);

// The names of the visible folders directly inside dir, sorted; links and
// files are passed over. Nothing when dir cannot be listed.
std::optional<std::vector<std::string>> visibleFolders(const std::filesystem::path& dir);

}  // namespace vorn
