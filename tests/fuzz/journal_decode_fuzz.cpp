#include <set>
#include <string_view>

#include "fuzz/fuzz_target.hpp"
#include "journal/removal_journal.hpp"

// The journal decides what a later run deletes, so whatever it yields must be
// an item moved aside within its own folder: both paths absolute and without
// "." or ".." steps, the tombstone a sibling of the original under a
// tombstone name, and no tombstone named twice. What decodes survives a round
// trip.
VORN_FUZZ_TARGET(journal_decode) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto entries = vorn::RemovalJournal::decode(text);
  if (!entries) return 0;
  std::set<std::filesystem::path> tombstones;
  for (const auto& e : *entries) {
    if (!vorn::RemovalJournal::isSoundEntry(e)) __builtin_trap();
    if (e.tombstone.parent_path() != e.original.parent_path()) __builtin_trap();
    if (!vorn::RemovalJournal::isTombstoneName(e.tombstone.filename().native())) __builtin_trap();
    for (const auto& path : {e.original, e.tombstone}) {
      if (!path.is_absolute()) __builtin_trap();
      for (const auto& step : path.relative_path()) {
        if (step == "." || step == ".." || step.empty()) __builtin_trap();
      }
    }
    if (!tombstones.insert(e.tombstone).second) __builtin_trap();
  }
  const auto again = vorn::RemovalJournal::decode(vorn::RemovalJournal::encoded(*entries));
  if (!again || *again != *entries) __builtin_trap();
  return 0;
}
