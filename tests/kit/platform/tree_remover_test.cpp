#include "platform/tree_remover.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <pwd.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <map>
#include <thread>

#include "platform/directory_sizer.hpp"
#include "platform/fast_paths.hpp"
#include "support/scoped_mount.hpp"
#include "support/temp_tree.hpp"

namespace vorn {
namespace {
namespace fs = std::filesystem;
using TreeRemover::Outcome;

bool present(const fs::path& p) {
  struct stat st {};
  return ::lstat(p.c_str(), &st) == 0;
}

mode_t modeOf(const fs::path& p) {
  struct stat st {};
  ::lstat(p.c_str(), &st);
  return st.st_mode & 07777;
}

std::int64_t measure(const fs::path& p) { return DirectorySizer::measure(p).bytes; }

// Names and contents of the files directly in a folder, to prove it untouched.
std::map<std::string, std::string> contentsOf(const fs::path& dir) {
  std::map<std::string, std::string> out;
  for (const auto& e : fs::directory_iterator(dir)) {
    out[e.path().filename()] = e.is_regular_file() ? test::readFile(e.path()) : "(not a file)";
  }
  return out;
}

// A folder outside the removed tree that must come through unharmed.
fs::path makeVictim(const test::TempTree& t) {
  for (int i = 0; i < 5; ++i) t.write("victim/v" + std::to_string(i), "precious " + std::to_string(i));
  return t / "victim";
}

// A small tree: nested folders, files of several sizes, a hidden file, two
// hard links to one file (the sizer counts both), an empty folder.
void fillTree(const test::TempTree& t, const fs::path& top) {
  t.file(top / "a.bin", 10000);
  t.file(top / ".hidden", 100);
  t.file(top / "sub/b.bin", 70000);
  t.file(top / "sub/deeper/c.bin", 1);
  t.dir(top / "sub/empty");
  fs::create_hard_link(t / top / "a.bin", t / top / "sub/deeper/a-again.bin");
}

// Runs body in a forked child (privileges kept); its exit status. Only for
// tests that have started no threads before: the child may start its own.
int runInChild(const std::function<int()>& body) {
  const pid_t pid = ::fork();
  if (pid == 0) ::_exit(body());
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 255;
}

struct Unprivileged {
  bool ran = false;
  Outcome outcome;
};

// Runs remove() as the unprivileged user and hands its outcome back. The test
// process may already run threads (the sizer's pool), and a child forked from
// it must start none of its own, so the removal keeps to one thread.
Unprivileged removeUnprivileged(const fs::path& root, const fs::path& path) {
  int fds[2];
  if (::pipe(fds) != 0) return {};
  const int rc = test::runUnprivileged([&] {
    ::close(fds[0]);
    TreeRemover::Options options;
    options.parallelism = 1;
    const Outcome out = TreeRemover::remove(root, path, options);
    return ::write(fds[1], &out, sizeof out) == static_cast<ssize_t>(sizeof out) ? 0 : 1;
  });
  ::close(fds[1]);
  Unprivileged result;
  result.ran =
      rc == 0 && ::read(fds[0], &result.outcome, sizeof result.outcome) == static_cast<ssize_t>(sizeof result.outcome);
  ::close(fds[0]);
  if (rc != 0 && rc != -1) ADD_FAILURE() << "unprivileged child failed: " << rc;
  return result;
}

// Hands everything at and below path to the unprivileged user.
void giveAway(const fs::path& path) {
  const passwd* pw = ::getpwnam("nobody");
  const uid_t uid = pw != nullptr ? pw->pw_uid : 65534;
  const gid_t gid = pw != nullptr ? pw->pw_gid : 65534;
  ::lchown(path.c_str(), uid, gid);
  for (const auto& e : fs::recursive_directory_iterator(path)) ::lchown(e.path().c_str(), uid, gid);
}

TEST(TreeRemover, RemovesFilesFoldersAndLinks) {
  test::TempTree t;
  const auto victim = makeVictim(t);
  t.file("file.bin", 20000);
  t.link("link-to-folder", victim);
  t.link("dangling", t / "nowhere");
  fillTree(t, "tree");
  fillTree(t, "with-links");
  t.link("with-links/to-victim", victim);
  t.link("with-links/sub/to-victim-file", victim / "v0");
  t.link("with-links/sub/relative", "../../victim");
  const auto victimBefore = contentsOf(victim);

  for (const char* name : {"file.bin", "link-to-folder", "dangling", "tree", "with-links"}) {
    const auto path = t / name;
    // What the sizer would say, except that it follows a link at the top: a
    // link's own allocation is what its removal frees.
    const auto before = fs::is_symlink(path) ? test::allocatedSize(path) : measure(path);
    const Outcome out = TreeRemover::remove(t.root(), path);
    EXPECT_TRUE(out.existed) << name;
    EXPECT_TRUE(out.fullyRemoved) << name;
    EXPECT_FALSE(out.refused) << name;
    EXPECT_EQ(out.freedBytes, before) << name;
    EXPECT_FALSE(present(path)) << name;
  }
  EXPECT_EQ(contentsOf(victim), victimBefore);
  EXPECT_GT(measure(victim), 0);
}

TEST(TreeRemover, ParallelAndSingleThreadedRemovalAgree) {
  test::TempTree t;
  // Wide enough for tasks at every parallel level.
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) {
      for (int k = 0; k < 2; ++k) fillTree(t, fmt::format("top/{}/{}/{}", i, j, k));
    }
  }
  for (const unsigned parallelism : {1u, 0u, 4u}) {
    fs::copy(t / "top", t / "copy", fs::copy_options::recursive);
    const auto before = measure(t / "copy");
    TreeRemover::Options options;
    options.parallelism = parallelism;
    const Outcome out = TreeRemover::remove(t.root(), t / "copy", options);
    EXPECT_TRUE(out.fullyRemoved) << parallelism;
    EXPECT_EQ(out.freedBytes, before) << parallelism;
    EXPECT_FALSE(present(t / "copy")) << parallelism;
  }
}

