#include "platform/running_processes.hpp"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/fast_paths.hpp"
#include "platform/process.hpp"
#include "platform/process_folders.hpp"
#include "platform/regular_file.hpp"

namespace vorn::RunningProcesses {

namespace {

// The short name a process is also known by is kept to 15 bytes (Linux's
// /proc/PID/comm, and what its ps shows).
constexpr std::size_t kShortNameLimit = 15;

std::string lastComponent(std::string_view path) {
  const auto slash = path.rfind('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

#if VORN_LINUX_FAST_PATHS

// A file of a process's /proc folder; a command line can be as long as the
// system's argument limit.
std::optional<std::string> readEntry(int dirFd, const char* name) {
  constexpr std::size_t kMostBytes = 8 * 1024 * 1024;
  return readRegularFileAt(dirFd, name, kMostBytes);
}

// The names a process goes by, as `pgrep -x` would want to see them in full.
std::vector<std::string> processNames(int procFd) {
  std::vector<std::string> names;
  char target[4096];
  // Readable only for our own processes unless privileged; the others are
  // still known by argv[0] and the short name.
  const ssize_t n = ::readlinkat(procFd, "exe", target, sizeof target);
  if (n > 0 && static_cast<std::size_t>(n) < sizeof target) {
    std::string_view exe(target, static_cast<std::size_t>(n));
    constexpr std::string_view deleted = " (deleted)";
    if (exe.ends_with(deleted)) exe.remove_suffix(deleted.size());
    names.push_back(lastComponent(exe));
  }
  if (const auto cmdline = readEntry(procFd, "cmdline"); cmdline && !cmdline->empty()) {
    names.push_back(lastComponent(std::string_view(cmdline->c_str())));
  }
  if (auto comm = readEntry(procFd, "comm")) {
    if (!comm->empty() && comm->back() == '\n') comm->pop_back();
    // A short name of the full 15 bytes may be a longer name cut short.
    if (comm->size() < kShortNameLimit) names.push_back(std::move(*comm));
  }
  return names;
}

// The arguments joined with single spaces, as `pgrep -f` sees them.
std::string commandLine(int procFd) {
  auto cmdline = readEntry(procFd, "cmdline").value_or(std::string());
  while (!cmdline.empty() && cmdline.back() == '\0') cmdline.pop_back();
  std::replace(cmdline.begin(), cmdline.end(), '\0', ' ');
  return cmdline;
}

// Whether the process belongs to the running user: its real or effective
// user is ours. Root looks at everyone's.
bool isOurs(int procFd) {
  if (::geteuid() == 0) return true;
  const auto status = readEntry(procFd, "status");
  if (!status) return false;
  const auto at = status->find("\nUid:");
  if (at == std::string::npos) return false;
  unsigned long real = 0;
  unsigned long effective = 0;
  if (std::sscanf(status->c_str() + at + 5, "%lu %lu", &real, &effective) != 2) return false;
  return real == ::getuid() || effective == ::geteuid();
}

// Whether `matches` holds for the /proc folder of some process of ours. The
// calling process is one of them: it may itself be what the question is about.
bool anyProcess(const std::function<bool(int)>& matches) {
  bool found = false;
  ProcessFolders::forEach([&](int pidFd, std::string_view) {
    found = matches(pidFd) && isOurs(pidFd);
    return !found;
  });
  return found;
}

}  // namespace

bool anyNamed(std::string_view name) {
  if (name.empty()) return false;
  return anyProcess([&](int procFd) {
    const auto names = processNames(procFd);
    return std::find(names.begin(), names.end(), name) != names.end();
  });
}

bool anyWithArguments(std::string_view pathFragment) {
  if (pathFragment.empty()) return false;
  return anyProcess([&](int procFd) { return commandLine(procFd).find(pathFragment) != std::string::npos; });
}

#else

// Elsewhere the system's ps answers, for every process of ours (everyone's
// for root). A name or an argument list may hold spaces and a last column
// runs to the end of its line, so each column comes from a listing of its
// own, joined with the other by process id.
std::map<std::string, std::string> psColumn(const std::string& column) {
  std::map<std::string, std::string> out;
  const char* ps = ::access("/bin/ps", X_OK) == 0 ? "/bin/ps" : "/usr/bin/ps";
  std::vector<std::string> args =
      ::geteuid() == 0 ? std::vector<std::string>{"-A"} : std::vector<std::string>{"-U", std::to_string(::getuid())};
  args.insert(args.end(), {"-o", "pid=", "-o", column + "="});
  const auto result = runProcess(ps, args);
  if (!result.started || result.exitStatus != 0) return out;
  std::size_t at = 0;
  while (at < result.output.size()) {
    std::size_t end = result.output.find('\n', at);
    if (end == std::string::npos) end = result.output.size();
    const std::string_view line(result.output.data() + at, end - at);
    at = end + 1;
    const auto pidBegin = line.find_first_not_of(' ');
    if (pidBegin == std::string_view::npos) continue;
    const auto pidEnd = line.find(' ', pidBegin);
    if (pidEnd == std::string_view::npos) continue;
    const auto valueBegin = line.find_first_not_of(' ', pidEnd);
    if (valueBegin == std::string_view::npos) continue;
    out.emplace(std::string(line.substr(pidBegin, pidEnd - pidBegin)), std::string(line.substr(valueBegin)));
  }
  return out;
}

}  // namespace

bool anyNamed(std::string_view name) {
  if (name.empty()) return false;
  // ps's comm is the executable's path on some systems and a short name,
  // perhaps cut, on others; argv[0] names the program as it was started.
  for (const auto& [pid, comm] : psColumn("comm")) {
    if (comm.find('/') != std::string::npos || comm.size() < kShortNameLimit) {
      if (lastComponent(comm) == name) return true;
    }
  }
  for (const auto& [pid, args] : psColumn("args")) {
    if (lastComponent(std::string_view(args).substr(0, args.find(' '))) == name) return true;
  }
  return false;
}

bool anyWithArguments(std::string_view pathFragment) {
  if (pathFragment.empty()) return false;
  const auto lines = psColumn("args");
  return std::any_of(lines.begin(), lines.end(),
                     [&](const auto& entry) { return entry.second.find(pathFragment) != std::string::npos; });
}

#endif

}  // namespace vorn::RunningProcesses
