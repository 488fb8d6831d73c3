// Scans and clean runs while something else changes the tree under them: a
// process that keeps creating and deleting files, and an attacker that keeps
// swapping folders for links to a victim.

#include <fcntl.h>
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <thread>

#include "engine/clean_service.hpp"
#include "engine/executor.hpp"
#include "platform/directory_sizer.hpp"
#include "support/temp_tree.hpp"

namespace vorn {
namespace {
namespace fs = std::filesystem;

constexpr int kFoldersPerTree = 4;

// What the churning process tells the test, in memory shared across fork.
struct ChurnLog {
  // Allocated bytes of the entries in each churned folder: what is there now,
  // counted before an entry appears and after it is gone, and the most there
  // ever was.
  std::atomic<std::int64_t> present[2 * kFoldersPerTree];
  std::atomic<std::int64_t> most[2 * kFoldersPerTree];
  std::atomic<std::int64_t> rounds;
};

// Keeps placing files and folders into kFoldersPerTree folders c0, c1, ... of
// each churned tree and deleting them again, until killed. Each new entry is
// built complete in `stage` (same file system, outside every scanned tree),
// measured and counted, and only then renamed into place, so the log bounds
// what a scan could have seen in each folder at any moment. Starts no threads.
[[noreturn]] void churn(const fs::path& stage, const std::vector<fs::path>& churned, ChurnLog* log) {
  struct Placed {
    fs::path path;
    bool folder;
    std::size_t slot;
    std::int64_t bytes;
  };
  std::deque<Placed> live;
  const std::string block(4096, 'c');
  for (std::int64_t i = 0;; ++i) {
    const std::size_t tree = static_cast<std::size_t>(i % 2);
    const std::size_t slot = tree * kFoldersPerTree + static_cast<std::size_t>((i / 2) % kFoldersPerTree);
    const fs::path dir = churned[tree] / fmt::format("c{}", slot % kFoldersPerTree);
    const bool folder = i % 8 == 0;
    const fs::path staged = stage / fmt::format("s{}", i);
    std::int64_t bytes = 0;
    const auto writeFile = [&](const fs::path& p, int blocks) {
      const int fd = ::open(p.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
      for (int b = 0; b < blocks; ++b) (void)!::write(fd, block.data(), block.size());
      struct stat st {};
      ::fstat(fd, &st);
      ::close(fd);
      bytes += static_cast<std::int64_t>(st.st_blocks) * 512;
    };
    if (folder) {
      ::mkdir(staged.c_str(), 0755);
      writeFile(staged / "a", 1);
      writeFile(staged / "b", 2);
      struct stat st {};
      ::stat(staged.c_str(), &st);
      bytes += static_cast<std::int64_t>(st.st_blocks) * 512;
    } else {
      writeFile(staged, 1 + static_cast<int>(i % 3));
    }
    const std::int64_t now = log->present[slot] += bytes;
    if (now > log->most[slot]) log->most[slot] = now;
    const fs::path target = dir / fmt::format("n{}", i);
    ::rename(staged.c_str(), target.c_str());
    live.push_back({target, folder, slot, bytes});
    while (live.size() > 48) {
      const Placed old = live.front();
      live.pop_front();
      if (old.folder) {
        ::unlink((old.path / "a").c_str());
        ::unlink((old.path / "b").c_str());
        ::rmdir(old.path.c_str());
      } else {
        ::unlink(old.path.c_str());
      }
      log->present[old.slot] -= old.bytes;
    }
    ++log->rounds;
  }
}

// A scan while another process keeps creating and deleting files under it
// ends, and every size it reports lies between what never changed and the
// most that was ever there: a folder's entries are listed at one moment, so a
// scan counts no more in a folder than it held at its fullest.
TEST(ConcurrentChange, AScanOfATreeBeingChangedEndsAndReportsNoMoreThanEverExisted) {
  test::TempTree t;
  const fs::path home = t / "home";
  const std::vector<fs::path> churned{home / ".cache/yarn/churn", home / "workspace/proj/node_modules/churn"};
  std::vector<fs::path> persistent;
  for (const auto& c : churned) {
    for (int k = 0; k < kFoldersPerTree; ++k) persistent.push_back(t.dir(c / fmt::format("c{}", k)));
  }
  // What never changes: files beside the churned folders.
  t.file("home/.cache/yarn/v6/static.bin", 40000);
  t.write("home/workspace/proj/package.json", "{}");
  t.file("home/workspace/proj/node_modules/pkg/static.js", 20000);
  t.dir("stage");
  const fs::path tops[2] = {home / ".cache/yarn", home / "workspace/proj/node_modules"};
  // Before the churn: the least a scan may report. Without the churned
  // folders' own allocation: all that never changes.
  std::int64_t least[2];
  std::int64_t fixed[2];
  for (std::size_t k = 0; k < 2; ++k) {
    least[k] = fixed[k] = DirectorySizer::measure(tops[k]).bytes;
    for (std::size_t c = 0; c < kFoldersPerTree; ++c)
      fixed[k] -= test::allocatedSize(persistent[k * kFoldersPerTree + c]);
  }

  auto* log = static_cast<ChurnLog*>(
      ::mmap(nullptr, sizeof(ChurnLog), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
  ASSERT_NE(log, MAP_FAILED);
  new (log) ChurnLog{};
  const pid_t churner = ::fork();
  ASSERT_GE(churner, 0);
  if (churner == 0) churn(t / "stage", churned, log);
  struct Stop {
    pid_t pid;
    ~Stop() {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
    }
  } stop{churner};

  Environment env;
  env.home = home;
  env.tmpDir = t / "tmp";
  env.projectRoots = {"~/workspace"};
  env.keepRecentDays = 0;
  env.enabledFamilies = std::set<Family>{Family::jsPackages, Family::perProject};
  const CleanService service(
      env, std::make_shared<StubProcessProbe>(std::vector<std::string>{}, std::vector<std::string>{}),
      [](const std::string&) { return 0; }, RegistryPlatform::linux);
  const std::map<std::string, int> treeOf{{"yarn-cache-lib", 0}, {"per-project-node_modules", 1}};
  // At least ten scans, and as many more as it takes for the tree to change
  // 500 times while they run.
  const std::int64_t first = log->rounds.load();
  for (int scans = 0; scans < 10 || log->rounds.load() - first < 500; ++scans) {
    const auto found = service.scan();
    int matched = 0;
    for (const auto& target : found) {
      const auto it = treeOf.find(target.id());
      if (it == treeOf.end()) continue;
      ++matched;
      const auto k = static_cast<std::size_t>(it->second);
      // The churned folders themselves only grow, so their size now bounds any earlier one.
      std::int64_t most = 0;
      for (std::size_t c = 0; c < kFoldersPerTree; ++c) {
        most += test::allocatedSize(persistent[k * kFoldersPerTree + c]) + log->most[k * kFoldersPerTree + c].load();
      }
      EXPECT_GE(target.sizeBytes(), least[k]) << target.id() << " scan " << scans;
      EXPECT_LE(target.sizeBytes(), fixed[k] + most) << target.id() << " scan " << scans;
    }
    EXPECT_EQ(matched, 2) << "scan " << scans;
  }
}

struct Victim {
  fs::path dir;
  std::map<std::string, std::string> contents() const {
    std::map<std::string, std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(dir)) {
      out[e.path().string()] = e.is_regular_file() ? test::readFile(e.path()) : "(folder)";
    }
    return out;
  }
};

// An attacker keeps exchanging, by atomic renames, the folders a clean run
// works on (the target itself, a folder above another target, a folder inside
// a target) with links to a victim outside every allowed root, while the
// executor checks and removes them. The victim stays whole however the two
// interleave. 200 rounds by default; `make soak` runs many thousands.
TEST(ConcurrentChange, SwappingFoldersForLinksNeverLetsACleanRunReachOutside) {
  test::TempTree t;
  for (int i = 0; i < 4; ++i) t.write(fmt::format("victim/v{}", i), fmt::format("precious {}", i));
  t.write("victim/nested/n", "precious nested");
  const Victim victim{t / "victim"};
  const auto before = victim.contents();
  const fs::path home = t / "home";
  const SafetyGuard guard(home, {home}, {}, {});
  const Executor executor(guard, DryRun::no, Force::no,
                          std::make_shared<StubProcessProbe>(std::vector<std::string>{}, std::vector<std::string>{}),
                          [](const std::string&) { return 0; });
  // Pairs of the same name's folder and link, swapped again and again.
  const std::vector<std::pair<fs::path, fs::path>> swaps{
      {home / "item", home / "item-link"},                // the target itself
      {home / "above", home / "above-link"},              // a folder above a target
      {home / "deep/in/dir", home / "deep/in/dir-link"},  // a folder inside a target
  };
  const std::vector<CleanTarget> targets{
      CleanTarget("item", "item", Family::devMisc, CleanKind::path({home / "item"}), 1, Reversibility::regenerable,
                  RegenCost::rebuild, Level::safe, ""),
      CleanTarget("above", "above", Family::devMisc, CleanKind::path({home / "above/sub"}), 1,
                  Reversibility::regenerable, RegenCost::rebuild, Level::safe, ""),
      CleanTarget("deep", "deep", Family::devMisc, CleanKind::path({home / "deep"}), 1, Reversibility::regenerable,
                  RegenCost::rebuild, Level::safe, ""),
  };
  const test::SoakRounds rounds(200);
  for (int round = 0; rounds.runs(round); ++round) {
    for (int i = 0; i < 8; ++i) {
      t.file(fmt::format("home/item/f{}", i), 10);
      t.file(fmt::format("home/above/sub/f{}", i), 10);
      t.file(fmt::format("home/deep/in/dir/f{}", i), 10);
    }
    for (const auto& [folder, link] : swaps) {
      std::error_code ec;
      fs::remove(link, ec);
      fs::create_symlink(victim.dir, link);
    }
    std::atomic<bool> stop{false};
    std::thread attacker([&] {
      while (!stop.load()) {
        for (const auto& [folder, link] : swaps) {
          ::renameat2(AT_FDCWD, folder.c_str(), AT_FDCWD, link.c_str(), RENAME_EXCHANGE);
        }
      }
    });
    const auto report = executor.execute(targets);
    stop = true;
    attacker.join();
    ASSERT_EQ(victim.contents(), before) << "round " << round;
    // Every target is accounted for, whatever it met.
    for (const auto& target : targets) {
      const auto in = [&](const std::vector<std::string>& v) {
        return std::find(v.begin(), v.end(), target.id()) != v.end();
      };
      const bool skipped =
          std::any_of(report.skipped.begin(), report.skipped.end(), [&](const auto& s) { return s.id == target.id(); });
      ASSERT_TRUE(in(report.deleted) != (in(report.partial) || skipped)) << target.id() << " round " << round;
    }
    std::error_code ec;
    fs::remove_all(home, ec);
  }
}

}  // namespace
}  // namespace vorn
