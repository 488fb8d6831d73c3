#include "journal/removal_journal.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <random>

#include "util/atomic_file.hpp"
#include "util/regular_file.hpp"
#include "util/text.hpp"

namespace vorn {
namespace {

using nlohmann::json;
namespace fs = std::filesystem;

constexpr std::string_view kTombstonePrefix = ".vorn-removing-";
constexpr std::size_t kTombstoneDigits = 16;
constexpr std::size_t kLargestJournal = 64 * 1024 * 1024;

// A path as text when it is valid UTF-8 (readable in the file), otherwise as
// the list of its bytes, so that no name is ever changed on the way.
json pathValue(const fs::path& path) {
  const std::string& bytes = path.native();
  if (isValidUtf8(bytes)) return bytes;
  json list = json::array();
  for (const unsigned char c : bytes) list.push_back(c);
  return list;
}

std::optional<fs::path> pathFrom(const json& value) {
  if (value.is_string()) return fs::path(value.get<std::string>());
  if (!value.is_array()) return std::nullopt;
  std::string bytes;
  for (const auto& b : value) {
    if (!b.is_number_unsigned() || b.get<unsigned>() > 255) return std::nullopt;
    bytes.push_back(static_cast<char>(b.get<unsigned>()));
  }
  return fs::path(bytes);
}

// Holds the journal's advisory lock for one read-modify-write: a lock on the
// folder that holds it, so that no lock file is ever left behind.
class JournalLock {
 public:
  explicit JournalLock(const fs::path& journal) {
    fd_ = ::open(journal.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd_ < 0) return;
    while (::flock(fd_, LOCK_EX) != 0) {
      if (errno != EINTR) break;
    }
  }
  ~JournalLock() {
    if (fd_ >= 0) ::close(fd_);
  }
  JournalLock(const JournalLock&) = delete;
  JournalLock& operator=(const JournalLock&) = delete;

 private:
  int fd_ = -1;
};

std::vector<JournalEntry> readEntries(const fs::path& file) {
  const auto content = readRegularFile(file, kLargestJournal);
  if (!content) return {};
  return RemovalJournal::decode(*content).value_or(std::vector<JournalEntry>{});
}

std::error_code ensureFolder(const fs::path& file) {
  std::error_code ec;
  const fs::path folder = file.parent_path();
  if (fs::create_directories(folder, ec)) fs::permissions(folder, fs::perms::owner_all, ec);
  return ec;
}

}  // namespace

RemovalJournal::RemovalJournal(fs::path file) : file_(std::move(file)) {}

fs::path RemovalJournal::defaultFile(const fs::path& home, const std::optional<fs::path>& stateHome) {
  const fs::path base = stateHome && stateHome->is_absolute() ? *stateHome : home / ".local" / "state";
  return base / "vorn" / "removals.json";
}

std::string RemovalJournal::tombstoneName() {
  static thread_local std::mt19937_64 random{std::random_device{}()};
  char digits[kTombstoneDigits + 1];
  std::snprintf(digits, sizeof digits, "%016llx", static_cast<unsigned long long>(random()));
  return std::string(kTombstonePrefix) + digits;
}

bool RemovalJournal::isTombstoneName(std::string_view name) {
  return name.size() == kTombstonePrefix.size() + kTombstoneDigits && name.starts_with(kTombstonePrefix);
}

bool RemovalJournal::isSoundEntry(const JournalEntry& entry) {
  const auto plain = [](const fs::path& path) {
    if (!path.is_absolute() || !path.has_relative_path()) return false;
    for (const auto& step : path.relative_path()) {
      if (step.empty() || step == "." || step == "..") return false;
    }
    return true;
  };
  return plain(entry.original) && plain(entry.tombstone) &&
         entry.tombstone.parent_path() == entry.original.parent_path() &&
         isTombstoneName(entry.tombstone.filename().native()) && entry.original != entry.tombstone;
}

std::vector<JournalEntry> RemovalJournal::entries() const {
  if (file_.empty()) return {};
  return readEntries(file_);
}

std::error_code RemovalJournal::add(const JournalEntry& entry) const {
  if (file_.empty()) return std::make_error_code(std::errc::no_such_file_or_directory);
  if (const auto ec = ensureFolder(file_)) return ec;
  const JournalLock lock(file_);
  std::vector<JournalEntry> list = readEntries(file_);
  list.push_back(entry);
  return writeFileAtomically(file_, encoded(list));
}

std::error_code RemovalJournal::drop(const fs::path& tombstone) const {
  if (file_.empty()) return {};
  const JournalLock lock(file_);
  std::vector<JournalEntry> list = readEntries(file_);
  if (std::erase_if(list, [&](const JournalEntry& e) { return e.tombstone == tombstone; }) == 0) return {};
  // An empty journal is no journal: nothing is left in the state folder.
  if (list.empty() && ::unlink(file_.c_str()) == 0) return {};
  return writeFileAtomically(file_, encoded(list));
}

std::string RemovalJournal::encoded(const std::vector<JournalEntry>& entries) {
  json list = json::array();
  for (const auto& e : entries) {
    list.push_back({{"original", pathValue(e.original)},
                    {"tombstone", pathValue(e.tombstone)},
                    {"device", static_cast<std::uint64_t>(e.device)},
                    {"inode", static_cast<std::uint64_t>(e.inode)},
                    {"target", e.targetId},
                    {"detachedAt", e.detachedAt}});
  }
  return json{{"entries", list}}.dump(2, ' ', false, json::error_handler_t::replace) + "\n";
}

std::optional<std::vector<JournalEntry>> RemovalJournal::decode(std::string_view text) {
  const json doc = json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (!doc.is_object() || !doc.contains("entries") || !doc["entries"].is_array()) return std::nullopt;
  std::vector<JournalEntry> list;
  for (const auto& e : doc["entries"]) {
    if (!e.is_object()) continue;
    const auto original = pathFrom(e.value("original", json()));
    const auto tombstone = pathFrom(e.value("tombstone", json()));
    const json device = e.value("device", json());
    const json inode = e.value("inode", json());
    if (!original || !tombstone || !device.is_number_unsigned() || !inode.is_number_unsigned()) continue;
    JournalEntry entry;
    entry.original = *original;
    entry.tombstone = *tombstone;
    entry.device = static_cast<dev_t>(device.get<std::uint64_t>());
    entry.inode = static_cast<ino_t>(inode.get<std::uint64_t>());
    if (const json target = e.value("target", json()); target.is_string()) entry.targetId = target.get<std::string>();
    if (const json at = e.value("detachedAt", json()); at.is_number_integer())
      entry.detachedAt = at.get<std::int64_t>();
    if (!isSoundEntry(entry)) continue;
    if (std::ranges::any_of(list, [&](const JournalEntry& kept) { return kept.tombstone == entry.tombstone; }))
      continue;
    list.push_back(std::move(entry));
  }
  return list;
}

}  // namespace vorn
