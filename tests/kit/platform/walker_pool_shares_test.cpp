// A large folder's listing stated by several walkers: the sums stay exact.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "platform/walker_pool.hpp"
#include "support/temp_tree.hpp"

namespace vorn {
namespace {
namespace fs = std::filesystem;
using test::allocatedBytesBelow;
using test::allocatedSize;
using test::TempTree;

// The pools that share listings (a low threshold, and the pool's own one with
// a listing above it, over private and shared descriptor tables), and one
// whose caller walks alone and never does.
struct SharingPool {
  const char* name;
  WalkerPoolOptions options;
  bool shares;
};
const std::vector<SharingPool> kSharingPools{
    {"threshold 16", {4, true, 0, false, 0, 16}, true},
    {"threshold 16, shared tables", {4, false, 0, false, 0, 16}, true},
    {"the pool's threshold", {4, true, 0, false, 0, 0}, true},
    {"caller walks alone", {0, false, 4, true, 0, 16}, false},
};

TEST(WalkerPoolShares, AFlatFolderSharedOutSumsExactlyWithHardLinksAndSubFolders) {
  TempTree t;
  const auto flat = t.dir("top/flat");
  for (int i = 0; i < 5000; ++i) t.file("top/flat/f" + std::to_string(i), static_cast<std::size_t>(i % 7) * 1500);
  // Sub-folders among the files, walked by whoever states them.
  for (int i = 0; i < 20; ++i) {
    for (int j = 0; j < 3; ++j) t.file("top/flat/sub" + std::to_string(i) + "/deeper/g" + std::to_string(j), 3000);
  }
  // Pairs of links both in the folder count once; files with a link outside
  // count not at all, and are said apart.
  std::int64_t shared = 0;
  for (int i = 0; i < 50; ++i) {
    const auto p = t.file("top/flat/p" + std::to_string(i), 9000);
    ASSERT_EQ(::link(p.c_str(), (flat / ("q" + std::to_string(i))).c_str()), 0);
    const auto o = t.file("top/flat/o" + std::to_string(i), 7000);
    ASSERT_EQ(::link(o.c_str(), (t / ("outside-o" + std::to_string(i))).c_str()), 0);
    shared += allocatedSize(o);
  }
  const std::int64_t inside = allocatedBytesBelow(flat) - shared;
  // Measured from above, the large listing is a folder below the root.
  const std::int64_t fromTop = allocatedBytesBelow(t / "top") - shared;

  for (const auto& p : kSharingPools) {
    WalkerPool pool(p.options);
    for (int round = 0; round < 3; ++round) {
      const auto total = pool.sumBelow(flat, test::folderIdentityOf(flat));
      EXPECT_EQ(total.bytes, inside) << p.name;
      EXPECT_EQ(total.sharedBytes, shared) << p.name;
      EXPECT_FALSE(total.hadErrors) << p.name;
      const auto above = pool.sumBelow(t / "top", test::folderIdentityOf(t / "top"));
      EXPECT_EQ(above.bytes, fromTop) << p.name;
      EXPECT_EQ(above.sharedBytes, shared) << p.name;
    }
    EXPECT_EQ(pool.listingShares() > 0, p.shares) << p.name;
  }
}

TEST(WalkerPoolShares, FilesRemovedDuringTheWalkAddNothingAndNoError) {
  TempTree t;
  const auto flat = t.dir("flat");
  constexpr int kFiles = 20000;
  for (int i = 0; i < kFiles; ++i) t.file("flat/f" + std::to_string(i), 4096);
  const std::int64_t each = allocatedSize(flat / "f0");
  ASSERT_EQ(allocatedBytesBelow(flat), each * kFiles);  // every file the same: the sum tells how many were counted

  WalkerPool pool(WalkerPoolOptions{4, true, 0, false, 0, 16});
  std::atomic<int> removed{0};
  std::thread remover([&] {
    for (int i = kFiles; i-- > kFiles / 2; removed.fetch_add(1)) ::unlink((flat / ("f" + std::to_string(i))).c_str());
  });
  while (removed.load() < 100) std::this_thread::yield();
  const auto total = pool.sumBelow(flat, test::folderIdentityOf(flat));
  remover.join();
  EXPECT_FALSE(total.hadErrors);
  // The half left counts whole; of the half removed, what was still there.
  EXPECT_GE(total.bytes, each * (kFiles / 2));
  EXPECT_LE(total.bytes, each * (kFiles - 100));
  EXPECT_EQ(total.bytes % each, 0);
  EXPECT_EQ(pool.sumBelow(flat, test::folderIdentityOf(flat)).bytes, each * (kFiles / 2));
}

}  // namespace
}  // namespace vorn
