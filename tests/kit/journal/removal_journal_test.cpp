#include "journal/removal_journal.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <random>

#include "support/temp_tree.hpp"

namespace vorn {
namespace {
namespace fs = std::filesystem;

JournalEntry entry(const std::string& name, ino_t inode) {
  return {fs::path("/home/u/.cache") / name,
          fs::path("/home/u/.cache") / RemovalJournal::tombstoneName(),
          2049,
          inode,
          "target",
          "Target",
          1700000000};
}

TEST(RemovalJournal, AddsAndDropsEntriesAndGoesWithTheLast) {
  const test::TempTree tree;
  const RemovalJournal journal(tree / "state/vorn/removals.json");
  EXPECT_TRUE(journal.entries().empty());
  const auto a = entry("a", 11);
  const auto b = entry("b\xff", 12);  // not UTF-8: kept byte for byte
  ASSERT_FALSE(journal.add(a));
  ASSERT_FALSE(journal.add(b));
  EXPECT_EQ(journal.entries(), (std::vector<JournalEntry>{a, b}));
  // The mask leaves the nine permission bits, which must be 0700: the folder is open to its owner
  // alone.
  EXPECT_EQ(fs::status(tree / "state/vorn").permissions() & fs::perms::all, fs::perms::owner_all);
  // Entries are dropped by their tombstone path, not by the original one.
  ASSERT_FALSE(journal.drop(a.tombstone));
  EXPECT_EQ(journal.entries(), (std::vector<JournalEntry>{b}));
  // Dropping a path that is not listed counts as success and changes nothing.
  ASSERT_FALSE(journal.drop("/not/listed"));
  ASSERT_FALSE(journal.drop(b.tombstone));
  EXPECT_TRUE(journal.entries().empty());
  EXPECT_FALSE(fs::exists(journal.file()));
  EXPECT_TRUE(fs::is_empty(tree / "state/vorn"));  // no lock file either
}

TEST(RemovalJournal, ReadsWhatDecodesAndNothingElse) {
  const struct {
    const char* text;
    std::size_t entries;
  } cases[] = {
      {"", 0},
      {"not json", 0},
      {R"({"entries": 3})", 0},
      {R"({"entries": [{"original": "/a", "tombstone": "/.vorn-removing-0000000000000000", "device": 1, "inode": 2}]})",
       1},
      {R"({"entries": [{"original": "/a", "tombstone": "/t", "device": -1, "inode": 2}, 7, {}]})", 0},
      // One tombstone under a second spelling is not a second entry.
      {R"({"entries": [{"original": "/a/b", "tombstone": "/a//.vorn-removing-0123456789abcdef", "device": 1, "inode": 2},
                       {"original": "/a/c", "tombstone": "/a/.vorn-removing-0123456789abcdef", "device": 1, "inode": 3}]})",
       1},
  };
  for (const auto& c : cases) {
    const auto decoded = RemovalJournal::decode(c.text);
    EXPECT_EQ(decoded ? decoded->size() : 0u, c.entries) << c.text;
  }
}

// A file this program did not write is kept, never written over: the next
// entry starts a new journal beside it. And no list grows past the largest
// file, so that every file larger than it is one to set aside.
TEST(RemovalJournal, NeverWritesOverADamagedFileNorPastTheLargestSize) {
  const test::TempTree tree;
  const RemovalJournal journal(tree / "vorn/removals.json");
  tree.write("vorn/removals.json", "[1, 2");
  const auto a = entry("a", 11);
  ASSERT_FALSE(journal.add(a));
  EXPECT_EQ(journal.entries(), std::vector<JournalEntry>{a});
  std::vector<std::string> aside;
  for (const auto& e : fs::directory_iterator(tree / "vorn")) {
    if (e.path().filename() != "removals.json") aside.push_back(test::readFile(e.path()));
  }
  EXPECT_EQ(aside, std::vector<std::string>{"[1, 2"});

  // Entries whose paths are the longest there are, up to the limit: one more is refused.
  const fs::path deep = "/" + std::string(4000, 'o');
  const auto longEntry = [&](ino_t inode) {
    return JournalEntry{deep / "item", deep / RemovalJournal::tombstoneName(), 2049, inode, "target", "Target", 0};
  };
  const std::size_t base = RemovalJournal::encoded({a}).size();
  const std::size_t each = RemovalJournal::encoded({a, longEntry(1000000)}).size() - base;
  std::vector<JournalEntry> list{a};
  for (std::size_t i = 0; i < (RemovalJournal::largestFile - base) / each; ++i) list.push_back(longEntry(1000000 + i));
  ASSERT_LE(RemovalJournal::encoded(list).size(), RemovalJournal::largestFile);
  EXPECT_GT(list.size(), 500u);
  tree.write("vorn/removals.json", RemovalJournal::encoded(list));
  EXPECT_EQ(journal.add(longEntry(1)), std::make_error_code(std::errc::file_too_large));
  EXPECT_EQ(journal.entries(), list);
}

