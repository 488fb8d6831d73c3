#include "prepare/sandbox_probe.hpp"

#include <algorithm>
#include <string>

#include "platform/regular_file.hpp"
#include "prepare/key_file.hpp"
#include "util/text.hpp"

#if defined(__linux__)
#include <unistd.h>

#include <optional>

#include "platform/process_folders.hpp"
#endif

namespace vorn {

SandboxProbe::~SandboxProbe() = default;

bool LiveSandboxProbe::controlGroupsName(std::string_view cgroups, std::string_view appID) {
  if (appID.empty()) return false;
  const std::string flatpak = "app-flatpak-" + std::string(appID) + "-";
  const std::string snap = "snap." + std::string(appID) + ".";
  for (const auto line : splitDroppingEmpty(cgroups, '\n')) {
    // "hierarchy:controllers:path"; the path is what follows the second colon.
    const auto first = line.find(':');
    const auto second = first == std::string_view::npos ? first : line.find(':', first + 1);
    if (second == std::string_view::npos) continue;
    for (const auto unit : splitDroppingEmpty(line.substr(second + 1), '/')) {
      if (unit.starts_with(snap)) return true;
      if (!unit.starts_with(flatpak) || !unit.ends_with(".scope")) continue;
      const auto number = unit.substr(flatpak.size(), unit.size() - flatpak.size() - std::string_view(".scope").size());
      if (!number.empty() && std::ranges::all_of(number, [](char c) { return c >= '0' && c <= '9'; })) return true;
    }
  }
  return false;
}

#if defined(__linux__)
namespace {

// A small file of /proc, or of a process's root; nothing when it cannot be read.
std::optional<std::string> readSmallFile(int dirFd, const char* name) {
  return readRegularFileAt(dirFd, name, 256 * 1024);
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
  const uid_t me = ::geteuid();
  bool found = false;
  ProcessFolders::forEach([&](int fd, std::string_view) {
    // Only the running user's processes use the running user's data.
    if (ProcessFolders::ownerOf(fd) == me) {
      const auto cgroups = readSmallFile(fd, "cgroup");
      found = (cgroups && LiveSandboxProbe::controlGroupsName(*cgroups, appID)) || inFlatpakSandbox(fd, appID);
    }
    return !found;
  });
  return found;
}

#else

bool LiveSandboxProbe::isRunningInSandbox(std::string_view) const { return false; }

#endif

}  // namespace vorn
