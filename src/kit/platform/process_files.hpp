#pragma once

#include <filesystem>
#include <functional>
#include <vector>

namespace vorn {

// The files and folders that running programs use right now: for every process
// of this user but this one (which reads folders while it scans them), its
// executable (as the kernel resolved it, and as it was started: argv[0] below
// its working folder or on its PATH, links left as written), its working
// folder, the files it holds open and the files it has mapped (libraries, a
// mapped database). A folder in which one of them lies is
// in use, whatever the process's command line says, and removing it would pull
// the ground from under a running program (an editor's server, a toolchain
// started by name through PATH, a Python of a virtual environment, a program
// working in its cache).
namespace ProcessFiles {

// Read now (on Linux from /proc, sorted and each path once; elsewhere the
// executables and working folders the system reports). Processes that end or
// cannot be read while this runs are left out.
std::vector<std::filesystem::path> ofThisUser();

// Whether one of paths is folder itself or lies below it (compared as written,
// component by component).
bool anyInside(const std::vector<std::filesystem::path>& paths, const std::filesystem::path& folder);

}  // namespace ProcessFiles

// How a cleaner learns which paths are in use: ProcessFiles::ofThisUser, or a
// fixed list in tests. Called once per scan, from the scanning thread.
using PathsInUse = std::function<std::vector<std::filesystem::path>()>;

}  // namespace vorn
