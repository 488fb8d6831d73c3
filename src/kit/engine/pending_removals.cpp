/*
 * Sorts the entries of the removal journal by what a run under one guard could do with them, and
 * turns the result into a target a scan can show. assessPendingRemovals() compares each tombstone
 * on disk with its entry, then asks the guard; pendingRemovalsTarget() measures the finishable
 * ones and puts the reasons of those left for another run into the notes. Neither function removes
 * anything or rewrites the journal.
 */
#include "engine/pending_removals.hpp"

#include <sys/stat.h>

#include <cerrno>

#include "engine/executor.hpp"
#include "platform/directory_sizer.hpp"
#include "util/l10n.hpp"
#include "util/saturating.hpp"

namespace vorn {

std::vector<PendingRemoval> assessPendingRemovals(const std::vector<JournalEntry>& entries, const SafetyGuard& guard) {
  std::vector<PendingRemoval> out;
  out.reserve(entries.size());
  for (const auto& entry : entries) {
    PendingRemoval p{entry, PendingRemoval::State::finishable, {}};
    const std::string shown = entry.tombstone.string();
    struct stat st {};
    // lstat looks at a link itself; following it would hide the link from the S_ISLNK test below.
    if (::lstat(entry.tombstone.c_str(), &st) != 0) {
      // A tombstone that cannot be looked at (no search permission above it)
      // is not "gone": the removal reports what it could not do.
      if (errno == ENOENT || errno == ENOTDIR) p.state = PendingRemoval::State::gone;
    } else if (!RemovalJournal::isTombstoneName(entry.tombstone.filename().native()) || S_ISLNK(st.st_mode) ||
               st.st_dev != entry.device || st.st_ino != entry.inode) {
      p.state = PendingRemoval::State::changed;
      p.reason = L10n::t("exec.skip.tombstoneChanged", shown);
    }
    // Only entries still finishable are put to the guard, so a gone or changed one keeps its state
    // even outside the allowed roots.
    if (p.state == PendingRemoval::State::finishable &&
        (!guard.admittingRoot(entry.tombstone) || !guard.isDeletable(entry.tombstone))) {
      p.state = PendingRemoval::State::elsewhere;
      p.reason = L10n::t("exec.skip.pendingElsewhere", shown);
    }
    out.push_back(std::move(p));
  }
  return out;
}

std::optional<CleanTarget> pendingRemovalsTarget(const RemovalJournal& journal, const SafetyGuard& guard) {
  std::vector<std::filesystem::path> paths;
  std::vector<TargetPath> sized;
  std::vector<std::string> left;
  std::int64_t bytes = 0;
  for (const auto& p : assessPendingRemovals(journal.entries(), guard)) {
    if (p.state == PendingRemoval::State::elsewhere) left.push_back(p.reason);
    // Gone and changed entries add neither a path nor a note.
    if (p.state != PendingRemoval::State::finishable) continue;
    const std::int64_t size = DirectorySizer::size(p.entry.tombstone);
    paths.push_back(p.entry.tombstone);
    sized.push_back({p.entry.tombstone, size, {}, {}, 0});
    bytes = saturatingAdd(bytes, size);
  }
  // One entry left elsewhere and none finishable still makes a target, with no paths and 0 bytes.
  if (paths.empty() && left.empty()) return std::nullopt;
  std::string notes = L10n::t("cleaner.pendingRemovals.notes");
  for (const auto& reason : left) notes += "\n" + reason;
  return CleanTarget(std::string(Executor::pendingRemovalsId), L10n::t("cleaner.pendingRemovals.name"), Family::devMisc,
                     CleanKind::path(std::move(paths)), bytes, Reversibility::regenerable, RegenCost::rebuild,
                     Level::safe, std::move(notes))
      .explained(std::move(sized), {});
}

}  // namespace vorn
