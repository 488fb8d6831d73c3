#include "cleaners/other_caches_cleaner.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "engine/plan_selection.hpp"
#include "engine/scanner.hpp"
#include "registry/cleaner_registry.hpp"
#include "support/sleeping_copy.hpp"
#include "support/temp_tree.hpp"
#include "util/l10n.hpp"

namespace vorn {
namespace {
namespace fs = std::filesystem;
constexpr std::size_t kMiB = 1024 * 1024;
constexpr std::int64_t kMonth = 30 * 86400;

// Makes folder and everything in it look untouched for a month.
void age(const fs::path& folder) {
  for (const auto& e : fs::recursive_directory_iterator(folder)) test::setModifiedSecondsAgo(e.path(), kMonth);
  test::setModifiedSecondsAgo(folder, kMonth);
}

// A Linux home whose cache folder holds catalogue folders and unknown ones,
// scanned with the whole Linux table as a run would.
TEST(OtherCachesCleaner, OffersExactlyTheUnknownOldLargeUnusedFolders) {
  test::TempTree tree;
  const auto home = tree.dir("home");
  const auto cache = home / ".cache";
  for (const auto& [rel, size] : std::vector<std::pair<std::string, std::size_t>>{
           {"pip/http/a", 2 * kMiB},                             // the catalogue's
           {"JetBrains/IntelliJIdea2024.1/caches/x", 2 * kMiB},  // the catalogue's, versioned
           {"node/corepack/v1/pnpm.tgz", 2 * kMiB},              // holds a catalogue folder
           {"node/other/blob", 2 * kMiB},
           {"toolx/blob", 3 * kMiB},  // unknown, old, large: offered
           {"tooly/a/b", 3 * kMiB / 2},
           {"small/x", 100 * 1024},  // below the threshold
           {"fresh/x", 2 * kMiB},
           {"fresh-deep/a/b/c", 2 * kMiB},      // changed deep inside
           {"held/sub/x", 2 * kMiB},            // a running program works in it
           {"evolution/mail/inbox", 2 * kMiB},  // denied
           {"mine/data", 2 * kMiB},             // excluded by the user
       }) {
    tree.file(cache / rel, size);
  }
  tree.file(cache / "bigfile", 2 * kMiB);
  tree.link(cache / "link", cache / "toolx");
  for (const auto& e : fs::directory_iterator(cache)) {
    if (e.is_directory() && !e.is_symlink() && e.path().filename() != "fresh") age(e.path());
  }
  test::setModifiedSecondsAgo(cache / "fresh-deep/a/b/c", 60);
  const test::SleepingCopy worker(tree / "bin/worker", cache / "held/sub");
  ASSERT_TRUE(worker.started());

  Environment env;
  env.home = home;
  // The temporary folder holds the home folder here: a row's parent that
  // holds the cache folder claims none of its sub-folders.
  env.tmpDir = tree.root();
  env.projectRoots.clear();
  env.keepRecentDays = 7;
  env.extraExclusions = {"~/.cache/mine"};
  const auto targets = Scanner(CleanerRegistry::makeCleaners(env, RegistryPlatform::linux, XdgDirs{})).scan();

  std::map<std::string, std::vector<fs::path>> found;
  for (const auto& t : targets) {
    if (!t.kind().isCommand()) found[t.id()] = t.kind().paths();
  }
  const std::map<std::string, std::vector<fs::path>> expected{
      {"corepack-cache", {cache / "node/corepack"}},
      {"jetbrains-caches/IntelliJIdea2024.1", {cache / "JetBrains/IntelliJIdea2024.1"}},
      {"other-caches/toolx", {cache / "toolx"}},
      {"other-caches/tooly", {cache / "tooly"}},
      {"pip-cache", {cache / "pip"}},
  };
  EXPECT_EQ(found, expected);
  for (const auto& t : targets) {
    if (t.family() != Family::otherCaches) continue;
    SCOPED_TRACE(t.id());
    EXPECT_EQ(t.name(), t.kind().paths()[0].filename().string());
    EXPECT_EQ(t.level(), Level::aggressive);
    EXPECT_EQ(t.reversibility(), Reversibility::regenerable);
    EXPECT_EQ(t.notes(), L10n::t("cleaner.note.otherCache"));
    EXPECT_NE(t.notes(), "cleaner.note.otherCache");
    EXPECT_FALSE(PlanSelection::isPreselected(t));
    // What vorn show says about why it was offered.
    EXPECT_EQ(t.origin().rule, TargetOrigin::Rule::otherCache);
    EXPECT_EQ(t.origin().description(), L10n::t("target.origin.otherCache", t.kind().paths()[0].filename().string()));
    EXPECT_GE(t.sizeBytes(), OtherCachesCleaner::minimumBytes);
  }
}

// A project is never an unknown cache: not one that a cache folder holds, and
// none when the cache folder is pointed at the projects folder, whose
// artefacts the per-project row then shows.
TEST(OtherCachesCleaner, NeverOffersAProjectNorAnythingOfAProjectRoot) {
  test::TempTree tree;
  const auto home = tree.dir("home");
  const auto cache = home / ".cache";
  const auto work = home / "work";
  for (const auto& rel : {"clone/.git/objects/pack/p", "wrapped/site/package.json", "cmake/CMakeLists.txt",
                          "unknown/blob", "holds-root/projects/app/blob"}) {
    tree.file(cache / rel, 2 * kMiB);
  }
  for (const auto& rel : {"app/Cargo.toml", "app/src/main.rs", "app/target/debug/app", "scratch/blob"}) {
    tree.file(work / rel, 2 * kMiB);
  }
  for (const auto& folder : {cache, work}) {
    for (const auto& e : fs::directory_iterator(folder)) age(e.path());
  }
  const auto scan = [&](std::vector<std::string> roots, XdgDirs xdg) {
    Environment env;
    env.home = home;
    env.tmpDir = tree / "tmp";
    env.projectRoots = std::move(roots);
    env.keepRecentDays = 7;
    std::map<std::string, std::vector<fs::path>> found;
    for (const auto& t : Scanner(CleanerRegistry::makeCleaners(env, RegistryPlatform::linux, xdg)).scan()) {
      if (t.family() == Family::otherCaches || t.family() == Family::perProject) found[t.id()] = t.kind().paths();
    }
    return found;
  };
  EXPECT_EQ(scan({"~/.cache/holds-root/projects"}, XdgDirs{}),
            (std::map<std::string, std::vector<fs::path>>{{"other-caches/unknown", {cache / "unknown"}}}));
  XdgDirs atProjects;
  atProjects.cacheHome = work.string();
  EXPECT_EQ(scan({"~/work"}, atProjects),
            (std::map<std::string, std::vector<fs::path>>{{"per-project-target", {work / "app/target"}}}));
}

TEST(OtherCachesCleaner, KeepRecentDaysZeroOffersWhatChangedTodayAndNothingWithoutACacheFolder) {
  test::TempTree tree;
  tree.file("cache/tool/blob", 2 * kMiB);
  const auto none = [] { return std::vector<fs::path>{}; };
  const auto now = std::chrono::system_clock::now() + std::chrono::seconds(5);
  EXPECT_EQ(OtherCachesCleaner(tree / "cache", {}, {}, 0, now, none).scan().size(), 1u);
  EXPECT_TRUE(OtherCachesCleaner(tree / "cache", {}, {}, 1, now, none).scan().empty());
  EXPECT_TRUE(OtherCachesCleaner(tree / "missing", {}, {}, 0, now, none).scan().empty());
}

}  // namespace
}  // namespace vorn
