#include "model/environment.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>

#include "model/config.hpp"
#include "support/scoped_env.hpp"
#include "support/temp_tree.hpp"

namespace vorn {
namespace {
namespace fs = std::filesystem;

using test::ScopedEnv;

TEST(Environment, Expand) {
  const fs::path home = "/home/u";
  const std::vector<std::pair<std::string, std::optional<fs::path>>> cases{
      {"  ~/Code \n", "/home/u/Code"},
      {"~", "/home/u"},
      {"~/", "/home/u"},
      {"~bob/x", std::nullopt},
      {"", std::nullopt},
      {"   ", std::nullopt},
      {"/tmp/x", "/tmp/x"},
      {"Projects", "/home/u/Projects"},
      {"~/a/../b", "/home/u/a/../b"},
      {"$HOME/x", "/home/u/$HOME/x"},
      // Expansion never leaves home, however many slashes follow the tilde.
      {"~//x", "/home/u/x"},
      {"~//", "/home/u"},
      {"~///work//keep", "/home/u/work//keep"},
      {"//x", "//x"},
  };
  for (const auto& [raw, expected] : cases) EXPECT_EQ(Environment::expand(raw, home), expected) << raw;
}

TEST(Environment, ResolvedProjectRootsDropHomeAndUnexpandableEntries) {
  Environment env;
  env.home = "/home/u";
  env.projectRoots = {"~",   "~/", "~/workspace", "/Volumes/Work", "~alice", "~/a", "~/a", "/home/u/.",
                      "~//", "/",  "/.",          "~//work"};
  EXPECT_EQ(env.resolvedProjectRoots(),
            (std::vector<fs::path>{"/home/u/workspace", "/Volumes/Work", "/home/u/a", "/home/u/a", "/home/u/work"}));
}

TEST(Environment, ResolvedExclusionsKeepHomeAndStayInIt) {
  Environment env;
  env.home = "/home/u";
  env.extraExclusions = {"~", "", "~x", "~//work/keep"};
  EXPECT_EQ(env.resolvedExtraExclusions(), (std::vector<fs::path>{"/home/u", "/home/u/work/keep"}));
}

// Folders reached through links (/home linked to /var/home, ~/workspace to
// another disk) are taken in their resolved forms, so every path built from
// them is free of links.
TEST(Environment, ResolvedTakesFoldersThroughLinks) {
  test::TempTree t;
  const fs::path realHome = t.dir("var/home/u");
  const fs::path disk = t.dir("disk/work");
  t.dir("private/tmp");
  t.link("home", t / "var/home");
  t.link("var/home/u/workspace", disk);
  t.link("tmp", t / "private/tmp");

  Environment env;
  env.home = t / "home/u";
  env.tmpDir = t / "tmp/";
  env.flutterBinCache = t / "home/u/sdk/../flutter/bin/cache";
  env.projectRoots = {"~/workspace", "~/missing/x", (t / "home/u").string()};
  env.extraExclusions = {"~/workspace/keep"};
  const Environment resolved = env.resolved();
  EXPECT_EQ(resolved.home, realHome);
  EXPECT_EQ(resolved.tmpDir, t / "private/tmp");
  EXPECT_EQ(resolved.flutterBinCache, realHome / "flutter/bin/cache");
  EXPECT_EQ(resolved.projectRoots, env.projectRoots);  // still as written
  const std::vector<fs::path> roots{disk, realHome / "missing/x"};
  EXPECT_EQ(env.resolvedProjectRoots(), roots);
  EXPECT_EQ(resolved.resolvedProjectRoots(), roots);
  EXPECT_EQ(resolved.resolvedExtraExclusions(), std::vector<fs::path>{disk / "keep"});

  // A relative folder names nothing of its own and stays as written.
  Environment relative;
  relative.home = "home/u";
  EXPECT_EQ(relative.resolved().home, fs::path("home/u"));
}

TEST(Environment, AHomeOfTheRootOrARelativeOneCannotBearACleanRun) {
  test::TempTree t;
  t.link("rootlink", "/");
  const std::vector<std::pair<fs::path, bool>> cases{
      {"/", false}, {"//", false}, {t / "rootlink", false}, {"home/u", false}, {"", false}, {t.root(), true},
  };
  for (const auto& [home, usable] : cases) EXPECT_EQ(Environment::isUsableHome(home), usable) << home;
}

TEST(Environment, LiveReadsHomeTmpAndTheConfiguration) {
  test::TempTree home;
  const ScopedEnv h("HOME", home.root().string());
  const ScopedEnv t("TMPDIR", (home / "tmp").string());
  const ScopedEnv p("PATH", (home / "nobin").string());
  Config({"~/src"}, {"~/keep"}, "safe", 11, std::vector<std::string>{"docker", "not-a-family"})
      .save(home.root())
      .clear();
  const Environment env = Environment::live();
  EXPECT_EQ(env.home, home.root());
  EXPECT_EQ(env.tmpDir, home / "tmp");
  EXPECT_EQ(env.projectRoots, std::vector<std::string>{"~/src"});
  EXPECT_EQ(env.extraExclusions, std::vector<std::string>{"~/keep"});
  EXPECT_EQ(env.keepRecentDays, 11);
  EXPECT_EQ(env.enabledFamilies, std::set<Family>{Family::docker});
  EXPECT_FALSE(env.flutterBinCache.has_value());
}

TEST(Environment, LiveWithoutConfigurationEnablesEveryFamily) {
  test::TempTree home;
  const ScopedEnv h("HOME", home.root().string());
  EXPECT_FALSE(Environment::live().enabledFamilies.has_value());
}

TEST(Environment, LiveResolvesAHomeAndTemporaryFolderReachedThroughLinks) {
  test::TempTree t;
  t.dir("var/home/u");
  t.dir("private/tmp");
  t.link("home", t / "var/home");
  t.link("tmp", t / "private/tmp");
  const ScopedEnv h("HOME", (t / "home/u").string());
  const ScopedEnv tmp("TMPDIR", (t / "tmp").string());
  const ScopedEnv p("PATH", (t / "nobin").string());
  const Environment env = Environment::live();
  EXPECT_EQ(env.home, t / "var/home/u");
  EXPECT_EQ(env.tmpDir, t / "private/tmp");
}

TEST(Environment, FlutterCacheIsFoundThroughPathAndLinks) {
  test::TempTree tree;
  const auto tool = tree.write("sdk/flutter/bin/flutter", "#!/bin/sh\n");
  ::chmod(tool.c_str(), 0755);
  tree.dir("sdk/flutter/packages/flutter_tools");
  tree.link("bin/flutter", tool);
  {
    const ScopedEnv p("PATH", (tree / "empty").string() + ":" + (tree / "bin").string());
    EXPECT_EQ(Environment::resolveFlutterCache(), tree / "sdk/flutter/bin/cache");
  }
  fs::remove_all(tree / "sdk/flutter/packages");
  {
    const ScopedEnv p("PATH", (tree / "bin").string());
    EXPECT_EQ(Environment::resolveFlutterCache(), std::nullopt);
  }
  {
    const ScopedEnv p("PATH", (tree / "empty").string());
    EXPECT_EQ(Environment::resolveFlutterCache(), std::nullopt);
  }
}

TEST(Standardized, FoldsDotsAndTrailingSlashes) {
  EXPECT_EQ(standardized("/x/./y/../y/"), fs::path("/x/y"));
  EXPECT_EQ(standardized("/"), fs::path("/"));
  EXPECT_EQ(standardized("/a//b"), fs::path("/a/b"));
}

}  // namespace
}  // namespace vorn
