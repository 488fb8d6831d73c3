#pragma once

#include <set>
#include <string>
#include <string_view>

namespace vorn {

// Asks whether a process of the running user is inside the sandbox of a
// Flatpak application or a snap. Implementations are immutable and may be used
// from any thread; a question that cannot be answered counts as "not running".
class SandboxProbe {
 public:
  virtual ~SandboxProbe();
  // Whether some process runs inside the sandbox of the Flatpak application
  // appID or of the snap named appID.
  virtual bool isRunningInSandbox(std::string_view appID) const = 0;
};

// Looks at the running user's processes through /proc: a Flatpak sandbox is
// told by the "/.flatpak-info" file in the process's root (its [Application]
// name) or by the systemd scope Flatpak starts it in
// ("app-flatpak-<id>-….scope"); a snap by its control group ("snap.<name>.…").
class LiveSandboxProbe final : public SandboxProbe {
 public:
  bool isRunningInSandbox(std::string_view appID) const override;

  // Whether a process's control groups (the text of /proc/PID/cgroup, one
  // "hierarchy:controllers:path" a line) hold a unit of appID: Flatpak's
  // "app-flatpak-<id>-<number>.scope" or a snap's "snap.<name>.…".
  static bool controlGroupsName(std::string_view cgroups, std::string_view appID);
};

// Answers from a fixed set, for tests.
class StubSandboxProbe final : public SandboxProbe {
 public:
  explicit StubSandboxProbe(std::set<std::string, std::less<>> running = {}) : running_(std::move(running)) {}
  bool isRunningInSandbox(std::string_view appID) const override { return running_.contains(appID); }

 private:
  std::set<std::string, std::less<>> running_;
};

}  // namespace vorn
