#include "platform/directory_sizer.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <tbb/parallel_for.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/fast_paths.hpp"
#include "platform/process.hpp"
#include "platform/walker_pool.hpp"
#include "support/temp_tree.hpp"
#include "support/thread_count.hpp"

namespace vorn {
namespace {
namespace fs = std::filesystem;
using test::allocatedSize;

#if defined(__SANITIZE_THREAD__)
constexpr bool kThreadSanitizer = true;
#else
constexpr bool kThreadSanitizer = false;
#endif
using test::TempTree;

// What `du` says lies below dir: its total less the folder's own allocation.
// du counts a file of several hard links once; where all of its links lie in
// dir (as in every tree compared with du) that is the sizer's rule as well.
std::int64_t duBelow(const fs::path& dir) {
  const auto r = runProcess("/usr/bin/du", {"-s", "--block-size=1", dir.string()});
  EXPECT_EQ(r.exitStatus, 0) << dir;
  return std::stoll(r.output) - allocatedSize(dir);
}

void sparseFile(const fs::path& path, off_t length) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::ftruncate(fd, length), 0);
  ASSERT_EQ(::pwrite(fd, "x", 1, length - 1), 1);
  ::close(fd);
}

void socketFile(const fs::path& path) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(fd, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  ASSERT_LT(path.native().size(), sizeof addr.sun_path);
  std::strcpy(addr.sun_path, path.c_str());
  ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr), 0);
  ::close(fd);
}

struct TreeCase {
  const char* name;
  std::function<void(const TempTree&)> make;  // builds below "m", the folder measured

  // Builds the tree and writes it back, so that its sizes are settled.
  void build(const TempTree& t) const {
    make(t);
    test::writeBack(t.root());
  }
};

const std::vector<TreeCase>& treeCases() {
  static const std::vector<TreeCase> cases{
      {"empty folder", [](const TempTree& t) { t.dir("m"); }},
      {"nested empty folders", [](const TempTree& t) { t.dir("m/a/b/c"), t.dir("m/a/d"), t.dir("m/e"); }},
      {"files and hidden entries",
       [](const TempTree& t) {
         t.file("m/one", 1), t.file("m/big", 300000), t.file("m/.hidden", 9000);
         t.file("m/.config/tool/settings", 5000), t.file("m/.git/objects/ab/cdef", 70000);
       }},
      {"symbolic link loops",
       [](const TempTree& t) {
         t.file("m/sub/data", 20000);
         t.link("m/a", "b"), t.link("m/b", "a"), t.link("m/sub/up", ".."), t.link("m/sub/self", ".");
       }},
      {"dangling and long links",
       [](const TempTree& t) {
         t.link("m/dangling", "nowhere/at/all");
         t.link("m/long", std::string(300, 'y'));  // too long to live in the inode: it takes a block
       }},
      {"hard links across folders",
       [](const TempTree& t) {
         const auto a = t.file("m/x/original", 40000);
         t.dir("m/y/z");
         ASSERT_EQ(::link(a.c_str(), (t / "m/y/z/second").c_str()), 0);
         ASSERT_EQ(::link(a.c_str(), (t / "m/third").c_str()), 0);
       }},
      {"hard links between many folders",
       [](const TempTree& t) {
         // Enough folders that several walkers share the tree, each link of a
         // file in another one.
         for (int i = 0; i < 200; ++i) {
           const auto f = t.file("m/a/" + std::to_string(i) + "/f", 4096 * (1 + i % 3));
           const auto other = t.dir("m/b/" + std::to_string((i * 7) % 200));
           ASSERT_EQ(::link(f.c_str(), (other / ("l" + std::to_string(i))).c_str()), 0);
         }
       }},
      {"sparse file",
       [](const TempTree& t) {
         t.dir("m");
         sparseFile(t / "m/sparse", 64 << 20);
       }},
      {"fifos and sockets",
       [](const TempTree& t) {
         t.dir("m/special");
         ASSERT_EQ(::mkfifo((t / "m/special/fifo").c_str(), 0644), 0);
         socketFile(t / "m/special/sock");
         t.file("m/special/plain", 100);
       }},
      {"a folder listed in several reads and many folders",
       [](const TempTree& t) {
         for (int i = 0; i < 1500; ++i)
           t.file("m/wide/" + std::string(60, 'n') + std::to_string(i), i % 7 == 0 ? 5000 : 0);
         for (int i = 0; i < 300; ++i) t.file("m/tree/" + std::to_string(i % 10) + "/" + std::to_string(i) + "/f", 100);
       }},
      {"a wide folder whose sub-folders are handed over while it is listed",
       [](const TempTree& t) {
         for (int i = 0; i < 2000; ++i) {
           const std::string sub = "m/wide/" + std::string(60, 's') + std::to_string(i);
           t.file(sub + "/f", i % 5 == 0 ? 9000 : 100);
           if (i % 50 == 0) t.file(sub + "/deeper/g", 5000);
         }
       }},
      {"folders of one block and of a few, each listed in one read",
       [](const TempTree& t) {
         for (int i = 0; i < 300; ++i) t.file("m/few-blocks/" + std::string(40, 'n') + std::to_string(i), 100);
         for (int i = 0; i < 20; ++i) t.file("m/one-block/" + std::to_string(i) + "/f", 4096);
         t.dir("m/one-block/empty");
       }},
      {"a link to a large folder elsewhere",
       [](const TempTree& t) {
         t.file("elsewhere/big", 2 << 20);
         t.link("m/to-elsewhere", t / "elsewhere");
         t.file("m/small", 10);
       }},
  };
  return cases;
}

