#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

namespace vorn {

// One item a clean run moved aside before removing it: it was renamed, in its
// own folder, from `original` to `tombstone`, and is gone once nothing is left
// at `tombstone`. device and inode are the item's identity, so that a later
// run removes only the very folder it moved aside.
struct JournalEntry {
  std::filesystem::path original;
  std::filesystem::path tombstone;
  dev_t device = 0;
  ino_t inode = 0;
  std::string targetId;
  std::int64_t detachedAt = 0;  // seconds since the epoch
  friend bool operator==(const JournalEntry&, const JournalEntry&) = default;
};

// The list of items moved aside and not yet removed, kept in one small JSON
// file of the user's state folder. Every change replaces the file atomically
// (a reader sees the old or the new list, whatever happens to the writer) and
// is made under an advisory lock on the folder, so two programs cleaning at
// once (the command-line tool and the tray) do not lose each other's
// entries. The file goes when its last entry does; one that is missing or
// does not decode reads as empty.
class RemovalJournal {
 public:
  explicit RemovalJournal(std::filesystem::path file);

  // <stateHome>/vorn/removals.json when stateHome is an absolute path, else <home>/.local/state/vorn/removals.json.
  static std::filesystem::path defaultFile(const std::filesystem::path& home,
                                           const std::optional<std::filesystem::path>& stateHome);

  // The hidden name an item is moved aside under: ".vorn-removing-" and 16
  // random hexadecimal digits. No cleaner, artefact rule or scan takes it.
  static std::string tombstoneName();
  static bool isTombstoneName(std::string_view name);
  // Whether an entry describes an item moved aside within its own folder:
  // both paths absolute without "." or ".." steps, the tombstone a sibling of
  // the original under a tombstone name. Nothing else is ever acted on.
  static bool isSoundEntry(const JournalEntry& entry);

  std::vector<JournalEntry> entries() const;
  // Adds the entry (first creating the folder, private to the user).
  [[nodiscard]] std::error_code add(const JournalEntry& entry) const;
  // Drops every entry of that tombstone; nothing to drop is no error.
  [[nodiscard]] std::error_code drop(const std::filesystem::path& tombstone) const;

  const std::filesystem::path& file() const { return file_; }

  // The document of a list, and the list of a document (none when it does
  // not decode; entries that do not decode or are not sound are left out, and
  // of entries naming one tombstone only the first is kept).
  static std::string encoded(const std::vector<JournalEntry>& entries);
  static std::optional<std::vector<JournalEntry>> decode(std::string_view text);

 private:
  std::filesystem::path file_;
};

}  // namespace vorn