TEST(RemovalJournal, TombstoneNamesAreHiddenAndRecognised) {
  const std::string name = RemovalJournal::tombstoneName();
  EXPECT_TRUE(name.starts_with("."));
  EXPECT_TRUE(RemovalJournal::isTombstoneName(name));
  EXPECT_NE(name, RemovalJournal::tombstoneName());
  for (const char* other : {"node_modules", ".vorn-removing-", ".vorn-removing-12", "cache"}) {
    EXPECT_FALSE(RemovalJournal::isTombstoneName(other)) << other;
  }
  EXPECT_EQ(RemovalJournal::defaultFile("/xdg"), "/xdg/vorn/removals.json");
}

// A process killed at a random moment while it changes the journal, again and
// again, leaves one that reads as the list before or the list it was writing.
// On a memory file system, so that the kills land in every step of a write.
TEST(RemovalJournal, AChangeKilledAtAnyMomentLeavesTheOldOrTheNewList) {
  std::optional<test::TempTree> scratch;
  if (::access("/dev/shm", W_OK) == 0) {
    scratch.emplace("/dev/shm");
  } else {
    scratch.emplace();
  }
  const RemovalJournal journal(scratch->root() / "vorn/removals.json");
  const auto kept = entry("kept", 1);
  const auto passing = entry("passing", 2);
  ASSERT_FALSE(journal.add(kept));
  const std::vector<JournalEntry> one{kept};
  const std::vector<JournalEntry> two{kept, passing};
  // The kills are spread over the time a forked child takes to change the
  // journal once here (the quickest of three), which the sanitizers and a busy
  // machine stretch well past 2 ms.
  long long changeMicros = 0;
  for (int i = 0; i < 3; ++i) {
    const auto started = std::chrono::steady_clock::now();
    if (const pid_t once = ::fork(); once == 0) {
      ::_exit(journal.add(passing) ? 1 : 0);
    } else {
      ASSERT_GE(once, 0);
      ::waitpid(once, nullptr, 0);
    }
    const auto micros =
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - started).count();
    changeMicros = i == 0 ? micros : std::min<long long>(changeMicros, micros);
    ASSERT_FALSE(journal.drop(passing.tombstone));
  }
  const auto window = static_cast<useconds_t>(std::max<long long>(2000, 3 * changeMicros));
  std::mt19937 rng(15);
  int changed = 0;
  int unchanged = 0;
  const test::SoakRounds rounds(1000);
  for (int round = 0; rounds.runs(round); ++round) {
    const auto before = journal.entries();
    ASSERT_TRUE(before == one || before == two) << "round " << round;
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      for (;;) (void)(journal.entries().size() == 1 ? journal.add(passing) : journal.drop(passing.tombstone));
    }
    ::usleep(std::uniform_int_distribution<useconds_t>(0, window)(rng));
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    const auto after = journal.entries();
    ASSERT_TRUE(after == one || after == two) << "round " << round;
    (after == before ? unchanged : changed) += 1;
  }
  EXPECT_GT(changed, 0);
  EXPECT_GT(unchanged, 0);
}

}  // namespace
}  // namespace vorn