TEST(DirectorySizer, AgreesWithDuBelowTheFolder) {
  for (const auto& c : treeCases()) {
    TempTree t;
    c.build(t);
    const auto m = DirectorySizer::measure(t / "m");
    EXPECT_EQ(m.bytes, duBelow(t / "m")) << c.name;
    EXPECT_FALSE(m.hadErrors) << c.name;
    EXPECT_EQ(DirectorySizer::size(t / "m"), m.bytes) << c.name;
  }
}

TEST(DirectorySizer, AHardLinkedFileCountsOnlyWhenAllItsLinksAreInside) {
  struct Case {
    const char* name;
    std::vector<const char*> links;  // of one 40000-byte file "m/f", besides it
    bool counted;
  };
  const std::vector<Case> cases{
      {"one link", {}, true},
      {"all links inside", {"m/sub/g", "m/h"}, true},
      {"a link outside", {"outside"}, false},
      {"links inside and one outside", {"m/sub/g", "outside"}, false},
  };
  for (const auto& c : cases) {
    TempTree t;
    const auto f = t.file("m/f", 40000);
    t.dir("m/sub");
    for (const char* l : c.links) ASSERT_EQ(::link(f.c_str(), (t / l).c_str()), 0) << c.name;
    const auto m = DirectorySizer::measure(t / "m");
    EXPECT_EQ(m.bytes, allocatedSize(t / "m/sub") + (c.counted ? allocatedSize(f) : 0)) << c.name;
    EXPECT_FALSE(m.hadErrors) << c.name;
    // Measured alone, a file with other links frees nothing.
    EXPECT_EQ(DirectorySizer::size(f), c.links.empty() ? allocatedSize(f) : 0) << c.name;
  }
}

TEST(DirectorySizer, APackageStoreOfHardLinksCountsInTheStoreOnly) {
  // The layout pnpm makes: every file of node_modules a hard link into a
  // store outside the project, reached through symbolic links.
  TempTree t;
  std::int64_t stored = 0;
  for (int i = 0; i < 50; ++i) {
    const std::string pkg = "pkg" + std::to_string(i);
    const auto file = t.file("store/v3/files/" + std::to_string(i) + "/index.js", 20000);
    stored += allocatedSize(file);
    const auto linked = t.dir("p/node_modules/.pnpm/" + pkg + "@1.0.0/node_modules/" + pkg);
    ASSERT_EQ(::link(file.c_str(), (linked / "index.js").c_str()), 0);
    t.link("p/node_modules/" + pkg, linked);
  }
  // Only the project's own folders and links count.
  std::int64_t own = 0;
  for (const auto& e : fs::recursive_directory_iterator(t / "p/node_modules")) {
    if (!e.is_regular_file() || e.is_symlink()) own += allocatedSize(e.path());
  }
  const auto project = DirectorySizer::measure(t / "p/node_modules");
  EXPECT_EQ(project.bytes, own);
  // What the store keeps in use is said apart, each file once.
  EXPECT_EQ(project.sharedBytes, stored);
  EXPECT_EQ(DirectorySizer::measure(t.root()).sharedBytes, 0);
  // The store and the project together hold every link: each file counts once.
  EXPECT_EQ(DirectorySizer::size(t.root()), duBelow(t.root()));
  EXPECT_GE(DirectorySizer::size(t.root()), stored + own);
}

