#include "engine/process_probe.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>

#include "platform/process.hpp"

namespace vorn {

ProcessProbe::~ProcessProbe() = default;

namespace {

#if defined(__linux__)

// The kernel keeps a process's short name (/proc/PID/comm) to 15 bytes.
constexpr std::size_t kShortNameLimit = 15;

std::optional<std::string> readEntry(int dirFd, const char* name) {
  const int fd = ::openat(dirFd, name, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::string content;
  char buffer[4096];
  while (true) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n > 0) {
      content.append(buffer, static_cast<std::size_t>(n));
    } else if (n == 0 || errno != EINTR) {
      break;
    }
  }
  ::close(fd);
  return content;
}

std::string lastComponent(std::string_view path) {
  const auto slash = path.rfind('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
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

bool isProcessFolder(const char* name) {
  if (*name == '\0') return false;
  for (const char* c = name; *c != '\0'; ++c) {
    if (std::isdigit(static_cast<unsigned char>(*c)) == 0) return false;
  }
  return true;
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
  DIR* proc = ::opendir("/proc");
  if (proc == nullptr) return false;
  bool found = false;
  while (!found) {
    const dirent* entry = ::readdir(proc);
    if (entry == nullptr) break;
    if (!isProcessFolder(entry->d_name)) continue;
    const int fd = ::openat(::dirfd(proc), entry->d_name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) continue;  // the process has just ended
    found = matches(fd) && isOurs(fd);
    ::close(fd);
  }
  ::closedir(proc);
  return found;
}

}  // namespace

bool LiveProcessProbe::isRunning(std::string_view name) const {
  if (name.empty()) return false;
  return anyProcess([&](int procFd) {
    const auto names = processNames(procFd);
    return std::find(names.begin(), names.end(), name) != names.end();
  });
}

bool LiveProcessProbe::isRunningUnder(std::string_view pathFragment) const {
  if (pathFragment.empty()) return false;
  return anyProcess([&](int procFd) { return commandLine(procFd).find(pathFragment) != std::string::npos; });
}

#else

// Elsewhere the system's pgrep answers, about our own processes only unless
// we are root; only its exit status is used.
bool pgrep(std::vector<std::string> args) {
  if (::geteuid() != 0) args.insert(args.begin(), {"-U", std::to_string(::getuid())});
  const auto result = runProcess("/usr/bin/pgrep", args, StdStreams::discard);
  return result.started && result.exitStatus == 0;
}

// The text as an extended expression that matches it literally.
std::string literalPattern(std::string_view text) {
  std::string out;
  for (const char c : text) {
    if (std::string_view("\\^$.|?*+()[]{}").find(c) != std::string_view::npos) out.push_back('\\');
    out.push_back(c);
  }
  return out;
}

}  // namespace

bool LiveProcessProbe::isRunning(std::string_view name) const {
  if (name.empty() || name.find('\0') != std::string_view::npos) return false;
  return pgrep({"-x", literalPattern(name)});
}

bool LiveProcessProbe::isRunningUnder(std::string_view pathFragment) const {
  if (pathFragment.empty()) return false;
  return pgrep({"-f", literalPattern(pathFragment)});
}

#endif

StubProcessProbe::StubProcessProbe(const std::vector<std::string>& running,
                                   std::vector<std::string> runningPathFragments)
    : running_(running.begin(), running.end()), runningPathFragments_(std::move(runningPathFragments)) {}

bool StubProcessProbe::isRunning(std::string_view name) const { return running_.contains(name); }

bool StubProcessProbe::isRunningUnder(std::string_view pathFragment) const {
  if (pathFragment.empty()) return false;
  return std::any_of(runningPathFragments_.begin(), runningPathFragments_.end(), [&](const std::string& entry) {
    return entry.find(pathFragment) != std::string::npos || pathFragment.find(entry) != std::string_view::npos;
  });
}

}  // namespace vorn
