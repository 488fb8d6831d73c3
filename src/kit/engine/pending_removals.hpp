#pragma once

#include <optional>

#include "journal/removal_journal.hpp"
#include "model/clean_target.hpp"

namespace vorn {

// The items an interrupted clean run moved aside and did not finish removing,
// as one target of their own (id Executor::pendingRemovalsId), so that a scan
// shows the space they still hold; none when there are none. Only tombstones
// that are still the items moved aside (not a link, same device and inode)
// are listed, each with its measured size. Regenerable and safe: it is
// preselected, and a clean run finishes it from the journal.
std::optional<CleanTarget> pendingRemovalsTarget(const RemovalJournal& journal);

}  // namespace vorn
