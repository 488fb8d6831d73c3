#include "cleaners/path_cleaner.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "support/temp_tree.hpp"

namespace vorn {
namespace {
namespace fs = std::filesystem;

PathCleaner cleanerFor(const fs::path& home, std::vector<std::string> paths) {
  return PathCleaner("pc", "Path cleaner", Family::devMisc, home, std::move(paths), Level::moderate,
                     Reversibility::regenerable, RegenCost::redownload);
}

TEST(PathCleaner, NothingWhenNoPathExistsOrAllAreEmpty) {
  test::TempTree home;
  home.dir("empty/a");
  home.dir("empty2");
  home.link("dangling", home / "missing");
  EXPECT_TRUE(cleanerFor(home.root(), {"missing", "also/missing", "dangling"}).scan().empty());
  EXPECT_TRUE(cleanerFor(home.root(), {"empty/a", "empty2"}).scan().empty());
}

TEST(PathCleaner, OneTargetOverTheExistingPathsInTheirOrder) {
  test::TempTree home;
  const auto big = home.file("Library/Caches/big file", 8192);
  const auto small = home.file(".cache/small", 4096);
  const PathCleaner cleaner = cleanerFor(home.root(), {"Library/Caches/big file", "missing", ".cache/small"});
  const auto targets = cleaner.scan();
  ASSERT_EQ(targets.size(), 1u);
  const auto& t = targets[0];
  EXPECT_EQ(t.id(), "pc");
  EXPECT_EQ(t.name(), "Path cleaner");
  EXPECT_EQ(t.family(), Family::devMisc);
  EXPECT_EQ(t.kind(), CleanKind::path({big, small}));
  EXPECT_EQ(t.sizeBytes(), test::allocatedSize(big) + test::allocatedSize(small));
  EXPECT_GE(t.sizeBytes(), 12288);
  // Each path with its own size, and the catalogue row that found them.
  EXPECT_EQ(t.pathSizes(), (std::vector<TargetPath>{{big, test::allocatedSize(big), {}, {}},
                                                    {small, test::allocatedSize(small), {}, {}}}));
  EXPECT_EQ(t.origin(), (TargetOrigin{TargetOrigin::Rule::catalogueRow, "pc", "", "", "", ""}));
  EXPECT_EQ(t.level(), Level::moderate);
  EXPECT_EQ(t.reversibility(), Reversibility::regenerable);
  EXPECT_EQ(t.regenCost(), RegenCost::redownload);
  EXPECT_EQ(t.notes(), "");
}

TEST(PathCleaner, PathsStayBelowHomeWhateverTheirSpelling) {
  const PathCleaner cleaner = cleanerFor("/h", {"a/b c", "/abs", ""});
  EXPECT_EQ(cleaner.paths(), (std::vector<fs::path>{"/h/a/b c", "/h/abs", "/h"}));
  EXPECT_EQ(cleanerFor("/", {"opt/sdk/bin/cache"}).paths(), std::vector<fs::path>{"/opt/sdk/bin/cache"});
}

TEST(PathCleaner, UnreadablePartGivesThePartialSizeNote) {
  test::TempTree home;
  const auto readable = home.file("cache/readable", 4096);
  home.file("cache/locked/hidden", 4096);
  ::chmod((home / "cache/locked").c_str(), 0);
  test::openPathForEveryone(home.root());
  const PathCleaner cleaner = cleanerFor(home.root(), {"cache"});
  const int rc = test::runUnprivileged([&] {
    const auto targets = cleaner.scan();
    if (targets.size() != 1) return 1;
    if (targets[0].notes() != CleanTarget::partialSizeNote()) return 2;
    return targets[0].sizeBytes() >= test::allocatedSize(readable) ? 0 : 3;
  });
  if (rc == -1) GTEST_SKIP() << "cannot drop privileges";
  EXPECT_EQ(rc, 0);
}

}  // namespace
}  // namespace vorn
