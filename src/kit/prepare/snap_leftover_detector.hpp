#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "cleaners/cleaner.hpp"
#include "engine/process_probe.hpp"
#include "prepare/sandbox_probe.hpp"
#include "prepare/system_folders.hpp"

namespace vorn {

// Finds the data of removed snaps: a folder ~/snap/<name> with no mounted
// /snap/<name> becomes one target ("snap:<name>"), in ascending order of name.
// When the snaps folder does not exist (or cannot be read) nothing is offered.
// Never offers a snap that runs (a process started from its folders, or one
// inside its sandbox), a folder a running program uses (its executable,
// working folder, an open or a mapped file lies inside), nor one the prepare
// domain protects. Reads folders
// only; starts no process.
class SnapLeftoverDetector final : public Cleaner {
 public:
  // A null probe means nothing can be known not to run, so nothing is offered.
  SnapLeftoverDetector(std::filesystem::path home, SystemFolders system, std::shared_ptr<const ProcessProbe> probe,
                       std::shared_ptr<const SandboxProbe> sandbox);

  const std::string& id() const override { return id_; }
  const std::string& name() const override { return name_; }
  Family family() const override { return Family::appLeftovers; }
  std::vector<CleanTarget> scan() const override;

  // Whether the snap runs: a program started from its mount
  // (/snap/<name>/…) or its launchers (/snap/bin/<name>…), one working on its
  // data in home/snap/<name>, or a process inside its sandbox. A short name
  // alone would be found in unrelated command lines, so it is not asked for.
  static bool isRunning(std::string_view snapName, const std::filesystem::path& home, const ProcessProbe& probe,
                        const SandboxProbe& sandbox);

 private:
  std::string id_ = "snap-leftovers";
  std::string name_ = "Snap leftovers";
  std::filesystem::path home_;
  SystemFolders system_;
  std::shared_ptr<const ProcessProbe> probe_;
  std::shared_ptr<const SandboxProbe> sandbox_;
};

}  // namespace vorn
