#include "engine/executor.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <stdexcept>

#include "engine/pending_removals.hpp"
#include "model/environment.hpp"
#include "model/family.hpp"
#include "platform/directory_sizer.hpp"
#include "platform/mount_point.hpp"
#include "platform/process.hpp"
#include "platform/process_files.hpp"
#include "platform/property_list.hpp"
#include "platform/tree_remover.hpp"
#include "registry/prepare_registry.hpp"
#include "util/l10n.hpp"
#include "util/saturating.hpp"

namespace vorn {
namespace fs = std::filesystem;

namespace {

// Whether nothing at all is at path, not even a dangling link. A path that
// cannot be looked at (no search permission on a folder above it) is not
// "nothing": it goes on to removal, which then reports what it could not do.
bool nothingAt(const fs::path& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) != 0 && (errno == ENOENT || errno == ENOTDIR);
}

bool isSymlink(const fs::path& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

// How the removal walk is told to stop and where it counts what it frees.
TreeRemover::Options removalOptions(CleanControl* control, std::optional<TreeRemover::Identity> expected) {
  TreeRemover::Options options;
  options.expected = expected;
  if (control != nullptr) {
    options.stop = &control->stopFlag();
    options.freedSoFar = &control->freedCounter();
  }
  return options;
}

bool stopRequested(const CleanControl* control) { return control != nullptr && control->stopRequested(); }

std::int64_t nowSeconds() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

fs::path withoutTrailingSlash(const fs::path& path) {
  std::string s = path.native();
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  return s;
}

}  // namespace

Executor::Executor(SafetyGuard safety, DryRun dryRun, Force force, std::shared_ptr<const ProcessProbe> probe,
                   RunCommand runCommand, std::optional<RemovalJournal> journal)
    : safety_(std::move(safety)),
      dryRun_(dryRun),
      force_(force),
      probe_(std::move(probe)),
      runCommand_(std::move(runCommand)),
      journal_(std::move(journal)) {
  if (!probe_) throw std::invalid_argument("Executor needs a process probe");
  if (!runCommand_) throw std::invalid_argument("Executor needs a command runner");
}

std::int32_t Executor::shell(const std::string& commandLine) {
  const auto result = runProcess("/bin/sh", {"-c", commandLine}, StdStreams::inherit, {}, kToolRunTimeLimit);
  return result.started ? result.exitStatus : -1;
}

EnvironmentOverrides Executor::commandVariables(const Environment& env) {
  return {{"HOME", env.home.string()}, {"TMPDIR", env.tmpDir.string()}};
}

RunCommand Executor::shellIn(const Environment& env) {
  return [variables = commandVariables(env)](const std::string& commandLine) -> std::int32_t {
    const auto result = runProcess("/bin/sh", {"-c", commandLine}, StdStreams::inherit, variables, kToolRunTimeLimit);
    return result.started ? result.exitStatus : -1;
  };
}

std::optional<std::string> Executor::processRunningReason(const CleanTarget& target) const {
  for (const auto name : guardedProcesses(target.family())) {
    if (probe_->isRunning(name)) return L10n::t("exec.skip.processRunning", std::string(name));
  }
  return std::nullopt;
}

std::optional<fs::path> Executor::runningBundle(const CleanTarget& target) const {
  for (const auto& path : target.kind().paths()) {
    const fs::path bundle = withoutTrailingSlash(path);
    if (bundle.extension() != ".app") continue;
    const std::string appName = bundle.stem().string();
    if (probe_->isRunning(appName)) return path;
    // An application may run under its executable's name rather than the bundle's.
    const auto executable = infoPlistString(bundle, "CFBundleExecutable");
    if (executable && *executable != appName && probe_->isRunning(*executable)) return path;
    if (probe_->isRunningUnder((bundle / "Contents" / "MacOS").string())) return path;
  }
  return std::nullopt;
}

std::optional<std::string> Executor::protectedAppReason(const CleanTarget& target) {
  if (target.family() != Family::appLeftovers && target.family() != Family::unusedApps) return std::nullopt;
  for (const std::string_view prefix : {"app:", "leftover:", "flatpak:", "snap:"}) {
    if (!target.id().starts_with(prefix)) continue;
    const std::string bundleID = target.id().substr(prefix.size());
    if (PrepareRegistry::isProtectedBundleID(bundleID)) return L10n::t("exec.skip.protectedApp.id", bundleID);
  }
  for (const auto& path : target.kind().paths()) {
    const fs::path bundle = withoutTrailingSlash(path);
    if (bundle.extension() != ".app") continue;
    const auto bundleID = infoPlistString(bundle, "CFBundleIdentifier");
    if (bundleID && PrepareRegistry::isProtectedBundleID(*bundleID)) {
      return L10n::t("exec.skip.protectedApp.id", *bundleID);
    }
    const std::string appName = bundle.stem().string();
    if (PrepareRegistry::isProtectedName(appName)) return L10n::t("exec.skip.protectedApp.name", appName);
  }
  return std::nullopt;
}

Executor::LinkCheck Executor::unsafeToDeleteReason(const fs::path& path) const {
  const fs::path standard = standardized(path);
  if (isSymlink(standard)) return {L10n::t("exec.skip.symlinkFinal", standard.string()), standard};
  // A bind mount or another file system mounted right at the target is not
  // ours to empty: what it holds lives elsewhere.
  if (isMountPoint(standard)) return {L10n::t("exec.skip.mountPoint", standard.string()), standard};
  const fs::path parent = standard.parent_path();
  const fs::path resolvedParent = SafetyGuard::normalForm(parent).value_or(parent);
  if (resolvedParent.native() != parent.native()) {
    return {L10n::t("exec.skip.symlinkAncestor", resolvedParent.string()), standard};
  }
  const fs::path rebuilt = resolvedParent / standard.filename();
  if (!safety_.isDeletable(rebuilt)) return {L10n::t("exec.skip.resolvedUnsafe", rebuilt.string()), rebuilt};
  return {std::nullopt, rebuilt};
}

std::optional<std::string> Executor::refusalOf(const fs::path& path, const std::vector<fs::path>& inUse) const {
  // A link is named for what it is, before the guard judges where it leads.
  if (const fs::path standard = standardized(path); isSymlink(standard)) {
    return L10n::t("exec.skip.symlinkFinal", standard.string());
  }
  if (!safety_.isDeletable(path)) {
    return L10n::t(safety_.isExcluded(path) ? "exec.skip.excluded" : "exec.skip.protectedPath", path.string());
  }
  if (auto check = unsafeToDeleteReason(path); check.reason) return std::move(check.reason);
  if (ProcessFiles::anyInside(inUse, path)) return L10n::t("exec.skip.inUse", path.string());
  return std::nullopt;
}

std::vector<CleanTarget> Executor::screened(std::vector<CleanTarget> targets) const {
  // Read only when some path is to be judged: reading every process's open
  // files is most of what a scan that found nothing would cost.
  std::optional<std::vector<fs::path>> inUse;
  for (auto& target : targets) {
    if (!target.kind().isPath() || target.id() == pendingRemovalsId) continue;
    std::vector<LeftOutPath> leftOut;
    std::optional<std::string> refusal;
    for (const auto& p : target.pathSizes()) {
      if (!inUse) inUse = probe_->pathsInUse();
      auto reason = refusalOf(p.path, *inUse);
      if (!reason) continue;
      if (target.family() != Family::perProject) {
        refusal = std::move(reason);
        break;
      }
      leftOut.push_back({p, std::move(*reason)});
    }
    if (refusal) {
      target = target.refused(std::move(*refusal));
    } else if (!leftOut.empty()) {
      target = target.leavingOut(std::move(leftOut));
    }
  }
  return targets;
}

// Removal goes through the tree remover, from the allowed root down: it never
// follows a link, repairs missing owner-write permission on folders we own,
// leaves other mounts alone and measures what it freed. It is held to the item
// found right after the link checks, so a swap made since is refused.
Executor::Removal Executor::removeResiliently(const fs::path& path, const CleanTarget& target,
                                              CleanControl* control) const {
  const auto root = safety_.admittingRoot(path);
  if (!root) return {};
  const auto expected = TreeRemover::identify(*root, path);
  if (!expected) return {0, nothingAt(path)};
  if (journal_) {
    if (const auto removal = detachAndRemove(*root, path, *expected, target, control)) return *removal;
  }
  const auto outcome = TreeRemover::remove(*root, path, removalOptions(control, expected));
  return {outcome.freedBytes, outcome.fullyRemoved, outcome.stopped};
}

// The item is recorded, renamed aside in its own folder and removed there;
// none when it could not be recorded or renamed, so it is removed in place.
std::optional<Executor::Removal> Executor::detachAndRemove(const fs::path& root, const fs::path& path,
                                                           const TreeRemover::Identity& identity,
                                                           const CleanTarget& target, CleanControl* control) const {
  const std::string name = RemovalJournal::tombstoneName();
  const fs::path tombstone = path.parent_path() / name;
  if (journal_->add({path, tombstone, identity.device, identity.inode, target.id(), target.name(), nowSeconds()})) {
    return std::nullopt;
  }
  // An entry the journal fails to drop names a tombstone that is not there
  // (or no more); the next run finds it gone and drops it then.
  if (TreeRemover::renameWithin(root, path, name, identity) != 0) {
    (void)journal_->drop(tombstone);
    return std::nullopt;
  }
  const auto outcome = TreeRemover::remove(root, tombstone, removalOptions(control, identity));
  if (outcome.fullyRemoved) {
    (void)journal_->drop(tombstone);
    return Removal{outcome.freedBytes, true, false};
  }
  // Gone from its place already; the journal holds the rest for a later run.
  if (outcome.stopped) return Removal{outcome.freedBytes, true, true};
  // What could not be removed goes back to its name, where its owner finds it.
  if (TreeRemover::renameWithin(root, tombstone, path.filename(), identity) == 0) (void)journal_->drop(tombstone);
  return Removal{outcome.freedBytes, false, false};
}

namespace {

std::string setAsideReason(const RemovalJournal::SetAside& aside) {
  const std::string file = aside.file.string();
  if (!aside.aside) return L10n::t("exec.skip.journalUnusable", file);
  return L10n::t(aside.tooLarge ? "exec.skip.journalTooLarge" : "exec.skip.journalDamaged", file,
                 aside.aside->filename().string());
}

}  // namespace

ExecutionReport Executor::finishInterrupted(CleanControl* control) const {
  ExecutionReport report;
  if (!journal_) return report;
  const std::string id(pendingRemovalsId);
  const bool dry = dryRun();
  if (!dry) {
    if (const auto aside = journal_->setAsideIfDamaged()) report.skipped.push_back({id, setAsideReason(*aside)});
  }
  // Entries done with, dropped together at the end: one rewrite of the
  // journal however long it is. A run killed before that leaves entries
  // whose tombstones are gone, which the next run drops quietly.
  std::vector<fs::path> done;
  bool removedAny = false;
  bool leftAny = false;
  const auto finishedOf = [&](const JournalEntry& entry) -> ExecutionReport::Finished& {
    const auto it = std::ranges::find(report.finished, entry.targetId, &ExecutionReport::Finished::targetId);
    if (it != report.finished.end()) return *it;
    const std::string& name = entry.targetName.empty() ? entry.targetId : entry.targetName;
    return report.finished.emplace_back(ExecutionReport::Finished{entry.targetId, name, 0, true});
  };
  for (const auto& pending : assessPendingRemovals(journal_->entries(), safety_)) {
    const JournalEntry& entry = pending.entry;
    const fs::path& tombstone = entry.tombstone;
    if (stopRequested(control)) {
      leftAny = true;
      break;
    }
    switch (pending.state) {
      case PendingRemoval::State::gone:
        done.push_back(tombstone);  // removed already, or never moved aside
        continue;
      case PendingRemoval::State::changed:
        report.skipped.push_back({id, pending.reason});
        done.push_back(tombstone);
        continue;
      case PendingRemoval::State::elsewhere:
        // Another run, whose guard admits it (the other domain's, or one
        // with that project root again), finishes it.
        report.skipped.push_back({id, pending.reason});
        leftAny = true;
        continue;
      case PendingRemoval::State::finishable:
        break;
    }
    if (dry) {
      const std::int64_t size = DirectorySizer::size(tombstone);
      auto& finished = finishedOf(entry);
      finished.freedBytes = saturatingAdd(finished.freedBytes, size);
      report.freedBytes = saturatingAdd(report.freedBytes, size);
      removedAny = true;
      continue;
    }
    const auto root = safety_.admittingRoot(tombstone);
    const auto outcome = TreeRemover::remove(*root, tombstone, removalOptions(control, {{entry.device, entry.inode}}));
    report.freedBytes = saturatingAdd(report.freedBytes, outcome.freedBytes);
    if (outcome.refused) {
      report.skipped.push_back({id, L10n::t("exec.skip.tombstoneChanged", tombstone.string())});
      done.push_back(tombstone);
      continue;
    }
    const bool removed = outcome.fullyRemoved ? outcome.existed : outcome.freedBytes > 0;
    if (removed) {
      auto& finished = finishedOf(entry);
      finished.freedBytes = saturatingAdd(finished.freedBytes, outcome.freedBytes);
      finished.complete = finished.complete && outcome.fullyRemoved;
      removedAny = true;
    }
    if (outcome.fullyRemoved) {
      done.push_back(tombstone);
      continue;
    }
    leftAny = true;
    if (!outcome.stopped) {
      const std::string item = tombstone.filename().string();
      report.skipped.push_back(
          {id, L10n::t(outcome.freedBytes > 0 ? "exec.skip.systemRemnant" : "exec.skip.noPermission", item)});
      report.failedRemovals.push_back(id);
    }
  }
  // Kept entries are of tombstones that are gone: the next run drops them.
  if (!dry) (void)journal_->drop(done);
  if (removedAny) (leftAny ? report.partial : report.deleted).push_back(id);
  return report;
}

void Executor::removePaths(const CleanTarget& target, const std::vector<fs::path>& paths, ExecutionReport& report,
                           CleanControl* control) const {
  std::int64_t targetFreed = 0;
  bool removedAny = false;
  bool skippedAny = paths.size() != target.kind().paths().size();  // some were refused already
  bool failedAny = false;
  for (const auto& path : paths) {
    if (stopRequested(control)) {
      report.skipped.push_back({target.id(), L10n::t("exec.skip.interrupted")});
      skippedAny = true;
      break;
    }
    if (nothingAt(path)) continue;
    // Checked again: the file system may have changed since the target was
    // checked, and a program may have started in the folder.
    auto check = unsafeToDeleteReason(path);
    if (!check.reason && ProcessFiles::anyInside(probe_->pathsInUse(), path)) {
      check.reason = L10n::t("exec.skip.inUse", path.string());
    }
    if (check.reason) {
      report.skipped.push_back({target.id(), *check.reason});
      skippedAny = true;
      continue;
    }
    const auto removal = removeResiliently(check.rebuilt, target, control);
    targetFreed = saturatingAdd(targetFreed, removal.freed);
    const std::string item = check.rebuilt.filename().string();
    if (removal.interrupted) {
      report.skipped.push_back({target.id(), L10n::t("exec.skip.interruptedItem", item)});
      removedAny = removedAny || removal.fullyRemoved || removal.freed > 0;
      skippedAny = true;
      break;
    }
    if (removal.fullyRemoved) {
      removedAny = true;
      continue;
    }
    if (removal.freed >= 1) {
      report.skipped.push_back({target.id(), L10n::t("exec.skip.systemRemnant", item)});
      removedAny = true;
    } else {
      report.skipped.push_back({target.id(), L10n::t("exec.skip.noPermission", item)});
    }
    skippedAny = true;
    failedAny = true;
  }
  if (failedAny) report.failedRemovals.push_back(target.id());
  if (!skippedAny) {
    report.deleted.push_back(target.id());
    report.freedBytes = saturatingAdd(report.freedBytes, targetFreed);
  } else if (removedAny) {
    report.partial.push_back(target.id());
    report.freedBytes = saturatingAdd(report.freedBytes, targetFreed);
  }
}

ExecutionReport Executor::execute(const std::vector<CleanTarget>& targets, CleanControl* control) const {
  ExecutionReport report;
  const bool dry = dryRun();
  if (control != nullptr) control->beginRun(targets.size());
  for (const CleanTarget& target : targets) {
    const auto skip = [&](std::string reason) { report.skipped.push_back({target.id(), std::move(reason)}); };
    if (stopRequested(control)) {
      skip(L10n::t("exec.skip.interrupted"));
      continue;
    }
    if (control != nullptr) control->beginTarget(target.id(), target.name());
    // Its paths are the journal's tombstones, which only the journal's own
    // checks (the very item set aside, reached without links) may remove.
    if (target.id() == pendingRemovalsId && journal_) {
      mergeReport(report, finishInterrupted(control));
      continue;
    }

    if (!force()) {
      if (auto reason = processRunningReason(target)) {
        skip(std::move(*reason));
        continue;
      }
    }
    if (const auto bundle = runningBundle(target)) {
      skip(L10n::t("exec.skip.appRunning", bundle->string()));
      continue;
    }
    if (auto reason = protectedAppReason(target)) {
      skip(std::move(*reason));
      continue;
    }

    if (target.kind().isCommand()) {
      if (dry) {
        report.deleted.push_back(target.id());
        report.freedBytes = saturatingAdd(report.freedBytes, target.sizeBytes());
        continue;
      }
      const std::int32_t status = runCommand_(target.kind().commandLine());
      if (status == 0) {
        report.deleted.push_back(target.id());
        report.freedUnknown.push_back(target.id());
      } else if (status == 127) {
        report.errors.push_back({target.id(), L10n::t("exec.error.toolNotFound")});
      } else {
        report.errors.push_back({target.id(), L10n::t("exec.error.exitCode", status)});
      }
      continue;
    }

    // Nothing of it is left to remove, and the scan said why.
    if (target.kind().paths().empty() && !target.refusal().empty()) {
      skip(target.refusal());
      continue;
    }
    // Every path is checked before any is touched: one refusal spares the
    // whole target, but one project's folder spares only itself.
    const bool eachOnItsOwn = target.family() == Family::perProject;
    const auto inUse = probe_->pathsInUse();
    std::vector<fs::path> removable;
    std::int64_t refusedBytes = 0;
    bool refused = false;
    for (const auto& p : target.pathSizes()) {
      auto reason = refusalOf(p.path, inUse);
      if (!reason) {
        removable.push_back(p.path);
        continue;
      }
      skip(std::move(*reason));
      refused = true;
      refusedBytes = saturatingAdd(refusedBytes, std::max<std::int64_t>(p.sizeBytes, 0));
      if (!eachOnItsOwn) break;
    }
    if (refused && (!eachOnItsOwn || removable.empty())) continue;

    if (dry) {
      (refused ? report.partial : report.deleted).push_back(target.id());
      report.freedBytes =
          saturatingAdd(report.freedBytes, std::max<std::int64_t>(target.sizeBytes() - refusedBytes, 0));
      continue;
    }
    removePaths(target, removable, report, control);
  }
  return report;
}

}  // namespace vorn