TEST(DirectorySizer, MissingPathsAndFilesAndLinksAtTheTop) {
  TempTree t;
  const auto file = t.file("plain", 10000);
  t.file("folder/inside", 30000);
  t.link("to-folder", "folder");
  t.link("to-file", "plain");
  t.link("dangling", "missing");

  const auto missing = DirectorySizer::measure(t / "missing");
  EXPECT_EQ(missing.bytes, 0);
  EXPECT_FALSE(missing.hadErrors);
  const auto dangling = DirectorySizer::measure(t / "dangling");
  EXPECT_EQ(dangling.bytes, 0);
  EXPECT_FALSE(dangling.hadErrors);

  const auto plain = DirectorySizer::measure(file);
  EXPECT_EQ(plain.bytes, allocatedSize(file));
  EXPECT_GE(plain.bytes, 10000);
  EXPECT_FALSE(plain.hadErrors);
  // A link at the top to something that is not a folder counts as itself.
  EXPECT_EQ(DirectorySizer::measure(t / "to-file").bytes, allocatedSize(t / "to-file"));
  // A link at the top to a folder is measured as that folder.
  EXPECT_EQ(DirectorySizer::measure(t / "to-folder").bytes, allocatedSize(t / "folder/inside"));
  EXPECT_EQ(DirectorySizer::measure(t.root()).bytes, duBelow(t.root()));
}

TEST(DirectorySizer, ALinkToALargeFolderCountsOnlyTheLink) {
  TempTree t;
  t.file("large/blob", 4 << 20);
  const auto link = t.link("m/large", t / "large");
  const auto m = DirectorySizer::measure(t / "m");
  EXPECT_EQ(m.bytes, allocatedSize(link));
  EXPECT_LT(m.bytes, 4 << 20);
}

// A chain of folders `levels` deep, built and removed relative to descriptors
// so that no path is ever longer than a name. Every level but the last holds
// the next one; every `fileEvery`-th a file; every `sideEvery`-th a side chain
// `sideDepth` folders deep with a file at its end. A side chain deeper than
// the walker's budget guarantees, whichever branch a listing names first, a
// folder that was closed and still has work left.
class FolderChain {
 public:
  struct Shape {
    int levels;
    std::string name;
    int fileEvery;
    int sideEvery;
    int sideDepth;
  };