TEST(TreeRemover, AcceptsEverySpellingOfAPathBelowRoot) {
  test::TempTree t;
  const std::vector<std::pair<fs::path, fs::path>> cases{
      {t.root(), t / "x"},         {t.root(), t / "x/"},         {t.root() / "", t / "x"},
      {t.root() / ".", t / "./x"}, {t.root(), t / "other/../x"},
  };
  for (const auto& [root, path] : cases) {
    t.file("x/inner", 10);
    const Outcome out = TreeRemover::remove(root, path);
    EXPECT_TRUE(out.fullyRemoved) << root << " " << path;
    EXPECT_FALSE(present(t / "x")) << root << " " << path;
  }
}

TEST(TreeRemover, RefusesPathsNotStrictlyBelowRootOrReachedThroughLinks) {
  test::TempTree t;
  const auto victim = makeVictim(t);
  t.file("root/real/inside/f", 10);
  t.file("root/plain-file", 10);
  t.link("root/alias", t / "root/real");
  t.link("root/out", victim);
  t.file("rootX/f", 10);
  const auto root = t / "root";
  const std::vector<fs::path> cases{
      root,                       // the root itself
      root / ".",                 // the root itself, spelled otherwise
      t / "rootX/f",              // beside the root, sharing its prefix
      root / "../victim/v0",      // climbs out
      root / "alias/inside",      // a linked component
      root / "alias/inside/f",    // a linked component further up
      root / "out/v0",            // a link leading outside
      root / "plain-file/x",      // a component that is a file
      fs::path("relative/path"),  // not even below it lexically
  };
  for (const auto& path : cases) {
    const Outcome out = TreeRemover::remove(root, path);
    EXPECT_TRUE(out.refused) << path;
    EXPECT_FALSE(out.existed) << path;
    EXPECT_FALSE(out.fullyRemoved) << path;
    EXPECT_EQ(out.freedBytes, 0) << path;
    EXPECT_EQ(TreeRemover::identify(root, path), std::nullopt) << path;
  }
  EXPECT_TRUE(present(t / "root/real/inside/f"));
  EXPECT_TRUE(present(t / "rootX/f"));
  EXPECT_TRUE(present(t / "root/alias"));
  EXPECT_EQ(contentsOf(victim).size(), 5u);
}

