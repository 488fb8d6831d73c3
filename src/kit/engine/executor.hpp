#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/clean_control.hpp"
#include "engine/process_probe.hpp"
#include "engine/safety_guard.hpp"
#include "journal/removal_journal.hpp"
#include "model/clean_target.hpp"
#include "model/environment.hpp"
#include "platform/process.hpp"
#include "platform/tree_remover.hpp"

namespace vorn {

// Runs one command line through the shell and returns its exit status.
using RunCommand = std::function<std::int32_t(const std::string&)>;

enum class DryRun { no, yes };
enum class Force { no, yes };

// Carries out one clean run: decides for each target whether it may be
// touched, removes its paths or runs its clean command, and reports what
// happened. The only component that deletes anything or runs clean commands.
//
// Each target passes, in order: the running processes of its family's tools
// (left out when forced), application bundles among its paths that are
// running, applications the preparation domain protects, then for every path
// refusalOf(): the link checks, the safety guard, the mount check (a target
// that is itself a mount point is never emptied) and whether a running
// program uses it. Only a target that passes all of them is touched; a
// refusal leaves it untouched and becomes a skipped entry, except in a
// per-project target, whose refused folders are skipped and the others
// removed. The link checks and the use by running programs are checked again
// right before each removal, and the removal itself walks down from the
// allowed root without following links, so a link swapped in between cannot
// redirect it. A scan shows the same refusals through screened(); a path
// target left with no path by them is skipped with the scan's refusal.
//
// With a journal, no interruption can leave an item half removed where a tool
// would look for it: each item is first renamed, in its own folder, to a
// hidden tombstone name (recorded in the journal just before), and only then
// removed; its entry is dropped once it is gone. Every later run first
// finishes what the journal lists (finishInterrupted()), removing a tombstone
// only while it is still the very item moved aside. Where the rename is refused (a folder we may not
// change, a mount point, a file system without such a rename) the item is
// removed in place, as without a journal; an item that cannot be removed
// whole goes back to its name, so only what was removed is gone.
class Executor {
 public:
  // probe and runCommand must be set.
  Executor(SafetyGuard safety, DryRun dryRun, Force force, std::shared_ptr<const ProcessProbe> probe,
           RunCommand runCommand, std::optional<RemovalJournal> journal = std::nullopt);

  // Processes the targets one after another, in order; never throws. A dry
  // run removes nothing and runs nothing, and reports the targets that would
  // be removed as deleted, with their scanned sizes. The target of
  // unfinished removals (pendingRemovalsId) stands for the journal: with a
  // journal, processing it is finishInterrupted(), whatever its paths.
  //
  // control, when given, hears which target is at hand and the bytes freed
  // as they go, and may stop the run: the item being removed is left to the
  // journal (or, removed in place, stays as far as it got), the target gets
  // an "exec.skip.interruptedItem" entry (and counts as partly removed when
  // anything of it went), and every target not reached gets an
  // "exec.skip.interrupted" entry.
  ExecutionReport execute(const std::vector<CleanTarget>& targets, CleanControl* control = nullptr) const;

  // Finishes what interrupted runs left in the journal, as a clean run does
  // before anything else. Each tombstone is removed only while it is still
  // the item moved aside (reached without links, same device and inode); an
  // entry whose tombstone is gone is dropped quietly, one whose tombstone
  // changed is dropped untouched with an "exec.skip.tombstoneChanged" entry,
  // and one this run's guard does not admit stays, with an
  // "exec.skip.pendingElsewhere" entry. A damaged journal file is set aside
  // first, with an entry that says where it went. Every skipped entry has
  // the id pendingRemovalsId, which is listed as deleted (all it could take
  // went) or partial (something stays) when anything was removed; the report's
  // `finished` says what went by the target it was set aside from, and its
  // freed bytes are what this call freed. The journal is rewritten once. A
  // dry run changes nothing and reports the sizes the finishable entries
  // hold; without a journal the report is empty.
  ExecutionReport finishInterrupted(CleanControl* control = nullptr) const;

  // Why this run would not remove path now, in the words of its skipped
  // entry: a link (the path itself, or a folder above it), outside the
  // allowed roots or protected, excluded by the user, a mount point, or used
  // by a running program (inUse: ProcessProbe::pathsInUse). Nothing when it
  // would remove it. Forced runs refuse the same.
  std::optional<std::string> refusalOf(const std::filesystem::path& path,
                                       const std::vector<std::filesystem::path>& inUse) const;

  // The targets as this run would take them now, for a scan to show: a
  // per-project folder refusalOf() refuses is left out of its target
  // (CleanTarget::leavingOut), and any other path target with a refused path
  // is refused as a whole with that reason. Reads the running programs once.
  std::vector<CleanTarget> screened(std::vector<CleanTarget> targets) const;

  // The id of the target that stands for unfinished removals in a scan.
  static constexpr std::string_view pendingRemovalsId = ExecutionReport::pendingRemovalsId;

  // The live shell runner: "/bin/sh -c commandLine" with this process's
  // standard streams. The shell's exit status (127 for a command it cannot
  // find), 128 + N for a shell killed by signal N, -1 when it cannot start.
  static std::int32_t shell(const std::string& commandLine);

  // The variables a clean command of a run gets: the run's home as HOME and
  // its temporary folder as TMPDIR, so that "$TMPDIR/..." in a command names
  // the folder the run scanned, whatever this process was started with.
  static EnvironmentOverrides commandVariables(const Environment& env);
  // The live shell runner of a run: shell() with commandVariables(env).
  static RunCommand shellIn(const Environment& env);

  const SafetyGuard& safety() const { return safety_; }
  bool dryRun() const { return dryRun_ == DryRun::yes; }
  bool force() const { return force_ == Force::yes; }

 private:
  struct LinkCheck {
    std::optional<std::string> reason;  // why the path must not be touched
    std::filesystem::path rebuilt;      // the resolved parent plus the last component
  };
  struct Removal {
    std::int64_t freed = 0;
    bool fullyRemoved = false;
    bool interrupted = false;  // a stop ended it
  };

  std::optional<std::string> processRunningReason(const CleanTarget& target) const;
  std::optional<std::filesystem::path> runningBundle(const CleanTarget& target) const;
  static std::optional<std::string> protectedAppReason(const CleanTarget& target);
  LinkCheck unsafeToDeleteReason(const std::filesystem::path& path) const;
  Removal removeResiliently(const std::filesystem::path& path, const CleanTarget& target, CleanControl* control) const;
  std::optional<Removal> detachAndRemove(const std::filesystem::path& root, const std::filesystem::path& path,
                                         const TreeRemover::Identity& identity, const CleanTarget& target,
                                         CleanControl* control) const;
  void removePaths(const CleanTarget& target, const std::vector<std::filesystem::path>& paths, ExecutionReport& report,
                   CleanControl* control) const;

  SafetyGuard safety_;
  DryRun dryRun_;
  Force force_;
  std::shared_ptr<const ProcessProbe> probe_;
  RunCommand runCommand_;
  std::optional<RemovalJournal> journal_;
};

}  // namespace vorn
