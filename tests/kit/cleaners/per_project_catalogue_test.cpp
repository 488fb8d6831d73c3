// The artefact kinds the catalogue adds to the standard ones: their markers,
// and the folders real tools make.

#include <gtest/gtest.h>

#include <map>

#include "cleaners/per_project_cleaner.hpp"
#include "platform/process.hpp"
#include "support/real_tool.hpp"
#include "support/temp_tree.hpp"

namespace vorn {
namespace {
namespace fs = std::filesystem;
using Clock = std::chrono::system_clock;

std::vector<CleanTarget> scanCatalogue(const fs::path& root) {
  return PerProjectCleaner({root}, PerProjectCleaner::catalogueSpecs(), 0, Clock::now()).scan();
}

std::map<std::string, std::vector<fs::path>> foldersById(const std::vector<CleanTarget>& targets) {
  std::map<std::string, std::vector<fs::path>> result;
  for (const auto& t : targets) result[t.id()] = t.kind().paths();
  return result;
}

// Runs a shell command line; false when it fails.
bool shell(const std::string& line) { return runProcess("/bin/sh", {"-c", line}, StdStreams::discard).exitStatus == 0; }

TEST(PerProjectCatalogue, TheStandardKindsThenTheAddedOnes) {
  struct Row {
    std::string dirName;
    Level level;
    RegenCost regenCost;
    std::vector<std::string> siblings, inside;
  };
  using enum Level;
  using enum RegenCost;
  const std::vector<Row> added{
      {"target", moderate, rebuild, {"Cargo.toml|pom.xml"}, {}},
      {"cmake-build-*", moderate, rebuild, {"CMakeLists.txt"}, {}},
      {".venv", moderate, redownload, {}, {"pyvenv.cfg"}},
      {"venv", moderate, redownload, {}, {"pyvenv.cfg"}},
      {".stack-work", moderate, rebuild, {"stack.yaml"}, {}},
      {"dist-newstyle", moderate, rebuild, {"cabal.project|*.cabal"}, {}},
      {"elm-stuff", safe, rebuild, {"elm.json"}, {}},
      {"zig-out", moderate, rebuild, {"build.zig"}, {}},
      {".cxx", safe, rebuild, {"build.gradle|build.gradle.kts"}, {}},
      {"_site", moderate, rebuild, {"_config.yml"}, {}},
      {".jekyll-cache", safe, rebuild, {"_config.yml"}, {}},
  };
  const auto standard = PerProjectCleaner::standardSpecs();
  const auto all = PerProjectCleaner::catalogueSpecs();
  ASSERT_EQ(all.size(), standard.size() + added.size());
  for (std::size_t i = 0; i < standard.size(); ++i) EXPECT_EQ(all[i].dirName, standard[i].dirName);
  for (std::size_t i = 0; i < added.size(); ++i) {
    const auto& spec = all[standard.size() + i];
    SCOPED_TRACE(added[i].dirName);
    EXPECT_EQ(spec.dirName, added[i].dirName);
    EXPECT_EQ(spec.level, added[i].level);
    EXPECT_EQ(spec.regenCost, added[i].regenCost);
    EXPECT_EQ(spec.reversibility, Reversibility::regenerable);
    EXPECT_EQ(spec.requiresSibling, added[i].siblings);
    EXPECT_EQ(spec.requiresInside, added[i].inside);
  }
}

TEST(PerProjectCatalogue, AnArtefactIsOfferedOnlyWithItsMarker) {
  struct Case {
    std::string folder;                // the artefact folder, below the root
    std::vector<std::string> markers;  // files made beside it; names ending in "/" are made inside it
    std::string id;                    // the target that lists it; empty: never offered
  };
  const std::vector<Case> cases{
      {"rust/target", {"Cargo.toml"}, "per-project-target"},
      {"maven/target", {"pom.xml"}, "per-project-target"},
      {"plain/target", {"README.md"}, ""},
      {"clion/cmake-build-debug", {"CMakeLists.txt"}, "per-project-cmake-build-*"},
      {"clion/cmake-build-release", {"CMakeLists.txt"}, "per-project-cmake-build-*"},
      {"loose/cmake-build-debug", {}, ""},
      {"bare/cmake-build-", {"CMakeLists.txt"}, ""},  // the pattern wants a profile name
      {"py/.venv", {"/pyvenv.cfg"}, "per-project-.venv"},
      {"py2/venv", {"/pyvenv.cfg"}, "per-project-venv"},
      {"py3/venv", {"pyvenv.cfg"}, ""},  // beside it, not inside
      {"py4/.venv", {}, ""},
      {"hs/.stack-work", {"stack.yaml"}, "per-project-.stack-work"},
      {"hs2/dist-newstyle", {"lib.cabal"}, "per-project-dist-newstyle"},
      {"hs3/dist-newstyle", {"cabal.project"}, "per-project-dist-newstyle"},
      {"hs4/dist-newstyle", {}, ""},
      {"elm/elm-stuff", {"elm.json"}, "per-project-elm-stuff"},
      {"zig/zig-out", {"build.zig"}, "per-project-zig-out"},
      {"android/app/.cxx", {"build.gradle.kts"}, "per-project-.cxx"},
      {"android2/.cxx", {"settings.gradle"}, ""},
      {"blog/_site", {"_config.yml"}, "per-project-_site"},
      {"blog/.jekyll-cache", {"_config.yml"}, "per-project-.jekyll-cache"},
      {"notblog/_site", {}, ""},
  };
  test::TempTree ws;
  std::map<std::string, std::vector<fs::path>> expected;
  for (const auto& c : cases) {
    const fs::path folder = ws / c.folder;
    ws.file(fs::path(c.folder) / "payload.bin", 4096);
    for (const auto& m : c.markers) {
      m.starts_with('/') ? ws.file(fs::path(c.folder) / m.substr(1), 10) : ws.file(folder.parent_path() / m, 10);
    }
    if (!c.id.empty()) expected[c.id].push_back(folder);
  }
  for (auto& [id, folders] : expected) std::sort(folders.begin(), folders.end());
  EXPECT_EQ(foldersById(scanCatalogue(ws.root())), expected);
}

TEST(PerProjectCatalogue, CargoBuildMakesATargetFoundAndSizedExactly) {
  VORN_REQUIRE_PROGRAM("cargo");
  test::TempTree ws;
  ASSERT_TRUE(shell("cd '" + ws.root().string() + "' && cargo new --vcs none -q hello && cd hello && " +
                    "unset CARGO_TARGET_DIR; cargo build --offline -q"));
  const auto targets = scanCatalogue(ws.root());
  ASSERT_EQ(targets.size(), 1u);
  EXPECT_EQ(targets[0].id(), "per-project-target");
  EXPECT_EQ(targets[0].kind().paths(), std::vector<fs::path>{ws / "hello/target"});
  EXPECT_EQ(targets[0].sizeBytes(), test::allocatedBytesBelow(ws / "hello/target"));
  EXPECT_GT(targets[0].sizeBytes(), 0);
}

TEST(PerProjectCatalogue, AVirtualEnvironmentIsOneArtefactNothingInsideIsAnother) {
  VORN_REQUIRE_PROGRAM("python3");
  test::TempTree ws;
  // A real environment, and compiled modules inside its site-packages (what
  // an installed package leaves there).
  ASSERT_TRUE(
      shell("cd '" + ws.root().string() + "' && python3 -m venv --without-pip app/.venv && " +
            "site=$(app/.venv/bin/python -c 'import sysconfig; print(sysconfig.get_paths()[\"purelib\"])') && " +
            "mkdir -p \"$site/pkg\" && echo 'x = 1' > \"$site/pkg/__init__.py\" && " +
            "app/.venv/bin/python -m compileall -q \"$site\""));
  ws.file("app/main.py", 10);
  const auto found = foldersById(scanCatalogue(ws.root()));
  EXPECT_EQ(found, (std::map<std::string, std::vector<fs::path>>{{"per-project-.venv", {ws / "app/.venv"}}}));
}

TEST(PerProjectCatalogue, ACMakeConfigureMakesAFoundBuildFolder) {
  VORN_REQUIRE_PROGRAM("cmake");
  test::TempTree ws;
  ws.write("app/CMakeLists.txt", "cmake_minimum_required(VERSION 3.16)\nproject(app NONE)\n");
  ASSERT_TRUE(shell("cmake -S '" + (ws / "app").string() + "' -B '" + (ws / "app/cmake-build-debug").string() + "'"));
  EXPECT_EQ(
      foldersById(scanCatalogue(ws.root())),
      (std::map<std::string, std::vector<fs::path>>{{"per-project-cmake-build-*", {ws / "app/cmake-build-debug"}}}));
}

}  // namespace
}  // namespace vorn