TEST(TreeRemover, RootItselfMayBeALink) {
  test::TempTree t;
  t.file("real/item/f", 100);
  t.link("alias", t / "real");
  const Outcome out = TreeRemover::remove(t / "alias", t / "alias/item");
  EXPECT_TRUE(out.fullyRemoved);
  EXPECT_FALSE(present(t / "real/item"));
}

TEST(TreeRemover, MissingPathIsFullyRemovedWithoutHavingExisted) {
  test::TempTree t;
  for (const auto& path : {t / "gone", t / "gone/deeper/still"}) {
    const Outcome out = TreeRemover::remove(t.root(), path);
    EXPECT_FALSE(out.existed) << path;
    EXPECT_TRUE(out.fullyRemoved) << path;
    EXPECT_FALSE(out.refused) << path;
  }
}

TEST(TreeRemover, ExpectedIdentityMustStillBeThere) {
  test::TempTree t;
  t.file("item/f", 100);
  const auto id = TreeRemover::identify(t.root(), t / "item");
  ASSERT_TRUE(id.has_value());
  struct stat st {};
  ::lstat((t / "item").c_str(), &st);
  EXPECT_EQ(*id, (TreeRemover::Identity{st.st_dev, st.st_ino}));

  // Replaced by another folder of the same name: refused, untouched.
  fs::rename(t / "item", t / "moved");
  t.file("item/g", 100);
  TreeRemover::Options options;
  options.expected = id;
  Outcome out = TreeRemover::remove(t.root(), t / "item", options);
  EXPECT_TRUE(out.refused);
  EXPECT_TRUE(out.existed);
  EXPECT_TRUE(present(t / "item/g"));

  options.expected = TreeRemover::identify(t.root(), t / "item");
  out = TreeRemover::remove(t.root(), t / "item", options);
  EXPECT_TRUE(out.fullyRemoved);
  EXPECT_FALSE(out.refused);
}

TEST(TreeRemover, FifosAndSocketsAreRemovedWithoutOpeningThem) {
  test::TempTree t;
  t.dir("tree/sub");
  ASSERT_EQ(::mkfifo((t / "fifo").c_str(), 0644), 0);
  ASSERT_EQ(::mkfifo((t / "tree/sub/fifo").c_str(), 0644), 0);
  for (const auto& path : {t / "socket", t / "tree/socket"}) {
    const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    ASSERT_LT(path.native().size(), sizeof addr.sun_path);
    std::strcpy(addr.sun_path, path.c_str());
    ASSERT_EQ(::bind(s, reinterpret_cast<const sockaddr*>(&addr), sizeof addr), 0);
    ::close(s);
  }
  // Opening a FIFO without a writer would block for ever.
  for (const char* name : {"fifo", "socket", "tree"}) {
    const Outcome out = TreeRemover::remove(t.root(), t / name);
    EXPECT_TRUE(out.fullyRemoved) << name;
    EXPECT_FALSE(present(t / name)) << name;
  }
}

