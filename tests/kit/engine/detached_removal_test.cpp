// Removal through the journal: each item renamed aside in its own folder, then
// removed; a run killed at any moment leaves every target whole or gone, and
// the next run finishes what the journal lists, and only that.
#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <random>
#include <thread>

#include "engine/executor.hpp"
#include "engine/pending_removals.hpp"
#include "support/temp_tree.hpp"
#include "util/l10n.hpp"

namespace vorn {
namespace {
namespace fs = std::filesystem;
using SteadyClock = std::chrono::steady_clock;

CleanTarget detachedTarget(std::string id, std::vector<fs::path> paths) {
  return CleanTarget(std::move(id), "name", Family::devMisc, CleanKind::path(std::move(paths)), 10,
                     Reversibility::regenerable, RegenCost::rebuild, Level::safe, "");
}

// Every entry below root (relative path) with its type, mode, size and
// content hash; tombstones are listed apart.
struct RemovalManifest {
  std::map<std::string, std::string> entries;
  std::vector<fs::path> tombstones;
};

RemovalManifest manifestOf(const fs::path& root) {
  RemovalManifest m;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
    if (RemovalJournal::isTombstoneName(it->path().filename().native())) {
      m.tombstones.push_back(it->path());
      it.disable_recursion_pending();
      continue;
    }
    struct stat st {};
    ::lstat(it->path().c_str(), &st);
    std::string line = std::to_string(st.st_mode) + " ";
    if (S_ISREG(st.st_mode)) {
      line += std::to_string(st.st_size) + " " + std::to_string(std::hash<std::string>{}(test::readFile(it->path())));
    }
    m.entries[fs::relative(it->path(), root).string()] = line;
  }
  return m;
}

// The entries of m at or below rel.
std::map<std::string, std::string> below(const RemovalManifest& m, const std::string& rel) {
  std::map<std::string, std::string> out;
  for (const auto& [path, line] : m.entries) {
    if (path == rel || path.starts_with(rel + "/")) out[path] = line;
  }
  return out;
}

std::map<std::string, std::string> outside(const RemovalManifest& m, const std::vector<std::string>& rels) {
  std::map<std::string, std::string> out;
  for (const auto& [path, line] : m.entries) {
    const bool inTarget =
        std::ranges::any_of(rels, [&p = path](const std::string& r) { return p == r || p.starts_with(r + "/"); });
    if (!inTarget) out[path] = line;
  }
  return out;
}

// On a memory file system where there is one: flushing the journal costs
// nothing there, so that many rounds fit in a few seconds.
fs::path scratchParent() { return ::access("/dev/shm", W_OK) == 0 ? fs::path("/dev/shm") : fs::temp_directory_path(); }

class DetachedRemoval : public ::testing::Test {
 protected:
  DetachedRemoval()
      : tree(scratchParent()), state(scratchParent()), home(tree.dir("home")), guard(home, {home}, {}, {}) {}

  Executor executor() const {
    return Executor(
        guard, DryRun::no, Force::no,
        std::make_shared<StubProcessProbe>(std::vector<std::string>{}, std::vector<std::string>{}),
        [](const std::string&) { return 0; }, journal);
  }

