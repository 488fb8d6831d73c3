#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cleaners/cleaner.hpp"
#include "engine/process_probe.hpp"
#include "prepare/sandbox_probe.hpp"
#include "prepare/system_folders.hpp"

namespace vorn {

// Finds the data Flatpak applications keep in ~/.var/app/<id> after they were
// uninstalled: an id installed in none of the installations (the user's, the
// system's, and those named in the installations configuration) is gone, and
// its folder becomes one target ("flatpak:<id>"), in ascending order of id.
// Evidence first: when no installation folder exists at all, or one of them
// cannot be read, nothing is offered. Never offers an application that runs
// (its id in a process's command line, or a process inside its sandbox), a
// folder a running program uses (its executable, working folder, an open or a
// mapped file lies inside), nor one the prepare domain protects. Reads folders only; starts no process.
class FlatpakLeftoverDetector final : public Cleaner {
 public:
  // userInstallations: the user's installation folders (normally
  // ~/.local/share/flatpak, and $XDG_DATA_HOME/flatpak where that differs).
  // A null probe means nothing can be known not to run, so nothing is offered.
  FlatpakLeftoverDetector(std::filesystem::path home, std::vector<std::filesystem::path> userInstallations,
                          SystemFolders system, std::shared_ptr<const ProcessProbe> probe,
                          std::shared_ptr<const SandboxProbe> sandbox);

  const std::string& id() const override { return id_; }
  const std::string& name() const override { return name_; }
  Family family() const override { return Family::appLeftovers; }
  std::vector<CleanTarget> scan() const override;

  // Every installation folder: the user's, the system's, then those of the
  // configuration files ("*.conf" in the installations folder, each
  // [Installation "…"] group's Path), in that order. Nothing when the
  // configuration cannot be read or names an installation without an
  // absolute Path: an installation of unknown place could hold any id.
  std::optional<std::vector<std::filesystem::path>> installations() const;

  // Whether the application appID runs: its id as a word of a command line
  // ("flatpak run <id>") or as a folder of a path in it, as the name of a
  // program, or a process inside its sandbox. A command line that only
  // mentions a target ("… --ids flatpak:<id>", this very program) does not count.
  static bool isRunning(std::string_view appID, const ProcessProbe& probe, const SandboxProbe& sandbox);

 private:
  std::string id_ = "flatpak-leftovers";
  std::string name_ = "Flatpak app leftovers";
  std::filesystem::path home_;
  std::vector<std::filesystem::path> userInstallations_;
  SystemFolders system_;
  std::shared_ptr<const ProcessProbe> probe_;
  std::shared_ptr<const SandboxProbe> sandbox_;
};

}  // namespace vorn
