#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string_view>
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

// The program a process was started as, from its command line (argv[0], up to
// the first NUL): an absolute argv[0] as written, one with a slash below the
// working folder, a bare name in the first folder of the environment's PATH
// where isProgram finds it; made lexically normal, links left as written.
// Nothing when it cannot be told.
std::optional<std::filesystem::path> startPath(std::string_view cmdline, std::optional<std::string_view> workingFolder,
                                               std::string_view environ,
                                               const std::function<bool(const std::filesystem::path&)>& isProgram);

// The files a process has mapped, from the text of /proc/PID/maps ("range
// perms offset device inode", then the path after padding; a path may hold
// spaces): each absolute path once where its mappings follow one another.
std::vector<std::filesystem::path> mappedPaths(std::string_view maps);

// Whether one of paths is folder itself or lies below it (compared as written,
// component by component).
bool anyInside(const std::vector<std::filesystem::path>& paths, const std::filesystem::path& folder);

}  // namespace ProcessFiles

// How a cleaner learns which paths are in use: ProcessFiles::ofThisUser, or a
// fixed list in tests. Called once per scan, from the scanning thread.
using PathsInUse = std::function<std::vector<std::filesystem::path>()>;

}  // namespace vorn
