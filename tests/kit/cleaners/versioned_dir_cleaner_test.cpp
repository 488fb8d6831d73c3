#include "cleaners/versioned_dir_cleaner.hpp"

#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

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

// A system-wide /tmp holds other users' folders and fresh work beside the
// scratch folders: there only our own folders, quiet for the keep-recent
// days, are offered. A folder of our own keeps everything it had.
TEST(VersionedDirCleaner, InASharedParentOnlyOwnQuietFoldersQualify) {
  const passwd* other = ::getpwnam("daemon");
  if (::geteuid() != 0 || other == nullptr) GTEST_SKIP() << "needs root and the user daemon to own a fixture";
  const uid_t otherUid = other->pw_uid;
  test::TempTree t;
  const fs::path shared = t.dir("shared");
  const fs::path own = t.dir("own");
  for (const auto& parent : {shared, own}) {
    t.file(parent / "metro-mine/cache.bin", 4096);
    t.file(parent / "metro-theirs/cache.bin", 4096);
    ::lchown((parent / "metro-theirs").c_str(), otherUid, static_cast<gid_t>(-1));
    // An old-looking top folder whose clone inside was just made.
    t.file(parent / "react-native-webview/src/index.js", 4096);
    test::setModifiedSecondsAgo(parent / "react-native-webview", 30 * 86400);
  }
  ::chmod(shared.c_str(), 01777);
  ::chmod(own.c_str(), 0700);
  const auto now = std::chrono::system_clock::now();
  const auto scan = [&](const fs::path& parent, std::int64_t keepDays, std::chrono::system_clock::time_point at) {
    return ids(VersionedDirCleaner("tmpdir-scratch", "Scratch", Family::macosGeneral, parent,
                                   {"metro-", "react-native-"}, Level::safe, Reversibility::regenerable,
                                   RegenCost::rebuild, VersionedDirCleaner::SharedParentRule{keepDays, at})
                   .scan());
  };
  const std::set<std::string> all{"tmpdir-scratch/metro-mine", "tmpdir-scratch/metro-theirs",
                                  "tmpdir-scratch/react-native-webview"};
  struct Case {
    const char* what;
    fs::path parent;
    std::int64_t keepDays;
    std::chrono::system_clock::time_point at;
    std::set<std::string> offered;
  };
  const Case cases[] = {
      {"shared, everything changed just now", shared, 3, now, {}},
      {"shared, nothing kept recent",
       shared,
       0,
       now,
       {"tmpdir-scratch/metro-mine", "tmpdir-scratch/react-native-webview"}},
      {"shared, four days later",
       shared,
       3,
       now + std::chrono::hours(24 * 4),
       {"tmpdir-scratch/metro-mine", "tmpdir-scratch/react-native-webview"}},
      {"our own folder", own, 3, now, all},
  };
  for (const auto& c : cases) EXPECT_EQ(scan(c.parent, c.keepDays, c.at), c.offered) << c.what;
  // Without the rule, a shared folder is listed as it is.
  EXPECT_EQ(ids(cleanerFor(shared, {"metro-", "react-native-"}).scan()).size(), 3u);
}

}  // namespace
}  // namespace vorn
