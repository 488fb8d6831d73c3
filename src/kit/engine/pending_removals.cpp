/*
 * Matches the journal's entries against what is on disk now and folds those that still hold into a
 * single path target, or none.
 */
#include "engine/pending_removals.hpp"

#include <sys/stat.h>

#include "engine/executor.hpp"
#include "util/directory_sizer.hpp"
#include "util/l10n.hpp"
#include "util/saturating.hpp"

namespace vorn {

std::optional<CleanTarget> pendingRemovalsTarget(const RemovalJournal& journal) {
  std::vector<std::filesystem::path> paths;
  std::int64_t bytes = 0;
  for (const auto& entry : journal.entries()) {
    struct stat st {};
    // lstat does not follow a link, so one now standing at the tombstone's name is seen as a link
    // and skipped.
    if (::lstat(entry.tombstone.c_str(), &st) != 0 || S_ISLNK(st.st_mode)) continue;
    if (st.st_dev != entry.device || st.st_ino != entry.inode) continue;
    paths.push_back(entry.tombstone);
    bytes = saturatingAdd(bytes, DirectorySizer::size(entry.tombstone));
  }
  // Skipped entries stay in the journal, which is only read here.
  if (paths.empty()) return std::nullopt;
  return CleanTarget(std::string(Executor::pendingRemovalsId), L10n::t("cleaner.pendingRemovals.name"), Family::devMisc,
                     CleanKind::path(std::move(paths)), bytes, Reversibility::regenerable, RegenCost::rebuild,
                     Level::safe, L10n::t("cleaner.pendingRemovals.notes"));
}

}  // namespace vorn
