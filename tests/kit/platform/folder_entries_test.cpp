#include "platform/folder_entries.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <set>
#include <string>

#include "support/temp_tree.hpp"

namespace vorn {
namespace {

using test::TempTree;

int openFolder(const std::filesystem::path& path) { return ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); }

TEST(FolderEntries, HandsOverEveryEntryButDotsWithItsTypeAndLeavesTheDescriptorUsable) {
  TempTree tree;
  tree.file("top/a.txt", 3);
  tree.dir("top/sub");
  tree.link("top/link", "a.txt");
  // Names enough to need several reads of the listing.
  for (int i = 0; i < 600; ++i) tree.file("top/many/" + std::string(200, 'n') + std::to_string(i));

  const int fd = openFolder(tree / "top");
  ASSERT_GE(fd, 0);
  std::map<std::string, unsigned char> seen;
  EXPECT_TRUE(forEachEntry(fd, [&](const char* name, unsigned char type) { seen[name] = type; }));
  const auto typeOr = [](unsigned char type, unsigned char expected) { return type == DT_UNKNOWN ? expected : type; };
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_EQ(typeOr(seen.at("a.txt"), DT_REG), DT_REG);
  EXPECT_EQ(typeOr(seen.at("sub"), DT_DIR), DT_DIR);
  EXPECT_EQ(typeOr(seen.at("link"), DT_LNK), DT_LNK);
  EXPECT_EQ(typeOr(seen.at("many"), DT_DIR), DT_DIR);
  const int child = ::openat(fd, "many", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ::close(fd);
  ASSERT_GE(child, 0);

  std::size_t many = 0;
  EXPECT_TRUE(forEachEntry(child, [&](const char*, unsigned char) { ++many; }));
  EXPECT_EQ(many, 600u);
  ::close(child);
}

TEST(FolderEntries, AFileIsNoListing) {
  TempTree tree;
  const int fd = ::open(tree.file("plain", 10).c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  std::size_t handed = 0;
  EXPECT_FALSE(forEachEntry(fd, [&](const char*, unsigned char) { ++handed; }));
  EXPECT_EQ(handed, 0u);
  ::close(fd);
}

// A folder named by its path is listed through a descriptor of its own, which
// each may read relative to; an each that returns false ends the listing.
TEST(FolderEntries, AFolderByPathIsListedThroughItsOwnDescriptorAndEndsWhenEachHasSeenEnough) {
  TempTree tree;
  for (int i = 0; i < 50; ++i) tree.file("top/f" + std::to_string(i), 1);
  tree.link("reached", "top");

  std::set<std::string> readable;
  EXPECT_TRUE(forEachEntryOf(tree / "reached", [&](int dirFd, const char* name, unsigned char) {
    struct stat st {};
    if (::fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) == 0) readable.insert(name);
  }));
  EXPECT_EQ(readable.size(), 50u);

  std::size_t handed = 0;
  EXPECT_TRUE(forEachEntryOf(tree / "top", [&](int, const char*, unsigned char) { return ++handed < 3; }));
  EXPECT_EQ(handed, 3u);

  EXPECT_FALSE(forEachEntryOf(tree / "missing", [&](int, const char*, unsigned char) { ++handed; }));
  EXPECT_FALSE(forEachEntryOf(tree / "top/f1", [&](int, const char*, unsigned char) { ++handed; }));
  EXPECT_EQ(handed, 3u);
}

}  // namespace
}  // namespace vorn
