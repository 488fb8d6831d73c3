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
  std::string targetName;       // as the run that set it aside showed it; empty in older journals
  std::int64_t detachedAt = 0;  // seconds since the epoch
  friend bool operator==(const JournalEntry&, const JournalEntry&) = default;
};

// The list of items moved aside and not yet removed, kept in one small JSON
// file of the user's state folder. Every change replaces the file atomically
// (a reader sees the old or the new list, whatever happens to the writer) and
// is made under an advisory lock on the folder, so two programs cleaning at
// once (the command-line tool and the tray) do not lose each other's
// entries. The file goes when its last entry does.
//
// A file that does not decode, or is larger than largestFile, was not written
// by this program (see add()): it reads as empty, and a writer sets it aside
// (removals.json.damaged-<UTC time>) rather than replacing it, so whatever it
// holds is kept for its owner.
class RemovalJournal {
 public:
  // The largest journal this program writes (add() refuses to grow it
  // further). An entry takes about 250 bytes (two absolute paths, four
  // numbers, a name, on one line); a run leaves at most the item it was
  // removing when it was stopped, and only an item that no later run may
  // finish stays for long, so a journal of a few entries is the rule. 8 MiB
  // holds some 30,000 such entries, or 250 whose paths are the longest a path
  // can be (4,096 bytes, each written as a number when the path is not
  // UTF-8), and decodes in well under a second.
  static constexpr std::size_t largestFile = 8 * 1024 * 1024;

  explicit RemovalJournal(std::filesystem::path file);

  // <stateFolder>/vorn/removals.json, stateFolder being the user's state
  // folder (Environment::stateFolder).
  static std::filesystem::path defaultFile(const std::filesystem::path& stateFolder);

  // The hidden name an item is moved aside under: ".vorn-removing-" and 16
  // random hexadecimal digits. No cleaner, artefact rule or scan takes it.
  static std::string tombstoneName();
  static bool isTombstoneName(std::string_view name);
  // Whether an entry describes an item moved aside within its own folder:
  // both paths absolute without "." or ".." steps, the tombstone a sibling of
  // the original under a tombstone name. Nothing else is ever acted on.
  static bool isSoundEntry(const JournalEntry& entry);

  std::vector<JournalEntry> entries() const;
  // Adds the entry (first creating the folder, private to the user). Refused
  // (file_too_large) when the list would outgrow largestFile, and when a
  // damaged file is in the way and cannot be set aside.
  [[nodiscard]] std::error_code add(const JournalEntry& entry) const;
  // Drops every entry of these tombstones, in one rewrite of the file;
  // nothing to drop is no error.
  [[nodiscard]] std::error_code drop(const std::vector<std::filesystem::path>& tombstones) const;
  [[nodiscard]] std::error_code drop(const std::filesystem::path& tombstone) const;

  // A journal file that was there and could not be used.
  struct SetAside {
    std::filesystem::path file;
    std::optional<std::filesystem::path> aside;  // where it went; none when it could not be moved
    bool tooLarge = false;                       // larger than largestFile (else it did not decode)
  };
  // Sets the file aside when it is damaged; nothing when it is missing or sound.
  std::optional<SetAside> setAsideIfDamaged() const;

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
