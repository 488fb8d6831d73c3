#include "engine/safety_guard.hpp"

#include <gtest/gtest.h>

#include "support/temp_tree.hpp"

namespace vorn {
namespace {
namespace fs = std::filesystem;

TEST(SafetyGuard, Rules) {
  test::TempTree t;
  const fs::path home = t.dir("Users/u");
  t.dir("Users/u2");
  t.dir("tmp");
  t.dir("tmpfoo");
  t.dir("outside");
  t.dir("Applications/Foo.app");
  t.dir("Users/u/Documents");
  t.dir("Users/u/Library/Caches");
  t.dir("Users/u/Library/Developer/Xcode/Archives");
  t.dir("Users/u/Library/Developer/Xcode/DerivedData");
  t.dir("Users/u/Projects/Keep");
  t.dir("Users/u/Projects/Other");
  t.link("Users/u/Library/out", t / "outside");
  t.link("Users/u/Library/in", home / "Documents");
  t.link("Users/u/Library/toArchives", home / "Library/Developer/Xcode/Archives");
  t.link("homelink", home);

  const SafetyGuard none(home, {}, {}, {});
  const SafetyGuard clean(home, {home, t / "tmp"}, {home / "Library/Developer/Xcode/Archives"},
                          {home / "Projects/Keep"});
  const SafetyGuard apps(home, {home, t / "Applications"}, {}, {});
  const SafetyGuard nested(home, {t / "Users", home / "Library"}, {}, {});
  const SafetyGuard linkedRoot(home, {t / "homelink"}, {}, {});
  const SafetyGuard everything(home, {"/"}, {}, {});
  const SafetyGuard everythingDot(home, {"/."}, {}, {});
  const SafetyGuard emptyRoot(home, {""}, {}, {});

  struct Case {
    const char* what;
    const SafetyGuard& guard;
    fs::path path;
    bool deletable;
  };
  const Case cases[] = {
      {"no roots refuse everything", none, home / "Documents", false},
      {"an empty root admits nothing", emptyRoot, home / "Documents", false},
      {"an empty path", clean, "", false},
      {"a file directly in home", clean, home / "Documents", true},
      {"home itself", clean, home, false},
      {"home itself inside another root", nested, home, false},
      {"equal to a root", clean, t / "tmp", false},
      {"equal to a root, with a trailing slash", clean, (t / "tmp").string() + "/", false},
      {"inside a root", clean, t / "tmp/x", true},
      {"equal to a root but inside another", nested, home / "Library", true},
      {"the applications folder itself", apps, t / "Applications", false},
      {"a bundle directly in the applications folder", apps, t / "Applications/Foo.app", true},
      {"a sibling sharing the root's name as prefix", clean, t / "Users/u2/x", false},
      {"a folder whose name extends the root's", clean, t / "tmpfoo/x", false},
      {"outside every root", clean, t / "outside/x", false},
      {"dot segments are folded", clean, home / "Projects/Keep/../Other", true},
      {"dot segments leading into an exclusion", clean, home / "Library/Caches/../../Projects/Keep/x", false},
      {"dot segments leading to home", clean, home / "Library/..", false},
      {"dot segments leaving the root", clean, home / "../../outside", false},
      {"a link pointing outside", clean, home / "Library/out", false},
      {"a path through a link pointing outside", clean, home / "Library/out/file", false},
      {"a missing path through a link pointing outside", clean, home / "Library/out/missing/deeper", false},
      {"a missing folder, then .., then a link outside", clean, home / "missing/../Library/out/x", false},
      {"a link pointing inside", clean, home / "Library/in", true},
      {"a link pointing to a protected path", clean, home / "Library/toArchives", false},
      {"a root reached through a link", linkedRoot, home / "Documents", true},
      {"a path written through the linked root", linkedRoot, t / "homelink/Documents", true},
      {"a missing path inside a root", clean, home / "not/yet/there", true},
      {"a protected path", clean, home / "Library/Developer/Xcode/Archives", false},
      {"inside a protected path", clean, home / "Library/Developer/Xcode/Archives/a.xcarchive", false},
      {"containing a protected path", clean, home / "Library/Developer", false},
      {"containing a protected path, two levels up", clean, home / "Library", false},
      {"beside a protected path", clean, home / "Library/Developer/Xcode/DerivedData", true},
      {"an exclusion", clean, home / "Projects/Keep", false},
      {"inside an exclusion", clean, home / "Projects/Keep/x", false},
      {"containing an exclusion", clean, home / "Projects", false},
      {"beside an exclusion", clean, home / "Projects/Other", true},
      {"the file-system root as a root admits nothing", everything, t / "outside", false},
      {"the file-system root as a root, written with a dot", everythingDot, t / "outside", false},
      {"the file-system root as a root: itself", everything, "/", false},
  };
  for (const auto& c : cases) EXPECT_EQ(c.guard.isDeletable(c.path), c.deletable) << c.what << ": " << c.path;
}

TEST(SafetyGuard, AdmittingRootIsTheResolvedFirstRootContainingThePath) {
  test::TempTree t;
  const fs::path home = t.dir("home");
  t.link("homelink", home);
  const SafetyGuard guard(home, {t / "homelink", t / "other"}, {}, {});

  EXPECT_EQ(guard.admittingRoot(home / "a/b"), home);
  EXPECT_EQ(guard.admittingRoot(t / "other/x"), t / "other");
  EXPECT_EQ(guard.admittingRoot(home), std::nullopt);
  EXPECT_EQ(guard.admittingRoot(t / "elsewhere"), std::nullopt);
}

TEST(SafetyGuard, JudgesLinksAsTheyAreAtTheMomentOfTheCall) {
  test::TempTree t;
  const fs::path home = t.dir("home");
  t.dir("home/cache");
  t.dir("outside");
  const SafetyGuard guard(home, {home}, {}, {});
  const fs::path link = t.link("home/moving", home / "cache");

  EXPECT_TRUE(guard.isDeletable(link / "x"));
  fs::remove(link);
  fs::create_directory_symlink(t / "outside", link);
  EXPECT_FALSE(guard.isDeletable(link / "x"));
}

TEST(SafetyGuard, NormalForm) {
  test::TempTree t;
  t.dir("a/b");
  t.link("l", t / "a");
  EXPECT_EQ(SafetyGuard::normalForm(t / "l/b/"), t / "a/b");
  EXPECT_EQ(SafetyGuard::normalForm(t / "l/./missing/../b"), t / "a/b");
  EXPECT_EQ(SafetyGuard::normalForm(t / "l/missing/more"), t / "a/missing/more");
  EXPECT_EQ(SafetyGuard::normalForm(""), std::nullopt);
}

}  // namespace
}  // namespace vorn
