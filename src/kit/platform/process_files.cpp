#include "platform/process_files.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include "platform/folder_entries.hpp"
#include "platform/process_folders.hpp"
#include "platform/regular_file.hpp"
#include "platform/system_calls.hpp"

#if defined(__APPLE__)
#include <libproc.h>
#endif

namespace vorn::ProcessFiles {

namespace fs = std::filesystem;

std::optional<fs::path> startPath(std::string_view cmdline, std::optional<std::string_view> workingFolder,
                                  std::string_view environ, const std::function<bool(const fs::path&)>& isProgram) {
  const std::string_view argv0 = cmdline.substr(0, std::min(cmdline.find('\0'), cmdline.size()));
  if (argv0.empty()) return std::nullopt;
  if (argv0.front() == '/') return fs::path(std::string(argv0)).lexically_normal();
  if (argv0.find('/') != std::string_view::npos) {
    if (!workingFolder || !workingFolder->starts_with('/')) return std::nullopt;
    return (fs::path(std::string(*workingFolder)) / std::string(argv0)).lexically_normal();
  }
  for (std::size_t at = 0; at < environ.size();) {
    const std::size_t end = std::min(environ.find('\0', at), environ.size());
    const std::string_view entry = environ.substr(at, end - at);
    at = end + 1;
    if (!entry.starts_with("PATH=")) continue;
    for (std::size_t from = 5; from <= entry.size();) {
      const std::size_t colon = std::min(entry.find(':', from), entry.size());
      const std::string_view folder = entry.substr(from, colon - from);
      from = colon + 1;
      if (!folder.starts_with('/')) continue;
      const fs::path candidate = fs::path(std::string(folder)) / std::string(argv0);
      if (isProgram(candidate)) return candidate.lexically_normal();
    }
    return std::nullopt;
  }
  return std::nullopt;
}

std::vector<fs::path> mappedPaths(std::string_view maps) {
  std::vector<fs::path> paths;
  std::string_view last;
  for (std::size_t at = 0; at < maps.size();) {
    const std::size_t end = std::min(maps.find('\n', at), maps.size());
    const std::string_view line = maps.substr(at, end - at);
    at = end + 1;
    const auto slash = line.find(" /");
    if (slash == std::string_view::npos) continue;  // anonymous, [heap], [stack]…
    const std::string_view path = line.substr(slash + 1);
    // Mappings of one file follow one another.
    if (path == last) continue;
    last = path;
    paths.emplace_back(std::string(path));
  }
  return paths;
}

namespace {

#if defined(__linux__)

// The absolute path a /proc link names; nothing for sockets, pipes and other
// entries without a path. A removed file keeps its old path plus " (deleted)",
// which names nothing and is harmless.
void addLink(int dirFd, const char* name, std::vector<fs::path>& into) {
  char target[PATH_MAX];
  const ssize_t n = ::readlinkat(dirFd, name, target, sizeof target);
  if (n <= 0 || static_cast<std::size_t>(n) >= sizeof target || target[0] != '/') return;
  into.emplace_back(std::string(target, static_cast<std::size_t>(n)));
}

void addStartedAs(int pidFd, std::vector<fs::path>& into) {
  constexpr std::size_t kMostBytes = 8 * 1024 * 1024;
  const auto cmdline = readRegularFileAt(pidFd, "cmdline", kMostBytes);
  if (!cmdline || cmdline->empty()) return;
  char cwd[PATH_MAX];
  const ssize_t n = ::readlinkat(pidFd, "cwd", cwd, sizeof cwd);
  const std::optional<std::string_view> folder = n > 0 && static_cast<std::size_t>(n) < sizeof cwd
                                                     ? std::optional(std::string_view(cwd, static_cast<std::size_t>(n)))
                                                     : std::nullopt;
  // The environment is read only for a bare name, which needs its PATH.
  std::optional<std::string> environ;
  const auto isProgram = [](const fs::path& candidate) { return ::access(candidate.c_str(), X_OK) == 0; };
  const std::string_view argv0(cmdline->c_str());
  if (!argv0.empty() && argv0.find('/') == std::string_view::npos) {
    environ = readRegularFileAt(pidFd, "environ", kMostBytes);
    if (!environ) return;
  }
  if (auto path = startPath(*cmdline, folder, environ.value_or(std::string()), isProgram)) {
    into.push_back(std::move(*path));
  }
}

void addMapped(int pidFd, std::vector<fs::path>& into) {
  constexpr std::size_t kMostBytes = 16 * 1024 * 1024;
  const auto maps = readRegularFileAt(pidFd, "maps", kMostBytes);
  if (!maps) return;
  for (auto& path : mappedPaths(*maps)) into.push_back(std::move(path));
}

#endif

}  // namespace

std::vector<fs::path> ofThisUser() {
  std::vector<fs::path> paths;
#if defined(__linux__)
  const uid_t me = ::getuid();
  const std::string self = std::to_string(::getpid());
  ProcessFolders::forEach([&](int pidFd, std::string_view pid) {
    // This process reads folders while it scans them; that is no use of them.
    if (pid == self) return true;
    // Only this user's own processes: another user's program is theirs to
    // mind, and its entries are unreadable anyway unless we are privileged.
    if (ProcessFolders::ownerOf(pidFd) != me) return true;
    addLink(pidFd, "exe", paths);
    addLink(pidFd, "cwd", paths);
    addStartedAs(pidFd, paths);
    addMapped(pidFd, paths);
    const int fdDir = sys::openat(pidFd, "fd", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fdDir >= 0) {
      // Descriptors opened and closed while they are listed: a listing cut
      // short still named those that were open.
      std::ignore = forEachEntry(fdDir, [&](const char* name, unsigned char) {
        if (ProcessFolders::isNumberName(name)) addLink(fdDir, name, paths);
      });
      ::close(fdDir);
    }
    return true;
  });
  // Every process maps the same few libraries.
  std::sort(paths.begin(), paths.end());
  paths.erase(std::unique(paths.begin(), paths.end()), paths.end());
#elif defined(__APPLE__)
  const int count = ::proc_listpids(PROC_UID_ONLY, ::getuid(), nullptr, 0);
  if (count <= 0) return paths;
  std::vector<pid_t> pids(static_cast<std::size_t>(count) / sizeof(pid_t) + 16);
  const int bytes =
      ::proc_listpids(PROC_UID_ONLY, ::getuid(), pids.data(), static_cast<int>(pids.size() * sizeof(pid_t)));
  if (bytes <= 0) return paths;
  pids.resize(static_cast<std::size_t>(bytes) / sizeof(pid_t));
  for (const pid_t pid : pids) {
    if (pid <= 0 || pid == ::getpid()) continue;
    char exe[PROC_PIDPATHINFO_MAXSIZE];
    if (::proc_pidpath(pid, exe, sizeof exe) > 0) paths.emplace_back(exe);
    proc_vnodepathinfo info{};
    if (::proc_pidinfo(pid, PROC_PIDVNODEPATHINFO, 0, &info, sizeof info) == sizeof info &&
        info.pvi_cdir.vip_path[0] == '/') {
      paths.emplace_back(info.pvi_cdir.vip_path);
    }
  }
#endif
  return paths;
}

namespace {

bool anyBelow(const std::vector<fs::path>& paths, const std::string& base) {
  std::string_view trimmed(base);
  while (trimmed.size() > 1 && trimmed.ends_with('/')) trimmed.remove_suffix(1);
  for (const auto& p : paths) {
    const std::string& s = p.native();
    if (s == trimmed) return true;
    if (s.size() > trimmed.size() && s.starts_with(trimmed) && (trimmed == "/" || s[trimmed.size()] == '/')) {
      return true;
    }
  }
  return false;
}

}  // namespace

bool anyInside(const std::vector<fs::path>& paths, const fs::path& folder) {
  if (anyBelow(paths, folder.lexically_normal().native())) return true;
  // The system reports resolved paths; the folder may be reached through a link.
  char* resolved = ::realpath(folder.c_str(), nullptr);
  if (resolved == nullptr) return false;
  const std::string real(resolved);
  std::free(resolved);
  return anyBelow(paths, real);
}

}  // namespace vorn::ProcessFiles
