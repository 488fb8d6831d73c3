#pragma once

#include <filesystem>
#include <functional>
#include <vector>

namespace vorn {

// The files and folders that running programs use right now: for every process
// of this user but this one (which reads folders while it scans them), its
// executable, its working folder and the files it holds open. A folder in which one of them lies is in use, and
// removing it would pull the ground from under a running program (an editor's server, a toolchain in the middle of a
// build, a program working in its cache).
namespace ProcessFiles {

// Read now (on Linux from /proc; elsewhere the executables and working folders
// the system reports). Processes that end or cannot be read while this runs
// are left out.
std::vector<std::filesystem::path> ofThisUser();

// Whether one of paths is folder itself or lies below it (compared as written,
// component by component).
bool anyInside(const std::vector<std::filesystem::path>& paths, const std::filesystem::path& folder);

}  // namespace ProcessFiles

// How a cleaner learns which paths are in use: ProcessFiles::ofThisUser, or a
// fixed list in tests. Called once per scan, from the scanning thread.
using PathsInUse = std::function<std::vector<std::filesystem::path>()>;

}  // namespace vorn
