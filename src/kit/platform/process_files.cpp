#include "platform/process_files.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <string>
#include <string_view>

#include "util/regular_file.hpp"

#if defined(__APPLE__)
#include <libproc.h>
#endif

namespace vorn::ProcessFiles {
namespace {

namespace fs = std::filesystem;

#if defined(__linux__)

bool isNumber(const char* name) {
  if (*name == '\0') return false;
  for (const char* c = name; *c != '\0'; ++c) {
    if (std::isdigit(static_cast<unsigned char>(*c)) == 0) return false;
  }
  return true;
}

// The absolute path a /proc link names; nothing for sockets, pipes and other
// entries without a path. A removed file keeps its old path plus " (deleted)",
// which names nothing and is harmless.
void addLink(int dirFd, const char* name, std::vector<fs::path>& into) {
  char target[PATH_MAX];
  const ssize_t n = ::readlinkat(dirFd, name, target, sizeof target);
  if (n <= 0 || static_cast<std::size_t>(n) >= sizeof target || target[0] != '/') return;
  into.emplace_back(std::string(target, static_cast<std::size_t>(n)));
}

// The program as it was started: argv[0] made absolute as the process's own
// start made it (below its working folder, or found on its PATH when bare),
// links left as written. A Python of a virtual environment is started through
// the environment's bin/python link, which the kernel resolves: its
// executable lies elsewhere, and only this path names the environment.
void addStartedAs(int pidFd, std::vector<fs::path>& into) {
  constexpr std::size_t kMostBytes = 8 * 1024 * 1024;
  const auto cmdline = readRegularFileAt(pidFd, "cmdline", kMostBytes);
  if (!cmdline || cmdline->empty()) return;
  const std::string argv0(cmdline->c_str());
  if (argv0.empty()) return;
  if (argv0.front() == '/') {
    into.emplace_back(fs::path(argv0).lexically_normal());
    return;
  }
  if (argv0.find('/') != std::string::npos) {
    char cwd[PATH_MAX];
    const ssize_t n = ::readlinkat(pidFd, "cwd", cwd, sizeof cwd);
    if (n <= 0 || static_cast<std::size_t>(n) >= sizeof cwd || cwd[0] != '/') return;
    into.emplace_back((fs::path(std::string(cwd, static_cast<std::size_t>(n))) / argv0).lexically_normal());
    return;
  }
  const auto environ = readRegularFileAt(pidFd, "environ", kMostBytes);
  if (!environ) return;
  for (std::size_t at = 0; at < environ->size();) {
    const std::size_t end = std::min(environ->find('\0', at), environ->size());
    const std::string_view entry(environ->data() + at, end - at);
    at = end + 1;
    if (!entry.starts_with("PATH=")) continue;
    for (std::size_t from = 5; from <= entry.size();) {
      const std::size_t colon = std::min(entry.find(':', from), entry.size());
      const std::string_view folder = entry.substr(from, colon - from);
      from = colon + 1;
      if (!folder.starts_with('/')) continue;
      const fs::path candidate = fs::path(std::string(folder)) / argv0;
      if (::access(candidate.c_str(), X_OK) == 0) {
        into.push_back(candidate.lexically_normal());
        return;
      }
    }
    return;
  }
}

// The files the process has mapped (/proc/PID/maps: its executable and
// libraries, files read through mmap), each once. A line is "range perms
// offset device inode", then the path after padding; a path may hold spaces.
void addMapped(int pidFd, std::vector<fs::path>& into) {
  constexpr std::size_t kMostBytes = 16 * 1024 * 1024;
  const auto maps = readRegularFileAt(pidFd, "maps", kMostBytes);
  if (!maps) return;
  std::string_view last;
  for (std::size_t at = 0; at < maps->size();) {
    std::size_t end = maps->find('\n', at);
    if (end == std::string::npos) end = maps->size();
    const std::string_view line(maps->data() + at, end - at);
    at = end + 1;
    const auto slash = line.find(" /");
    if (slash == std::string_view::npos) continue;  // anonymous, [heap], [stack]…
    const std::string_view path = line.substr(slash + 1);
    // Mappings of one file follow one another.
    if (path == last) continue;
    last = path;
    into.emplace_back(std::string(path));
  }
}

#endif

}  // namespace

std::vector<fs::path> ofThisUser() {
  std::vector<fs::path> paths;
#if defined(__linux__)
  DIR* proc = ::opendir("/proc");
  if (proc == nullptr) return paths;
  const uid_t me = ::getuid();
  const std::string self = std::to_string(::getpid());
  while (const dirent* e = ::readdir(proc)) {
    // This process reads folders while it scans them; that is no use of them.
    if (!isNumber(e->d_name) || e->d_name == self) continue;
    const int pidFd = ::openat(::dirfd(proc), e->d_name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (pidFd < 0) continue;
    struct stat st {};
    // Only this user's own processes: another user's program is theirs to
    // mind, and its entries are unreadable anyway unless we are privileged.
    if (::fstat(pidFd, &st) == 0 && st.st_uid == me) {
      addLink(pidFd, "exe", paths);
      addLink(pidFd, "cwd", paths);
      addStartedAs(pidFd, paths);
      addMapped(pidFd, paths);
      const int fdDir = ::openat(pidFd, "fd", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      if (fdDir >= 0) {
        if (DIR* fds = ::fdopendir(fdDir)) {
          while (const dirent* f = ::readdir(fds)) {
            if (isNumber(f->d_name)) addLink(::dirfd(fds), f->d_name, paths);
          }
          ::closedir(fds);
        } else {
          ::close(fdDir);
        }
      }
    }
    ::close(pidFd);
  }
  ::closedir(proc);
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
