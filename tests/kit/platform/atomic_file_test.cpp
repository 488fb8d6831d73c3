/*
 * Checks writeFileAtomically by what is left in the folder: the content and permissions of the
 * file, and whether temporaries remain beside it.
 */
#include "platform/atomic_file.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <vector>

#include "support/temp_tree.hpp"

namespace vorn {
namespace {
namespace fs = std::filesystem;

mode_t modeOf(const fs::path& path) {
  struct stat st {};
  // lstat looks at a link itself, which lets a test tell a link from the file that replaced it. A
  // path that cannot be read gives 0.
  return ::lstat(path.c_str(), &st) == 0 ? st.st_mode : 0;
}

TEST(WriteFileAtomically, CreatesAndReplacesKeepingThePermissions) {
  test::TempTree tree;
  const fs::path file = tree / "data.json";
  ASSERT_FALSE(writeFileAtomically(file, "first"));
  EXPECT_EQ(test::readFile(file), "first");
  EXPECT_EQ(modeOf(file) & 07777, 0644U);

  ::chmod(file.c_str(), 0600);
  // The length is passed because a string made from the literal alone would end at the zero byte,
  // after "se".
  ASSERT_FALSE(writeFileAtomically(file, std::string("se\0cond", 7)));
  EXPECT_EQ(test::readFile(file), std::string("se\0cond", 7));
  EXPECT_EQ(modeOf(file) & 07777, 0600U);
  // Listing the whole folder shows that no temporary outlives a successful write.
  const std::vector<fs::path> entries(fs::directory_iterator(tree.root()), fs::directory_iterator());
  EXPECT_EQ(entries, std::vector<fs::path>{file});
}

TEST(WriteFileAtomically, ALinkIsReplacedNotFollowed) {
  test::TempTree tree;
  const fs::path target = tree.write("target", "kept");
  const fs::path link = tree.link("link", target);
  ASSERT_FALSE(writeFileAtomically(link, "new"));
  EXPECT_TRUE(S_ISREG(modeOf(link)));
  EXPECT_EQ(test::readFile(link), "new");
  EXPECT_EQ(test::readFile(target), "kept");
}

TEST(WriteFileAtomically, AMissingFolderIsReportedAndNothingIsLeft) {
  test::TempTree tree;
  EXPECT_EQ(writeFileAtomically(tree / "missing/data.json", "x"), std::errc::no_such_file_or_directory);
  EXPECT_TRUE(fs::is_empty(tree.root()));
  tree.dir("folder");
  EXPECT_TRUE(writeFileAtomically(tree / "folder", "x"));  // a folder cannot be replaced by a file
  EXPECT_TRUE(fs::is_directory(tree / "folder"));
  EXPECT_EQ(std::vector<fs::path>(fs::directory_iterator(tree.root()), fs::directory_iterator()),
            std::vector<fs::path>{tree / "folder"});
}

TEST(WriteFileAtomically, TemporariesOfKilledWritesGoOnceTheyAreAMinuteOld) {
  test::TempTree tree;
  const fs::path abandoned = tree.write(".data.json.123456", "half");
  const fs::path recent = tree.write(".data.json.654321", "another writer's, still running");
  const fs::path unrelated = tree.write(".other.json.123456", "not ours");
  const fs::path folder = tree.dir(".data.json.folder");
  // recent is left out and so keeps its new time. The folder has a matching name and is old enough
  // at 120 seconds, yet must stay because it is no file; the unrelated one must stay because its
  // name belongs to another target.
  for (const auto& p : {abandoned, unrelated, folder}) test::setModifiedSecondsAgo(p, 120);
  ASSERT_FALSE(writeFileAtomically(tree / "data.json", "new"));
  EXPECT_FALSE(fs::exists(abandoned));
  EXPECT_TRUE(fs::exists(recent));
  EXPECT_TRUE(fs::exists(unrelated));
  EXPECT_TRUE(fs::is_directory(folder));
  EXPECT_EQ(test::readFile(tree / "data.json"), "new");
}

}  // namespace
}  // namespace vorn