  test::TempTree tree;
  test::TempTree state;
  fs::path home;
  SafetyGuard guard;
  RemovalJournal journal{state / "vorn/removals.json"};
};

TEST_F(DetachedRemoval, ACleanLeavesNoTombstoneNoJournalAndCountsWhatItFrees) {
  tree.file("home/.cache/a/x/1", 8192);
  tree.file("home/.cache/a/x/2", 4096);
  tree.file("home/.cache/b", 4096);
  tree.file("home/.cache/keep", 100);
  CleanControl control;
  const auto report = executor().execute(
      {detachedTarget("a", {home / ".cache/a"}), detachedTarget("b", {home / ".cache/b"})}, &control);
  EXPECT_EQ(report.deleted, (std::vector<std::string>{"a", "b"}));
  EXPECT_TRUE(report.skipped.empty());
  EXPECT_GE(report.freedBytes, 8192 + 4096 + 4096);
  EXPECT_EQ(control.progress(), (CleanProgress{"b", "name", 2, 2, report.freedBytes}));
  const RemovalManifest after = manifestOf(home);
  EXPECT_TRUE(after.tombstones.empty());
  EXPECT_EQ(after.entries.count(".cache/keep"), 1u);
  EXPECT_FALSE(fs::exists(journal.file()));
}

TEST_F(DetachedRemoval, AStopReachesNoFurtherTarget) {
  tree.file("home/a/f", 100);
  tree.file("home/b/f", 100);
  CleanControl control;
  // The first target's command asks for the stop, as a signal would.
  const Executor stopping(
      guard, DryRun::no, Force::no,
      std::make_shared<StubProcessProbe>(std::vector<std::string>{}, std::vector<std::string>{}),
      [&](const std::string&) {
        control.requestStop();
        return 0;
      },
      journal);
  const auto command = CleanTarget("cmd", "name", Family::devMisc, CleanKind::command("true"), 0,
                                   Reversibility::regenerable, RegenCost::rebuild, Level::safe, "");
  const auto report =
      stopping.execute({command, detachedTarget("a", {home / "a"}), detachedTarget("b", {home / "b"})}, &control);
  EXPECT_EQ(report.deleted, (std::vector<std::string>{"cmd"}));
  const std::string interrupted = L10n::t("exec.skip.interrupted");
  ASSERT_EQ(report.skipped.size(), 2u);
  EXPECT_EQ(report.skipped[0].id, "a");
  EXPECT_EQ(report.skipped[0].reason, interrupted);
  EXPECT_EQ(report.skipped[1].id, "b");
  EXPECT_TRUE(fs::exists(home / "a/f") && fs::exists(home / "b/f"));
}

TEST(TreeRemoverStop, AStoppedWalkLeavesTheRestAndSaysSo) {
  const test::TempTree tree;
  for (int i = 0; i < 20; ++i) tree.file("t/d" + std::to_string(i) + "/f", 10);
  std::atomic<bool> stop{true};
  TreeRemover::Options options;
  options.stop = &stop;
  const auto outcome = TreeRemover::remove(tree.root(), tree / "t", options);
  EXPECT_TRUE(outcome.stopped);
  EXPECT_FALSE(outcome.fullyRemoved);
  EXPECT_TRUE(fs::exists(tree / "t/d0/f"));
}

// Between two runs the tombstone is swapped for a link to something precious,
// or for another folder: the next run drops the entry and touches neither.
TEST_F(DetachedRemoval, ATombstoneThatChangedIsNeverFollowedOrRemoved) {
  tree.file("precious/f", 100);
  for (const bool link : {true, false}) {
    SCOPED_TRACE(link ? "link" : "other folder");
    tree.file("home/cache/item/f", 100);
    const auto id = TreeRemover::identify(home, home / "cache/item");
    ASSERT_TRUE(id);
    const std::string name = RemovalJournal::tombstoneName();
    const fs::path tombstone = home / "cache" / name;
    ASSERT_FALSE(journal.add({home / "cache/item", tombstone, id->device, id->inode, "t", "T", 0}));
    ASSERT_EQ(TreeRemover::renameWithin(home, home / "cache/item", name, *id), 0);
    // Kept aside, so that its inode cannot be reused by the folder put in its place.
    fs::rename(tombstone, home / "cache/aside");
    if (link) {
      fs::create_directory_symlink(tree / "precious", tombstone);
    } else {
      tree.file(fs::relative(tombstone, tree.root()) / "g", 100);
    }
    ASSERT_FALSE(pendingRemovalsTarget(journal, guard));  // no longer what was set aside: not offered

    const auto report = executor().finishInterrupted();
    ASSERT_EQ(report.skipped.size(), 1u);
    EXPECT_EQ(report.skipped[0].id, Executor::pendingRemovalsId);
    EXPECT_EQ(report.skipped[0].reason, L10n::t("exec.skip.tombstoneChanged", tombstone.string()));
    EXPECT_TRUE(report.deleted.empty());
    EXPECT_TRUE(journal.entries().empty());
    EXPECT_TRUE(fs::exists(tree / "precious/f"));
    EXPECT_TRUE(link ? fs::is_symlink(tombstone) : fs::exists(tombstone / "g"));
    EXPECT_TRUE(fs::exists(home / "cache/aside/f"));
    fs::remove_all(home / "cache");
  }
}

// Where the item may not be renamed (a folder of root's, for an unprivileged
// user), it is removed in place as far as it goes: nothing is set aside and
// the journal is left empty.
TEST_F(DetachedRemoval, AnItemThatMayNotBeRenamedIsRemovedInPlace) {
  if (!test::isRoot()) GTEST_SKIP() << "needs root to build the fixture";
  const fs::path item = tree.dir("home/locked/item");
  tree.file("home/locked/item/f", 4096);
  const passwd* nobody = ::getpwnam("nobody");
  if (nobody == nullptr) GTEST_SKIP() << "no user nobody";
  for (const auto& p : {item, item / "f"}) ASSERT_EQ(::lchown(p.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
  test::openPathForEveryone(home);
  test::openPathForEveryone(state.root());
  ::chmod((home / "locked").c_str(), 0755);
  const std::string remnant = L10n::t("exec.skip.systemRemnant", "item");  // loaded before the child starts
  const int rc = test::runUnprivileged([&] {
    const auto report = executor().execute({detachedTarget("t", {item})});
    if (report.partial != std::vector<std::string>{"t"}) return 1;
    if (report.skipped.size() != 1 || report.skipped[0].reason != remnant) return 2;
    if (fs::exists(item / "f") || !fs::is_directory(item)) return 3;
    if (!journal.entries().empty() || !manifestOf(home).tombstones.empty()) return 4;
    return 0;
  });
  if (rc == -1) GTEST_SKIP() << "cannot drop privileges";
  EXPECT_EQ(rc, 0);
}

// A clean killed with SIGKILL at random moments, round after round: after
// each kill every target's path holds exactly what it held or nothing at
// all, and the next run leaves no tombstone and no journal entry behind;
// nothing outside the targets changes. The kills spread over the length of a
// whole run, measured first.
TEST_F(DetachedRemoval, ACleanKilledAtAnyMomentLeavesEachTargetWholeOrGone) {
  const std::vector<std::string> rels{".cache/one", ".cache/two", "work/app/node_modules", ".cache/single-file"};
  const auto build = [&](const std::string& rel) {
    if (rel == ".cache/single-file") {
      tree.write(fs::path("home") / rel, "one file, whole or gone");
      return;
    }
    for (int d = 0; d < 4; ++d) {
      for (int f = 0; f < 15; ++f) {
        const std::string leaf = "d" + std::to_string(d) + "/f" + std::to_string(f);
        tree.write(fs::path("home") / rel / leaf, rel + leaf + std::string(static_cast<std::size_t>(f * 40), 'x'));
      }
    }
    ::chmod((home / rel / "d0/f0").c_str(), 0600);
  };
  for (const auto& rel : rels) build(rel);
  tree.write("home/.cache/neighbour/f", "stays");
  tree.write("home/work/app/src/main.js", "stays");
  std::vector<CleanTarget> targets;
  for (const auto& rel : rels) targets.push_back(detachedTarget(rel, {home / rel}));
  const RemovalManifest original = manifestOf(home);

  // Forked children run the clean: this process starts no thread before, so
  // theirs are allowed (also under the thread sanitizer).
  const auto cleanInChild = [&] {
    const pid_t pid = ::fork();
    if (pid == 0) {
      (void)executor().execute(targets);
      ::_exit(0);
    }
    return pid;
  };
  const auto start = SteadyClock::now();
  const pid_t first = cleanInChild();
  ASSERT_GT(first, 0);
  ::waitpid(first, nullptr, 0);
  const auto whole = std::chrono::duration_cast<std::chrono::microseconds>(SteadyClock::now() - start).count();

  std::mt19937 rng(15);
  int midway = 0;
  const test::SoakRounds rounds(200);
  for (int round = 0; rounds.runs(round); ++round) {
    for (const auto& rel : rels) {
      if (!fs::exists(home / rel)) build(rel);
    }
    ASSERT_EQ(manifestOf(home).entries, original.entries) << "round " << round;
    const pid_t pid = cleanInChild();
    ASSERT_GT(pid, 0);
    std::this_thread::sleep_for(
        std::chrono::microseconds(std::uniform_int_distribution<std::int64_t>(0, whole + whole / 5)(rng)));
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);

    const RemovalManifest killed = manifestOf(home);
    for (const auto& rel : rels) {
      const auto now = below(killed, rel);
      ASSERT_TRUE(now.empty() || now == below(original, rel)) << "round " << round << ": " << rel << " half removed";
    }
    ASSERT_EQ(outside(killed, rels), outside(original, rels)) << "round " << round;
    if (!killed.tombstones.empty()) ++midway;

    const auto report = executor().finishInterrupted();
    const RemovalManifest recovered = manifestOf(home);
    ASSERT_TRUE(recovered.tombstones.empty()) << "round " << round;
    ASSERT_TRUE(journal.entries().empty()) << "round " << round;
    ASSERT_TRUE(report.skipped.empty()) << "round " << round << ": " << report.skipped[0].reason;
    ASSERT_EQ(outside(recovered, rels), outside(original, rels)) << "round " << round;
  }
  // Some kills did land while an item was set aside and half removed.
  EXPECT_GT(midway, 0);
}

}  // namespace
}  // namespace vorn
