/*
 * Identifies the item, journals it and only then renames it, so a tombstone made here has a record
 * leading back to the item.
 */
#include "support/interrupted_removal.hpp"

#include "platform/tree_remover.hpp"

namespace vorn::test {

std::filesystem::path setAsideAsInterrupted(const RemovalJournal& journal, const std::filesystem::path& root,
                                            const std::filesystem::path& item, const std::string& targetId,
                                            const std::string& targetName) {
  const auto id = TreeRemover::identify(root, item);
  if (!id) return {};
  const std::string name = RemovalJournal::tombstoneName();
  const std::filesystem::path tombstone = item.parent_path() / name;
  // A true result from add means failure, and nothing has been renamed yet.
  if (journal.add({item, tombstone, id->device, id->inode, targetId, targetName, 1'800'000'000})) return {};
  // If this fails, the entry just added stays in the journal.
  if (TreeRemover::renameWithin(root, item, name, *id) != 0) return {};
  return tombstone;
}

}  // namespace vorn::test
