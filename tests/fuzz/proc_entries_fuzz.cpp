#include <string>
#include <string_view>

#include "fuzz/fuzz_target.hpp"
#include "platform/process_files.hpp"

namespace fs = std::filesystem;

// What a process's /proc entries say never crashes the readers, and their
// answers are paths the entries name:
// - maps: every path is absolute and stands in the text, none written twice in a row,
//   and a mapping appended at the end is always read;
// - the command line: the start path is absolute and lexically normal; an
//   absolute argv[0] gives itself, a bare name the first folder of PATH (the
//   environment after the command line's first newline) whose entry counts as
//   a program (here: every candidate in a folder whose name ends in "bin").
VORN_FUZZ_TARGET(proc_entries) {
  if (size == 0) return 0;
  const std::string_view input(reinterpret_cast<const char*>(data + 1), size - 1);
  if (data[0] % 2 == 0) {
    const auto paths = vorn::ProcessFiles::mappedPaths(input);
    for (std::size_t i = 0; i < paths.size(); ++i) {
      if (!paths[i].native().starts_with('/') || input.find(paths[i].native()) == std::string_view::npos) {
        __builtin_trap();
      }
      if (i > 0 && paths[i].native() == paths[i - 1].native()) __builtin_trap();
    }
    const std::string more = std::string(input) + "\n7f00-7f01 r--p 00000000 08:01 42    /opt/tool/lib/libx.so\n";
    const auto again = vorn::ProcessFiles::mappedPaths(more);
    if (again.empty() || again.back() != "/opt/tool/lib/libx.so") __builtin_trap();
    return 0;
  }
  const auto cut = input.find('\n');
  const std::string_view cmdline = input.substr(0, cut);
  const std::string_view environ = cut == std::string_view::npos ? std::string_view() : input.substr(cut + 1);
  const auto isProgram = [](const fs::path& candidate) { return candidate.parent_path().native().ends_with("bin"); };
  const auto start = vorn::ProcessFiles::startPath(cmdline, "/home/ana/work", environ, isProgram);
  const std::string_view argv0 = cmdline.substr(0, cmdline.find('\0'));
  if (!start) return 0;
  if (!start->is_absolute() || *start != start->lexically_normal()) __builtin_trap();
  if (argv0.starts_with('/') && *start != fs::path(std::string(argv0)).lexically_normal()) __builtin_trap();
  // A bare name is only ever found as itself, in a folder of PATH.
  const bool bare = !argv0.empty() && argv0.find('/') == std::string_view::npos && argv0 != "." && argv0 != "..";
  if (bare && (start->filename() != std::string(argv0) || !isProgram(*start))) __builtin_trap();
  return 0;
}
