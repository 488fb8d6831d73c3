#include "journal/removal_journal.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <random>
#include <unordered_set>

#include "platform/atomic_file.hpp"
#include "platform/regular_file.hpp"
#include "platform/set_aside.hpp"
#include "util/text.hpp"

namespace vorn {
namespace {

using nlohmann::json;
namespace fs = std::filesystem;

constexpr std::string_view kTombstonePrefix = ".vorn-removing-";
constexpr std::size_t kTombstoneDigits = 16;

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

// The journal file as found: missing, a list, or damaged (there, but too
// large, not a regular file, unreadable or not a journal document).
struct Loaded {
  enum class State { missing, sound, damaged } state = State::missing;
  std::vector<JournalEntry> entries;
  bool tooLarge = false;
};

Loaded load(const fs::path& file) {
  struct stat st {};
  if (::stat(file.c_str(), &st) != 0) {
    return {errno == ENOENT ? Loaded::State::missing : Loaded::State::damaged, {}, false};
  }
  const bool tooLarge = S_ISREG(st.st_mode) && static_cast<std::uint64_t>(st.st_size) > RemovalJournal::largestFile;
  const auto content = tooLarge ? std::nullopt : readRegularFile(file, RemovalJournal::largestFile);
  auto list = content ? RemovalJournal::decode(*content) : std::nullopt;
  if (!list) return {Loaded::State::damaged, {}, tooLarge};
  return {Loaded::State::sound, std::move(*list), false};
}

std::optional<RemovalJournal::SetAside> setAsideLoaded(const fs::path& file, const Loaded& loaded) {
  if (loaded.state != Loaded::State::damaged) return std::nullopt;
  return RemovalJournal::SetAside{file, setAsideFile(file, "damaged"), loaded.tooLarge};
}

std::error_code ensureFolder(const fs::path& file) {
  std::error_code ec;
  const fs::path folder = file.parent_path();
  if (fs::create_directories(folder, ec)) fs::permissions(folder, fs::perms::owner_all, ec);
  return ec;
}

}  // namespace

RemovalJournal::RemovalJournal(fs::path file) : file_(std::move(file)) {}

fs::path RemovalJournal::defaultFile(const fs::path& stateFolder) { return stateFolder / "vorn" / "removals.json"; }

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
  return load(file_).entries;
}

std::error_code RemovalJournal::add(const JournalEntry& entry) const {
  if (file_.empty()) return std::make_error_code(std::errc::no_such_file_or_directory);
  if (const auto ec = ensureFolder(file_)) return ec;
  const JournalLock lock(file_);
  Loaded loaded = load(file_);
  // Never written over: what it holds stays for its owner to look at.
  if (const auto aside = setAsideLoaded(file_, loaded); aside && !aside->aside) {
    return std::make_error_code(std::errc::file_exists);
  }
  loaded.entries.push_back(entry);
  const std::string text = encoded(loaded.entries);
  if (text.size() > largestFile) return std::make_error_code(std::errc::file_too_large);
  return writeFileAtomically(file_, text);
}

std::error_code RemovalJournal::drop(const std::vector<fs::path>& tombstones) const {
  if (file_.empty() || tombstones.empty()) return {};
  const JournalLock lock(file_);
  Loaded loaded = load(file_);
  if (loaded.state != Loaded::State::sound) return {};
  const std::unordered_set<std::string> gone(tombstones.begin(), tombstones.end());
  if (std::erase_if(loaded.entries, [&](const JournalEntry& e) { return gone.contains(e.tombstone.native()); }) == 0) {
    return {};
  }
  // An empty journal is no journal: nothing is left in the state folder.
  if (loaded.entries.empty() && ::unlink(file_.c_str()) == 0) return {};
  return writeFileAtomically(file_, encoded(loaded.entries));
}

std::error_code RemovalJournal::drop(const fs::path& tombstone) const { return drop(std::vector<fs::path>{tombstone}); }

std::optional<RemovalJournal::SetAside> RemovalJournal::setAsideIfDamaged() const {
  if (file_.empty()) return std::nullopt;
  const JournalLock lock(file_);
  return setAsideLoaded(file_, load(file_));
}

// One entry a line: a long journal stays small, and still reads line by line.
std::string RemovalJournal::encoded(const std::vector<JournalEntry>& entries) {
  std::string out = "{\"entries\": [";
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const JournalEntry& e = entries[i];
    const json line = {{"original", pathValue(e.original)},
                       {"tombstone", pathValue(e.tombstone)},
                       {"device", static_cast<std::uint64_t>(e.device)},
                       {"inode", static_cast<std::uint64_t>(e.inode)},
                       {"target", e.targetId},
                       {"name", e.targetName},
                       {"detachedAt", e.detachedAt}};
    out += i == 0 ? "\n" : ",\n";
    out += line.dump(-1, ' ', false, json::error_handler_t::replace);
  }
  return out + (entries.empty() ? "]}\n" : "\n]}\n");
}

std::optional<std::vector<JournalEntry>> RemovalJournal::decode(std::string_view text) {
  const json doc = json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (!doc.is_object() || !doc.contains("entries") || !doc["entries"].is_array()) return std::nullopt;
  std::vector<JournalEntry> list;
  std::unordered_set<std::string> tombstones;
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
    if (const json name = e.value("name", json()); name.is_string()) entry.targetName = name.get<std::string>();
    if (const json at = e.value("detachedAt", json()); at.is_number_integer())
      entry.detachedAt = at.get<std::int64_t>();
    // Once each: the first entry of a tombstone is the one acted on, however
    // its path is spelt ("/a//x" names what "/a/x" names).
    if (!isSoundEntry(entry) || !tombstones.insert(entry.tombstone.lexically_normal().native()).second) continue;
    list.push_back(std::move(entry));
  }
  return list;
}

}  // namespace vorn