// Builds a chain of `depth` folders named `name` below top, with a small file
// every 50 levels, through descriptors (the paths outgrow PATH_MAX); returns
// what the sizer would count below top.
std::int64_t buildChain(const fs::path& top, int depth, const std::string& name) {
  int fd = ::open(top.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  std::int64_t bytes = 0;
  for (int i = 0; i < depth && fd >= 0; ++i) {
    ::mkdirat(fd, name.c_str(), 0755);
    const int next = ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    struct stat st {};
    ::fstat(next, &st);
    bytes += st.st_blocks * 512;
    if (i % 50 == 0) {
      const int f = ::openat(next, "f", O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
      (void)!::write(f, "data", 4);
      ::fstat(f, &st);
      bytes += st.st_blocks * 512;
      ::close(f);
    }
    ::close(fd);
    fd = next;
  }
  ::close(fd);
  return bytes;
}

TEST(TreeRemover, RemovesTreesDeeperThanPathMaxWithFewDescriptors) {
  test::TempTree t;
  struct Case {
    int depth;
    std::string name;
  };
  for (const auto& c : {Case{30, std::string(250, 'n')}, Case{10000, "d"}}) {
    for (const unsigned parallelism : {0u, 1u}) {
      if (c.depth > 1000 && parallelism == 1) continue;  // the same deep walk as below the parallel levels, only slower
      t.dir("deep");
      const auto expected = buildChain(t / "deep", c.depth, c.name);
      // Far fewer descriptors than levels: the walk must let go of ancestors and reopen them.
      const int rc = runInChild([&] {
        const rlimit limit{64, 64};
        ::setrlimit(RLIMIT_NOFILE, &limit);
        TreeRemover::Options options;
        options.parallelism = parallelism;
        const Outcome out = TreeRemover::remove(t.root(), t / "deep", options);
        return out.fullyRemoved && out.freedBytes == expected ? 0 : 1;
      });
      EXPECT_EQ(rc, 0) << c.depth << " " << parallelism;
      EXPECT_FALSE(present(t / "deep")) << c.depth << " " << parallelism;
    }
  }
}

// Sets or clears the immutable attribute; false where the file system lacks it.
bool setImmutable(const fs::path& p, bool on) {
  const int fd = ::open(p.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  int flags = 0;
  bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
  flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
  ok = ok && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
  ::close(fd);
  return ok;
}

TEST(TreeRemover, AnItemThatCannotGoLeavesTheRestRemovedAndCounted) {
  test::TempTree t;
  fillTree(t, "target");
  t.file("target/sub/locked", 30000);
  if (!test::isRoot() || !setImmutable(t / "target/sub/locked", true)) GTEST_SKIP() << "no immutable files here";
  struct Unlock {
    fs::path p;
    ~Unlock() { setImmutable(p, false); }
  } unlock{t / "target/sub/locked"};

  const auto before = measure(t / "target");
  const Outcome out = TreeRemover::remove(t.root(), t / "target");
  EXPECT_TRUE(out.existed);
  EXPECT_FALSE(out.fullyRemoved);
  EXPECT_EQ(out.freedBytes, before - measure(t / "target"));
  EXPECT_GT(out.freedBytes, 0);
  EXPECT_TRUE(present(t / "target/sub/locked"));
  EXPECT_FALSE(present(t / "target/a.bin"));
  EXPECT_FALSE(present(t / "target/sub/deeper"));
  EXPECT_EQ(modeOf(t / "target/sub/locked"), 0644);
}

TEST(TreeRemover, ReadOnlyFoldersOfOursAreMadeWritableAndRemoved) {
  test::TempTree t;
  fillTree(t, "target");
  t.file("target/r-x/f", 5000);
  t.file("target/r-x/nested/g", 5000);
  t.file("target/none/f", 5000);
  t.file("target/none/nested/g", 5000);
  t.file("target/-wx/f", 5000);
  t.file("target/--x/f", 5000);
  t.file("target/r--/f", 5000);
  t.file("target/read-only-file", 5000);
  ::chmod((t / "target/read-only-file").c_str(), 0444);
  const std::vector<std::pair<const char*, mode_t>> modes{
      {"r-x/nested", 0555}, {"r-x", 0555}, {"none/nested", 0555}, {"none", 0000}, {"-wx", 0300},
      {"--x", 0100},        {"r--", 0400}, {"sub/deeper", 0555},  {"sub", 0555},  {"", 0555},
  };
  giveAway(t / "target");
  const auto before = measure(t / "target");  // as root, every folder is readable
  for (const auto& [rel, mode] : modes) ::chmod((t / "target" / rel).c_str(), mode);
  test::openPathForEveryone(t.root());
  ::chmod(t.root().c_str(), 0777);

  const auto result = removeUnprivileged(t.root(), t / "target");
  if (!result.ran) GTEST_SKIP() << "cannot drop privileges";
  EXPECT_TRUE(result.outcome.fullyRemoved);
  EXPECT_EQ(result.outcome.freedBytes, before);
  EXPECT_FALSE(present(t / "target"));
}

TEST(TreeRemover, AHardLinkedFileKeepsItsContentAndModeOutside) {
  test::TempTree t;
  const auto outside = t.write("outside/keep.txt", "precious");
  ::chmod(outside.c_str(), 0444);
  t.dir("target/read-only");
  fs::create_hard_link(outside, t / "target/read-only/link.txt");
  giveAway(t / "outside");
  giveAway(t / "target");
  ::chmod((t / "target/read-only").c_str(), 0555);
  test::openPathForEveryone(t.root());
  ::chmod(t.root().c_str(), 0777);

  const auto result = removeUnprivileged(t.root(), t / "target");
  if (!result.ran) GTEST_SKIP() << "cannot drop privileges";
  EXPECT_TRUE(result.outcome.fullyRemoved);
  EXPECT_EQ(test::readFile(outside), "precious");
  EXPECT_EQ(modeOf(outside), 0444);
  EXPECT_EQ(fs::hard_link_count(outside), 1u);
}

TEST(TreeRemover, AHardLinkedFileFreesItsBlocksOnlyWithItsLastLink) {
  struct Case {
    const char* name;
    std::vector<const char*> links;  // of the 40000-byte file target/a/f, besides it
    const char* removed;             // what is removed
    bool freesTheFile;
  };
  const std::vector<Case> cases{
      {"all links inside", {"target/b/g", "target/h"}, "target", true},
      {"a link outside", {"outside"}, "target", false},
      {"links inside and one outside", {"target/b/g", "outside"}, "target", false},
      {"one of two links alone", {"target/b/g"}, "target/a/f", false},
  };
  for (const unsigned parallelism : {1u, 0u}) {
    for (const auto& c : cases) {
      test::TempTree t;
      const auto f = t.file("target/a/f", 40000);
      // Wide enough that the parallel removal splits it.
      for (int i = 0; i < 8; ++i) t.file(fmt::format("target/b/{}/x", i), 100);
      for (const char* l : c.links) ASSERT_EQ(::link(f.c_str(), (t / l).c_str()), 0) << c.name;
      // Everything removed but the linked file, then the file once if it goes whole.
      const auto path = t / c.removed;
      std::int64_t expected = c.freesTheFile ? test::allocatedSize(f) : 0;
      if (fs::is_directory(path)) {
        for (const auto& e : fs::recursive_directory_iterator(path)) {
          if (!fs::equivalent(e.path(), f)) expected += test::allocatedSize(e.path());
        }
      }
      const auto before = measure(path);
      EXPECT_EQ(before, expected) << c.name;
      TreeRemover::Options options;
      options.parallelism = parallelism;
      const Outcome out = TreeRemover::remove(t.root(), path, options);
      EXPECT_TRUE(out.fullyRemoved) << c.name;
      // What the sizer said it held is what went.
      EXPECT_EQ(out.freedBytes, before) << c.name << " " << parallelism;
    }
  }
}

TEST(TreeRemover, AFolderOfSomeoneElseStaysAndTheRestGoes) {
  if (!test::isRoot()) GTEST_SKIP() << "needs root to build the fixture";
  test::TempTree t;
  fillTree(t, "target");
  giveAway(t / "target");
  t.file("target/foreign/kept.bin", 8000);  // root's, inside nobody's folder
  t.file("target/sub/foreign-file", 3000);  // root's file in nobody's folder: unlinkable
  test::openPathForEveryone(t.root());
  ::chmod(t.root().c_str(), 0777);
  ::chmod((t / "target/foreign").c_str(), 0755);
  const auto before = measure(t / "target");

  const auto result = removeUnprivileged(t.root(), t / "target");
  if (!result.ran) GTEST_SKIP() << "cannot drop privileges";
  EXPECT_TRUE(result.outcome.existed);
  EXPECT_FALSE(result.outcome.fullyRemoved);
  EXPECT_EQ(result.outcome.freedBytes, before - measure(t / "target"));
  EXPECT_GT(result.outcome.freedBytes, 0);
  EXPECT_TRUE(present(t / "target/foreign/kept.bin"));
  EXPECT_EQ(modeOf(t / "target/foreign"), 0755);
  EXPECT_FALSE(present(t / "target/sub"));
  EXPECT_FALSE(present(t / "target/a.bin"));
}

using test::ScopedMount;

TEST(TreeRemover, OtherMountsInsideAreNotEntered) {
  struct Case {
    const char* what;
    bool bind;  // a bind mount of this very file system: same device, another mount
  };
  for (const auto& c : {Case{"tmpfs", false}, Case{"bind", true}}) {
    if (c.bind && !kLinuxFastPaths) {
      // POSIX has no mount identity: a bind mount of the same file system
      // looks like a folder there. Other file systems are still never entered.
      std::cout << "[ skipped ] bind mounts: only the Linux build can tell them from folders\n";
      continue;
    }
    test::TempTree t;
    fillTree(t, "target");
    t.dir("target/sub/mnt");
    t.write("elsewhere/data.txt", "keep me");
    const auto source = t / "elsewhere";
    ScopedMount mount(c.bind ? source.c_str() : "none", t / "target/sub/mnt", c.bind ? nullptr : "tmpfs",
                      c.bind ? MS_BIND : 0);
    if (!mount.mounted()) GTEST_SKIP() << "cannot mount here";
    if (!c.bind) t.write("target/sub/mnt/data.txt", "keep me");

    const auto before = measure(t / "target");
    const Outcome out = TreeRemover::remove(t.root(), t / "target");
    EXPECT_FALSE(out.fullyRemoved) << c.what;
    EXPECT_EQ(out.freedBytes, before - measure(t / "target")) << c.what;
    EXPECT_EQ(test::readFile(t / "target/sub/mnt/data.txt"), "keep me") << c.what;
    EXPECT_FALSE(present(t / "target/a.bin")) << c.what;
    EXPECT_FALSE(present(t / "target/sub/deeper")) << c.what;
  }
}

// An attacker keeps exchanging a folder inside the target with a link to a
// victim folder while the target is removed: the removal must never reach
// through the link, however the two interleave. 200 rounds by default;
// `make soak` runs many thousands.
TEST(TreeRemover, SwappingAFolderForALinkNeverRedirectsTheRemoval) {
  test::TempTree t;
  const auto victim = makeVictim(t);
  t.dir("victim/nested");
  t.write("victim/nested/n", "precious nested");
  const auto victimBefore = contentsOf(victim);
  const auto target = t / "target";
  const test::SoakRounds rounds(200);
  for (int round = 0; rounds.runs(round); ++round) {
    for (int i = 0; i < 20; ++i) t.file(fmt::format("target/dir/f{}", i), 10);
    t.file("target/dir/nested/n", 10);
    t.file("target/a/b/c/dir/f", 10);
    t.link("target/swap", victim);
    t.link("target/a/b/c/swap", victim);
    std::atomic<bool> stop{false};
    std::thread attacker([&] {
      const auto dir = target / "dir";
      const auto swap = target / "swap";
      const auto deepDir = target / "a/b/c/dir";
      const auto deepSwap = target / "a/b/c/swap";
      while (!stop.load()) {
        ::renameat2(AT_FDCWD, dir.c_str(), AT_FDCWD, swap.c_str(), RENAME_EXCHANGE);
        ::renameat2(AT_FDCWD, deepDir.c_str(), AT_FDCWD, deepSwap.c_str(), RENAME_EXCHANGE);
      }
    });
    TreeRemover::Options options;
    options.parallelism = round % 2 == 0 ? 0 : 1;
    TreeRemover::remove(t.root(), target, options);
    stop = true;
    attacker.join();
    ASSERT_EQ(contentsOf(victim), victimBefore) << "round " << round;
    ASSERT_EQ(test::readFile(victim / "nested/n"), "precious nested") << "round " << round;
    std::error_code ec;
    fs::remove_all(target, ec);
  }
}

}  // namespace
}  // namespace vorn