  FolderChain(const fs::path& base, Shape shape) : base_(base), shape_(std::move(shape)) {
    fs::create_directory(base_);
    int fd = ::open(base_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (int i = 0; i < shape_.levels; ++i) {
      if (i > 0 && i % shape_.fileEvery == 0) {
        put(fd, "file", 6000 + i);
        expected_ += statAt(fd, "file");
      }
      if (i > 0 && i % shape_.sideEvery == 0) expected_ += buildSide(fd);
      const bool last = i + 1 == shape_.levels;
      if (!last) ::mkdirat(fd, shape_.name.c_str(), 0755);
      if (i > 0) expected_ += statAt(fd, ".");  // complete now: its size is final
      const int next = last ? -1 : ::openat(fd, shape_.name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      ::close(fd);
      fd = next;
    }
  }
  ~FolderChain() {
    // Down to the last level holding one descriptor, then back up through "..".
    int fd = ::open(base_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (int i = 1; i < shape_.levels && fd >= 0; ++i) fd = down(fd, shape_.name.c_str());
    for (int i = shape_.levels - 1; i >= 0 && fd >= 0; --i) {
      if (i > 0 && i % shape_.sideEvery == 0) removeSide(fd);
      ::unlinkat(fd, "file", 0);
      ::unlinkat(fd, shape_.name.c_str(), AT_REMOVEDIR);
      fd = down(fd, "..");
    }
    if (fd >= 0) ::close(fd);
    fs::remove(base_);
  }
  FolderChain(const FolderChain&) = delete;
  FolderChain& operator=(const FolderChain&) = delete;

  const fs::path& base() const { return base_; }
  std::int64_t expected() const { return expected_; }
  std::size_t pathLength() const { return static_cast<std::size_t>(shape_.levels) * (shape_.name.size() + 1); }

 private:
  // Opens rel below fd and closes fd.
  static int down(int fd, const char* rel) {
    const int next = ::openat(fd, rel, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ::close(fd);
    return next;
  }
  std::int64_t buildSide(int levelFd) const {
    std::int64_t sum = 0;
    ::mkdirat(levelFd, "side", 0755);
    int fd = ::openat(levelFd, "side", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (int k = 1; k < shape_.sideDepth; ++k) {
      ::mkdirat(fd, "s", 0755);
      sum += statAt(fd, ".");
      fd = down(fd, "s");
    }
    put(fd, "f", 100);
    sum += statAt(fd, "f") + statAt(fd, ".");
    ::close(fd);
    return sum;
  }
  void removeSide(int levelFd) const {
    int fd = ::openat(levelFd, "side", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (int k = 1; k < shape_.sideDepth; ++k) fd = down(fd, "s");
    ::unlinkat(fd, "f", 0);
    for (int k = 1; k < shape_.sideDepth; ++k) {
      fd = down(fd, "..");
      ::unlinkat(fd, "s", AT_REMOVEDIR);
    }
    ::close(fd);
    ::unlinkat(levelFd, "side", AT_REMOVEDIR);
  }
  static void put(int dirFd, const char* rel, int size) {
    const int fd = ::openat(dirFd, rel, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const std::string data(static_cast<std::size_t>(size), 'z');
    EXPECT_EQ(::write(fd, data.data(), data.size()), static_cast<ssize_t>(data.size()));
    ::close(fd);
  }
  static std::int64_t statAt(int dirFd, const char* rel) {
    struct stat st {};
    EXPECT_EQ(::fstatat(dirFd, rel, &st, AT_SYMLINK_NOFOLLOW), 0) << rel;
    return static_cast<std::int64_t>(st.st_blocks) * 512;
  }

  fs::path base_;
  Shape shape_;
  std::int64_t expected_ = 0;
};

TEST(DirectorySizer, MeasuresATreeDeeperThanPathMax) {
  TempTree t;
  const FolderChain chain(t / "deep", {50, std::string(200, 'd'), 3, 1, 2});
  ASSERT_GT(chain.pathLength(), static_cast<std::size_t>(PATH_MAX) * 2);
  const auto m = DirectorySizer::measure(chain.base());
  EXPECT_EQ(m.bytes, chain.expected());
  EXPECT_FALSE(m.hadErrors);
}

TEST(DirectorySizer, MeasuresATenThousandLevelChainWithinTheDescriptorLimit) {
  TempTree t;
  const FolderChain chain(t / "deep", {10000, "d", 100, 1000, 80});
  const auto m = DirectorySizer::measure(chain.base());
  EXPECT_EQ(m.bytes, chain.expected());
  EXPECT_FALSE(m.hadErrors);
}

TEST(DirectorySizer, UnreadableFoldersGiveTheReadablePartAndSetHadErrors) {
  TempTree t;
  t.file("a/one", 10000);
  t.file("b/.hidden", 3000);
  t.file("locked/inner/big", 80000);
  t.file("locked/top", 5000);
  const auto everything = DirectorySizer::measure(t.root());  // also starts the walkers before the fork
  ASSERT_FALSE(everything.hadErrors);
  const std::int64_t hidden = DirectorySizer::measure(t / "locked").bytes;
  ASSERT_GT(hidden, 80000);
  ASSERT_EQ(::chmod((t / "locked").c_str(), 0), 0);
  test::openPathForEveryone(t.root());

  const int rc = test::runUnprivileged([&] {
    const auto m = DirectorySizer::measure(t.root());
    if (!m.hadErrors) return 3;
    if (m.bytes != everything.bytes - hidden) return 4;  // the locked folder's own entry still counts
    const auto top = DirectorySizer::measure(t / "locked");
    if (top.bytes != 0 || !top.hadErrors) return 5;
    const auto readable = DirectorySizer::measure(t / "a");
    if (readable.hadErrors || readable.bytes != allocatedSize(t / "a/one")) return 6;
    return 0;
  });
  if (rc == -1) GTEST_SKIP() << "cannot drop privileges";
  EXPECT_EQ(rc, 0);
}

TEST(DirectorySizer, ConcurrentCallersGetTheSameAnswers) {
  TempTree t;
  std::vector<fs::path> roots;
  std::vector<std::int64_t> expected;
  for (std::size_t i = 0; i < treeCases().size(); ++i) {
    const auto sub = t.dir("case" + std::to_string(i));
    treeCases()[i].build(t);
    fs::rename(t / "m", sub / "m");
    roots.push_back(sub / "m");
    expected.push_back(DirectorySizer::size(roots.back()));
  }
  std::atomic<int> wrong{0};
  std::vector<std::thread> callers;
  for (int c = 0; c < 24; ++c) {
    callers.emplace_back([&, c] {
      for (std::size_t k = 0; k < roots.size() * 3; ++k) {
        const std::size_t i = (k + static_cast<std::size_t>(c)) % roots.size();
        const auto m = DirectorySizer::measure(roots[i]);
        if (m.bytes != expected[i] || m.hadErrors) ++wrong;
      }
    });
  }
  for (auto& th : callers) th.join();
  EXPECT_EQ(wrong.load(), 0);

  // Callers inside a task pool's tasks, more of them than there are cores.
  // (ThreadSanitizer cannot see the synchronisation inside the uninstrumented
  // task library, and reports its own partitioner.)
  if (kThreadSanitizer) return;
  tbb::parallel_for(0, 200, [&](int k) {
    const std::size_t i = static_cast<std::size_t>(k) % roots.size();
    if (DirectorySizer::size(roots[i]) != expected[i]) ++wrong;
  });
  EXPECT_EQ(wrong.load(), 0);
}

int openDescriptors() {
  int n = 0;
  DIR* d = ::opendir("/proc/self/fd");
  if (d == nullptr) return -1;
  while (const dirent* e = ::readdir(d)) n += e->d_name[0] != '.';
  ::closedir(d);
  return n;
}

// Folders handed over from several threads at once, more of them than a
// batch gives the pool at a time, with files, missing paths and links among
// them: every ticket gets what measure() says of its path.
TEST(DirectorySizer, ABatchGivesEachTicketWhatMeasureGives) {
  TempTree t;
  std::vector<fs::path> paths{t / "missing", t.file("plain", 5000), t.link("dangling", "nowhere")};
  for (std::size_t i = 0; i < treeCases().size(); ++i) {
    const auto sub = t.dir("case" + std::to_string(i));
    treeCases()[i].build(t);
    fs::rename(t / "m", sub / "m");
    paths.push_back(sub / "m");
    paths.push_back(t.link("to-case" + std::to_string(i), sub / "m"));
  }
  for (int i = 0; i < 150; ++i)
    paths.push_back(t.file("many/" + std::to_string(i) + "/f", 4096 * (i % 5)).parent_path());
  test::writeBack(t.root());
  std::vector<DirectorySizer::Measurement> expected;
  for (const auto& p : paths) expected.push_back(DirectorySizer::measure(p));

  DirectorySizer::Batch batch;
  std::vector<std::size_t> tickets(paths.size());
  std::vector<std::thread> adders;
  constexpr std::size_t kAdders = 6;
  for (std::size_t a = 0; a < kAdders; ++a) {
    adders.emplace_back([&, a] {
      for (std::size_t i = a; i < paths.size(); i += kAdders) tickets[i] = batch.add(paths[i]);
    });
  }
  for (auto& th : adders) th.join();
  const auto results = batch.results();
  ASSERT_EQ(results.size(), paths.size());
  for (std::size_t i = 0; i < paths.size(); ++i) {
    const auto& got = results[tickets[i]];
    EXPECT_EQ(got.bytes, expected[i].bytes) << paths[i];
    EXPECT_EQ(got.hadErrors, expected[i].hadErrors) << paths[i];
    EXPECT_EQ(got.sharedBytes, expected[i].sharedBytes) << paths[i];
  }
}

// A pool's batch with two walkers (which take few jobs at a time) and one
// whose callers walk alone give the totals sumBelow gives, in the order added.
TEST(WalkerPool, ABatchGivesTheTotalsOneByOneSumsGive) {
  TempTree t;
  std::vector<fs::path> folders;
  for (int i = 0; i < 40; ++i) folders.push_back(t.dir("f" + std::to_string(i)));
  for (int i = 0; i < 400; ++i)
    t.file("f" + std::to_string(i % 40) + "/" + std::to_string(i % 7) + "/x" + std::to_string(i), 100 * i);
  test::writeBack(t.root());
  for (const auto& options : {WalkerPoolOptions{2, false, 4, false}, WalkerPoolOptions{0, false, 4, true}}) {
    WalkerPool pool(options);
    std::vector<WalkerPool::Total> expected;
    for (const auto& f : folders) expected.push_back(pool.sumBelow(f, test::folderIdentityOf(f)));
    WalkerPool::Batch batch(pool);
    for (std::size_t i = 0; i < folders.size(); ++i)
      EXPECT_EQ(batch.add(folders[i], test::folderIdentityOf(folders[i])), i);
    const auto totals = batch.wait();
    ASSERT_EQ(totals.size(), folders.size());
    for (std::size_t i = 0; i < folders.size(); ++i) {
      EXPECT_EQ(totals[i].bytes, expected[i].bytes) << folders[i];
      EXPECT_GT(totals[i].bytes, 0) << folders[i];
      EXPECT_FALSE(totals[i].hadErrors);
    }
  }
}

// Walkers that waited the pool's linger for work end their threads, and the
// next walk starts them again with the same answer.
TEST(WalkerPool, IdleWalkersEndAndTheNextWalkStartsThemAgain) {
  TempTree t;
  for (int i = 0; i < 60; ++i) t.file("d" + std::to_string(i % 6) + "/f" + std::to_string(i), 4096 * (i + 1));
  test::writeBack(t.root());  // the sizes compared below are then settled
  // A sanitizer's own thread starts with the process's first other thread:
  // counted from here, it is in the count before as after.
  std::thread([] {}).join();
  const int before = test::threadCount();
  WalkerPoolOptions options{3, false, 0, false};
  options.idleLinger = std::chrono::milliseconds(50);
  WalkerPool pool(options);
  const auto first = pool.sumBelow(t.root(), test::folderIdentityOf(t.root()));
  EXPECT_GT(first.bytes, 0);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while ((pool.runningWalkers() > 0 || test::threadCount() > before) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(pool.runningWalkers(), 0u);
  EXPECT_LE(test::threadCount(), before);
  for (int round = 0; round < 3; ++round) {
    const auto again = pool.sumBelow(t.root(), test::folderIdentityOf(t.root()));
    EXPECT_EQ(again.bytes, first.bytes);
    EXPECT_FALSE(again.hadErrors);
    WalkerPool::Batch batch(pool);
    batch.add(t.root(), test::folderIdentityOf(t.root()));
    EXPECT_EQ(batch.wait().at(0).bytes, first.bytes);
    std::this_thread::sleep_for(std::chrono::milliseconds(60 * round));
  }
  EXPECT_GT(pool.walkers(), 0u);
}

// Walkers that share the process's descriptor table with a budget so small
// that every descent closes a folder, the same with walkers waiting to take
// over from blocked ones, and a caller walking alone.
TEST(WalkerPool, SharedDescriptorTablesAndATinyBudgetGiveTheSameAnswers) {
  for (const auto& options : {WalkerPoolOptions{3, false, 2, false}, WalkerPoolOptions{3, false, 2, false, 12},
                              WalkerPoolOptions{0, false, 3, true}}) {
    WalkerPool pool(options);
    EXPECT_EQ(pool.walkers(), options.callerWalks ? 0U : 3U);
    EXPECT_EQ(pool.maxWalkers(), options.callerWalks ? 0U : std::max(3U, options.maxWalkers));
    EXPECT_FALSE(pool.privateDescriptorTables());
    TempTree t;
    const int before = openDescriptors();
    ASSERT_GE(before, 0);
    {
      const FolderChain chain(t / "deep", {600, "level", 10, 1, 3});
      const auto total = pool.sumBelow(chain.base(), test::folderIdentityOf(chain.base()));
      EXPECT_EQ(total.bytes, chain.expected());
      EXPECT_FALSE(total.hadErrors);
    }
    for (const auto& c : treeCases()) {
      TempTree each;
      c.build(each);
      const auto total = pool.sumBelow(each / "m", test::folderIdentityOf(each / "m"));
      EXPECT_EQ(total.bytes, duBelow(each / "m")) << c.name;
    }
    // Every descriptor taken from the process's table was given back.
    EXPECT_EQ(openDescriptors(), before);
    // A folder that is not the one the caller looked at is not walked.
    const auto other = pool.sumBelow(t.root(), FolderIdentity{1, 1});
    EXPECT_EQ(other.bytes, 0);
    EXPECT_TRUE(other.hadErrors);
  }
}

// Runs body in a forked child; its return value is the child's exit status.
int inChild(const std::function<int()>& body) {
  const pid_t pid = ::fork();
  if (pid == 0) ::_exit(body());
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 100;
}

// Leaves exactly `spare` descriptors free below a low limit.
bool fillDescriptorTable(int spare) {
  const rlimit low{64, 64};
  if (::setrlimit(RLIMIT_NOFILE, &low) != 0) return false;
  std::vector<int> held;
  for (int fd; (fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;) held.push_back(fd);
  if (errno != EMFILE || static_cast<int>(held.size()) < spare) return false;
  for (int i = 0; i < spare; ++i) ::close(held[held.size() - 1 - static_cast<std::size_t>(i)]);
  return true;
}

TEST(WalkerPool, AFullDescriptorTableCostsHeldFoldersNotAnswers) {
  TempTree t;
  const FolderChain chain(t / "deep", {300, "level", 7, 50, 6});
  const WalkerPoolOptions alone{0, false, 64, true};  // a budget the table cannot give
  const int rc = inChild([&] {
    WalkerPool pool(alone);
    if (!fillDescriptorTable(4)) return 2;
    const auto total = pool.sumBelow(chain.base(), test::folderIdentityOf(chain.base()));
    return total.bytes == chain.expected() && !total.hadErrors ? 0 : 3;
  });
  EXPECT_EQ(rc, 0);
  // With room for the root alone, nothing below it can be listed. (Listing
  // through readdir takes a copy of the folder's descriptor: one more.)
  const int starved = inChild([&] {
    WalkerPool pool(alone);
    if (!fillDescriptorTable(kLinuxFastPaths ? 1 : 2)) return 2;
    const auto total = pool.sumBelow(chain.base(), test::folderIdentityOf(chain.base()));
    return total.hadErrors && total.bytes > 0 && total.bytes < chain.expected() ? 0 : 3;
  });
  EXPECT_EQ(starved, 0);
}

TEST(WalkerPool, PrivateTablesHoldNothingOfTheProcessOpen) {
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  WalkerPool pool(WalkerPoolOptions{4, true, 0});  // started while the pipe is open
  ::close(ends[1]);
  // With no writer left anywhere, the reader sees the end at once.
  pollfd p{ends[0], POLLIN, 0};
  ASSERT_EQ(::poll(&p, 1, 0), 1);
  EXPECT_NE(p.revents & POLLHUP, 0);
  ::close(ends[0]);
  TempTree t;
  t.file("m/f", 5000);
  struct stat st {};
  ASSERT_EQ(::stat((t / "m").c_str(), &st), 0);
  EXPECT_EQ(
      pool.sumBelow(t / "m", {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)}).bytes,
      allocatedSize(t / "m/f"));
}

}  // namespace
}  // namespace vorn
