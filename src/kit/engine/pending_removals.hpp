#pragma once

#include <optional>
#include <string>
#include <vector>

#include "engine/safety_guard.hpp"
#include "journal/removal_journal.hpp"
#include "model/clean_target.hpp"

namespace vorn {

// What a clean run held by one safety guard does with one entry of the
// removal journal.
struct PendingRemoval {
  enum class State {
    gone,        // nothing is left at the tombstone: the entry is dropped quietly
    changed,     // the tombstone is no longer the item set aside: dropped untouched, with the reason
    elsewhere,   // under no root the guard allows (or one it protects): left for a run that may, with the reason
    finishable,  // the run removes it
  };
  JournalEntry entry;
  State state = State::finishable;
  std::string reason;  // changed and elsewhere: the skipped entry's localized reason
};

// Each entry with its state, in journal order. A tombstone counts as changed
// when its name is not a tombstone name, it is a link, or its device or inode
// differ from the entry's; the removal checks the identity again as it goes.
std::vector<PendingRemoval> assessPendingRemovals(const std::vector<JournalEntry>& entries, const SafetyGuard& guard);

// The items an interrupted clean run moved aside and did not finish removing,
// as one target of their own (id Executor::pendingRemovalsId), so that a scan
// shows the space they still hold. Its paths and size are the entries a
// clean run held by guard can finish, each measured; its notes name the
// entries left for another run (outside the guard's roots) with the reason,
// and such entries alone make a target of size 0 with no paths. None when
// the journal lists nothing finishable or left. Regenerable and safe: a clean
// run finishes it before anything else.
std::optional<CleanTarget> pendingRemovalsTarget(const RemovalJournal& journal, const SafetyGuard& guard);

}  // namespace vorn
