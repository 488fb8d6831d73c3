#include "prepare/sandbox_probe.hpp"

#include "prepare/key_file.hpp"
#include "util/regular_file.hpp"

#if defined(__linux__)
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <optional>
#include <string>
#endif

namespace vorn {

SandboxProbe::~SandboxProbe() = default;

#if defined(__linux__)
namespace {

// A small file of /proc, or of a process's root; nothing when it cannot be read.
std::optional<std::string> readSmallFile(int dirFd, const char* name) {
  return readRegularFileAt(dirFd, name, 256 * 1024);
}

bool isProcessFolder(const char* name) {
  if (*name == '\0') return false;
  for (const char* c = name; *c != '\0'; ++c) {
    if (std::isdigit(static_cast<unsigned char>(*c)) == 0) return false;
  }
  return true;
}

// Whether one of the control groups in /proc/PID/cgroup is a unit of appID:
// Flatpak starts an application in "app-flatpak-<id>-<n>.scope", snapd in
// "snap.<name>.<app>…" units.
bool inAppControlGroup(const std::string& cgroups, std::string_view appID) {
  const std::string flatpak = "/app-flatpak-" + std::string(appID) + "-";
  const std::string snap = "/snap." + std::string(appID) + ".";
  return cgroups.find(flatpak) != std::string::npos || cgroups.find(snap) != std::string::npos;
}

// Whether the process's own root holds the "/.flatpak-info" of appID, as
// every process inside a Flatpak sandbox does.
bool inFlatpakSandbox(int procFd, std::string_view appID) {
  const auto info = readSmallFile(procFd, "root/.flatpak-info");
  if (!info) return false;
  const auto parsed = KeyFile::parse(*info);
  if (!parsed) return false;
  const auto name = parsed->value("Application", "name");
  return name && *name == appID;
}

}  // namespace

bool LiveSandboxProbe::isRunningInSandbox(std::string_view appID) const {
  if (appID.empty() || appID.find('\0') != std::string_view::npos) return false;
  DIR* proc = ::opendir("/proc");
  if (proc == nullptr) return false;
  const uid_t me = ::geteuid();
  bool found = false;
  while (!found) {
    const dirent* entry = ::readdir(proc);
    if (entry == nullptr) break;
    if (!isProcessFolder(entry->d_name)) continue;
    const int fd = ::openat(::dirfd(proc), entry->d_name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) continue;  // the process has just ended
    struct stat st {};
    // Only the running user's processes use the running user's data.
    if (::fstat(fd, &st) == 0 && st.st_uid == me) {
      const auto cgroups = readSmallFile(fd, "cgroup");
      found = (cgroups && inAppControlGroup(*cgroups, appID)) || inFlatpakSandbox(fd, appID);
    }
    ::close(fd);
  }
  ::closedir(proc);
  return found;
}

#else

bool LiveSandboxProbe::isRunningInSandbox(std::string_view) const { return false; }

#endif

}  // namespace vorn
