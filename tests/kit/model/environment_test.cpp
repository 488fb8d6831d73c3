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
  };
  for (const auto& [raw, expected] : cases) EXPECT_EQ(Environment::expand(raw, home), expected) << raw;
}

TEST(Environment, ResolvedProjectRootsDropHomeAndUnexpandableEntries) {
  Environment env;
  env.home = "/home/u";
  env.projectRoots = {"~", "~/", "~/workspace", "/Volumes/Work", "~alice", "~/a", "~/a", "/home/u/."};
  EXPECT_EQ(env.resolvedProjectRoots(),
            (std::vector<fs::path>{"/home/u/workspace", "/Volumes/Work", "/home/u/a", "/home/u/a"}));
}

TEST(Environment, ResolvedExclusionsKeepHome) {
  Environment env;
  env.home = "/home/u";
  env.extraExclusions = {"~", "", "~x"};
  EXPECT_EQ(env.resolvedExtraExclusions(), std::vector<fs::path>{"/home/u"});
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
