#include "cleaners/versioned_dir_cleaner.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "support/temp_tree.hpp"

namespace vorn {
namespace {
namespace fs = std::filesystem;

VersionedDirCleaner cleanerFor(const fs::path& parent, std::vector<std::string> prefixes) {
  return VersionedDirCleaner("ndk", "Android NDK", Family::androidGradle, parent, std::move(prefixes),
                             Level::aggressive, Reversibility::regenerable, RegenCost::redownload);
}

std::set<std::string> ids(const std::vector<CleanTarget>& targets) {
  std::set<std::string> result;
  for (const auto& t : targets) result.insert(t.id());
  return result;
}

TEST(VersionedDirCleaner, OneTargetPerSubFolder) {
  test::TempTree parent;
  const auto a = parent.file("25.1.8937393/source.properties", 4096);
  parent.file("26.3.11579264/platforms/x", 8192);
  parent.file("README", 4096);
  auto targets = cleanerFor(parent.root(), {}).scan();
  ASSERT_EQ(targets.size(), 2u);
  std::sort(targets.begin(), targets.end(), [](const auto& x, const auto& y) { return x.id() < y.id(); });
  const auto& t = targets[0];
  EXPECT_EQ(t.id(), "ndk/25.1.8937393");
  EXPECT_EQ(t.name(), "Android NDK: 25.1.8937393");
  EXPECT_EQ(t.family(), Family::androidGradle);
  EXPECT_EQ(t.kind(), CleanKind::path({parent / "25.1.8937393"}));
  EXPECT_EQ(t.sizeBytes(), test::allocatedSize(a));
  EXPECT_EQ(t.level(), Level::aggressive);
  EXPECT_EQ(t.reversibility(), Reversibility::regenerable);
  EXPECT_EQ(t.regenCost(), RegenCost::redownload);
  EXPECT_EQ(t.notes(), "");
  EXPECT_EQ(targets[1].id(), "ndk/26.3.11579264");
  EXPECT_EQ(targets[1].name(), "Android NDK: 26.3.11579264");
}

TEST(VersionedDirCleaner, QualifyingFolders) {
  test::TempTree parent;
  test::TempTree elsewhere;
  for (const char* name : {"AndroidStudio2023.3", "androidstudio2023.3", "IntelliJIdea2024.1", ".AndroidStudioHidden"})
    parent.file(std::string(name) + "/cache", 4096);
  parent.dir("AndroidStudioEmpty");
  elsewhere.file("AndroidStudioTarget/cache", 4096);
  parent.link("AndroidStudioLink", elsewhere / "AndroidStudioTarget");
  parent.file("AndroidStudioFile", 4096);
  EXPECT_EQ(ids(cleanerFor(parent.root(), {"AndroidStudio"}).scan()), std::set<std::string>{"ndk/AndroidStudio2023.3"});
  EXPECT_EQ(ids(cleanerFor(parent.root(), {}).scan()),
            (std::set<std::string>{"ndk/AndroidStudio2023.3", "ndk/androidstudio2023.3", "ndk/IntelliJIdea2024.1"}));
  EXPECT_EQ(ids(cleanerFor(parent.root(), {"Intelli", "android"}).scan()),
            (std::set<std::string>{"ndk/androidstudio2023.3", "ndk/IntelliJIdea2024.1"}));
}

TEST(VersionedDirCleaner, MissingOrNonFolderParentGivesNothing) {
  test::TempTree tree;
  const auto file = tree.file("plain", 4096);
  EXPECT_TRUE(cleanerFor(tree / "missing", {}).scan().empty());
  EXPECT_TRUE(cleanerFor(file, {}).scan().empty());
}

}  // namespace
}  // namespace vorn
