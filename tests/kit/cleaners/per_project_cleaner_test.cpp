/*
 * Checks how a scan walks project roots, picks out tool-made folders by name and marker, and
 * groups them into one target per name. Most tests build a small tree in a temporary folder, scan
 * it through cleanerFor with the standard specs and compare the folders listed under each target
 * id. The rest of the rules are taken one by one: release archives, files tracked by git, virtual
 * environments, exclusions, age and overlapping roots. The last tests cover repeatable results
 * with several threads, a low descriptor limit and folders that cannot be read. Trees must be
 * complete before a folder's date is set, because adding an entry changes that date.
 */
#include "cleaners/per_project_cleaner.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <map>
#include <tuple>

#include "engine/plan_selection.hpp"
#include "platform/directory_sizer.hpp"
#include "support/real_tool.hpp"
#include "support/scoped_env.hpp"
#include "support/temp_tree.hpp"
#include "util/l10n.hpp"

namespace vorn {
namespace {
namespace fs = std::filesystem;
using Clock = std::chrono::system_clock;
using Spec = PerProjectCleaner::ArtifactSpec;

// The default period of 0 days makes folders created by the test old enough to offer. The default
// time is taken anew at each call, so it is not earlier than the files written before it.
PerProjectCleaner cleanerFor(std::vector<fs::path> roots, std::int64_t keepRecentDays = 0,
                             Clock::time_point now = Clock::now()) {
  return PerProjectCleaner(std::move(roots), PerProjectCleaner::standardSpecs(), keepRecentDays, now);
}

// The folders of each target, by target id.
std::map<std::string, std::vector<fs::path>> foldersById(const std::vector<CleanTarget>& targets) {
  // Tests that index the result with [] rely on a missing id giving an empty list, which then
  // reads as nothing offered under that name.
  std::map<std::string, std::vector<fs::path>> result;
  for (const auto& t : targets) result[t.id()] = t.kind().paths();
  return result;
}

// Sets the access and modification times of path itself, not of what a link leads to. The
// assertion returns from this helper alone, so after a failure the calling test still runs on with
// the old date.
void setModified(const fs::path& path, Clock::time_point when) {
  // The time is split into whole seconds and the remaining nanoseconds: 1'500'000'000 becomes 1
  // second and 500'000'000 nanoseconds. A time before 1970 could leave a negative remainder, which
  // utimensat does not accept.
  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(when.time_since_epoch()).count();
  const timespec t{static_cast<time_t>(ns / 1'000'000'000), static_cast<long>(ns % 1'000'000'000)};
  const timespec times[2] = {t, t};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
}

// Pins the whole standard table, its order included. Level and cost are compared as their raw
// strings, so a change to those texts fails here as well as a change to the table.
TEST(PerProjectCleaner, StandardSpecs) {
  struct Row {
    std::string dirName, level, regenCost;
    // All entries must be met, and within one entry any alternative between "|" will do. Library
    // thus needs both Assets and ProjectSettings, while bin needs a single project file of one of
    // four kinds.
    std::vector<std::string> markers;
  };
  const std::vector<Row> expected{
      {"node_modules", "moderate", "redownload", {}},
      {"build", "moderate", "rebuild", {}},
      {".dart_tool", "safe", "reindex", {}},
      {"Pods", "safe", "redownload", {}},
      {".gradle", "safe", "rebuild", {}},
      {".next", "safe", "rebuild", {}},
      {".build", "safe", "rebuild", {}},
      {".expo", "safe", "rebuild", {}},
      {".nuxt", "safe", "rebuild", {}},
      {".svelte-kit", "safe", "rebuild", {}},
      {".astro", "safe", "rebuild", {}},
      {".parcel-cache", "safe", "rebuild", {}},
      {".turbo", "safe", "rebuild", {}},
      {".angular", "safe", "rebuild", {}},
      {".nx", "safe", "rebuild", {}},
      {".output", "moderate", "rebuild", {"nuxt.config.js|nuxt.config.ts|nuxt.config.mjs"}},
      {".cache", "moderate", "rebuild", {"gatsby-config.js|gatsby-config.ts|gatsby-config.mjs|gatsby-config.cjs"}},
      {"bin", "safe", "rebuild", {"*.csproj|*.fsproj|*.vbproj|*.sln"}},
      {"obj", "safe", "rebuild", {"*.csproj|*.fsproj|*.vbproj|*.sln"}},
      {".scala-build", "safe", "rebuild", {}},
      {".bloop", "moderate", "rebuild", {}},
      {".metals", "moderate", "reindex", {}},
      {"__pycache__", "safe", "rebuild", {}},
      {".pytest_cache", "safe", "rebuild", {}},
      {".mypy_cache", "safe", "rebuild", {}},
      {".ruff_cache", "safe", "rebuild", {}},
      {".tox", "moderate", "redownload", {}},
      {"_build", "safe", "rebuild", {"mix.exs|rebar.config"}},
      {".zig-cache", "safe", "rebuild", {}},
      {"zig-cache", "safe", "rebuild", {}},
      {".terraform", "safe", "redownload", {}},
      {"Library", "aggressive", "rebuild", {"Assets", "ProjectSettings"}},
      {"Temp", "safe", "rebuild", {"Assets", "ProjectSettings"}},
      {"DerivedDataCache", "safe", "rebuild", {"*.uproject"}},
      {"Intermediate", "safe", "rebuild", {"*.uproject"}},
  };
  const auto specs = PerProjectCleaner::standardSpecs();
  // Stops before the loop, which would read expected out of range if the table had grown.
  ASSERT_EQ(specs.size(), expected.size());
  for (std::size_t i = 0; i < specs.size(); ++i) {
    EXPECT_EQ(specs[i].dirName, expected[i].dirName) << i;
    EXPECT_EQ(rawValue(specs[i].level), expected[i].level) << specs[i].dirName;
    EXPECT_EQ(rawValue(specs[i].regenCost), expected[i].regenCost) << specs[i].dirName;
    EXPECT_EQ(specs[i].reversibility, Reversibility::regenerable) << specs[i].dirName;
    EXPECT_EQ(specs[i].requiresSibling, expected[i].markers) << specs[i].dirName;
  }
}

TEST(PerProjectCleaner, FixedIdentity) {
  const auto cleaner = cleanerFor({});
  // Target ids are built from this id, a hyphen and the folder name, as in
  // per-project-node_modules, so changing it changes every id the other tests look up.
  EXPECT_EQ(cleaner.id(), "per-project");
  EXPECT_EQ(cleaner.name(), "Artefactos por proyecto");
  EXPECT_EQ(cleaner.family(), Family::perProject);
}

// Two projects with a node_modules each give one target with two paths, not two targets. Its
// level, cost and reversibility are those of the spec for that name.
TEST(PerProjectCleaner, OneTargetPerNameAcrossProjects) {
  test::TempTree ws;
  const auto a = ws.file("a/node_modules/left-pad/index.js", 4096);
  const auto b = ws.file("b/node_modules/react/index.js", 8192);
  const auto targets = cleanerFor({ws.root()}).scan();
  ASSERT_EQ(targets.size(), 1u);
  const auto& t = targets[0];
  EXPECT_EQ(t.id(), "per-project-node_modules");
  EXPECT_EQ(t.name(), L10n::t("cleaner.perProject.target", std::string("node_modules"), 2));
  // Rules out that both sides of the comparison above are merely the message key.
  EXPECT_NE(t.name(), "cleaner.perProject.target");
  EXPECT_EQ(t.family(), Family::perProject);
  EXPECT_EQ(t.kind(), CleanKind::path({ws / "a/node_modules", ws / "b/node_modules"}));
  // The size is the space allocated on disk for the files and for the folders below node_modules.
  // The two node_modules folders themselves are not part of the sum.
  EXPECT_EQ(t.sizeBytes(), test::allocatedSize(a) + test::allocatedSize(b) +
                               test::allocatedSize(ws / "a/node_modules/left-pad") +
                               test::allocatedSize(ws / "b/node_modules/react"));
  EXPECT_EQ(t.level(), Level::moderate);
  EXPECT_EQ(t.reversibility(), Reversibility::regenerable);
  EXPECT_EQ(t.regenCost(), RegenCost::redownload);
  EXPECT_EQ(t.notes(), "");
}

TEST(PerProjectCleaner, EachFolderIsExplainedByItsProjectSizeAndMarker) {
  test::TempTree ws;
  ws.file("a/node_modules/left-pad/index.js", 4096);
  ws.file("b/sub/node_modules/react/index.js", 8192);
  ws.file("node_modules/top/index.js", 4096);
  ws.file("cs/bin/app.dll", 4096);
  ws.file("cs/App.csproj");
  ws.file("cs/Other.sln");
  const auto targets = cleanerFor({ws.root()}).scan();
  std::map<std::string, CleanTarget> byId;
  for (const auto& t : targets) byId.emplace(t.id(), t);
  // The lookups with at() below would throw if either target were missing.
  ASSERT_TRUE(byId.contains("per-project-node_modules") && byId.contains("per-project-bin"));

  const CleanTarget& nm = byId.at("per-project-node_modules");
  // The third member holds whether the size is above zero, stored as 1 or 0. Exact sizes depend on
  // the file system and are compared separately in the loop.
  std::vector<std::tuple<std::string, std::string, std::int64_t>> seen;
  std::int64_t sum = 0;
  for (const auto& p : nm.pathSizes()) {
    // The root is the scanned folder for every path, however deep the project lies. The project
    // name is that of the folder directly holding the artefact: sub for b/sub/node_modules, and
    // the root's own name for a node_modules directly in the root.
    EXPECT_EQ(p.projectRoot, ws.root());
    // Each folder is measured again on its own, so a size credited to the wrong path is noticed
    // even when the total is right.
    EXPECT_EQ(p.sizeBytes, DirectorySizer::measure(p.path).bytes) << p.path;
    seen.emplace_back(p.shownPath().string(), p.projectName, p.sizeBytes > 0);
    sum += p.sizeBytes;
  }
  EXPECT_EQ(sum, nm.sizeBytes());
  const std::string rootName = ws.root().filename().string();
  EXPECT_EQ(seen, (std::vector<std::tuple<std::string, std::string, std::int64_t>>{
                      {"a/node_modules", "a", 1}, {"b/sub/node_modules", "sub", 1}, {"node_modules", rootName, 1}}));
  EXPECT_EQ(nm.origin(), (TargetOrigin{TargetOrigin::Rule::artefact, "per-project", "node_modules", "", "", ""}));
  // The marker that made bin an artefact: the first entry of the pattern seen.
  EXPECT_EQ(byId.at("per-project-bin").origin().marker, "App.csproj");
  EXPECT_NE(byId.at("per-project-bin").origin().description().find("App.csproj"), std::string::npos);
}

// A folder whose name is in the table ends the walk there, whether it is accepted or not.
// Otherwise packages nested in node_modules would be listed again below a folder that is already
// offered whole.
TEST(PerProjectCleaner, MatchedFoldersAreNeverEntered) {
  test::TempTree ws;
  ws.file("app/node_modules/pkg/node_modules/dep/index.js", 4096);
  ws.file("app/node_modules/pkg/build/out.o", 4096);
  ws.file("node_modules/pkg/node_modules/x/index.js", 4096);
  ws.file("lib/bin/node_modules/y/index.js", 4096);  // bin is rejected (no project file) and still not entered
  const auto found = foldersById(cleanerFor({ws.root()}).scan());
  EXPECT_EQ(found, (std::map<std::string, std::vector<fs::path>>{
                       {"per-project-node_modules", {ws / "app/node_modules", ws / "node_modules"}}}));
  // A root that is itself named like an artefact is walked, not reported.
  EXPECT_EQ(foldersById(cleanerFor({ws / "node_modules"}).scan()),
            (std::map<std::string, std::vector<fs::path>>{
                {"per-project-node_modules", {ws / "node_modules/pkg/node_modules"}}}));
}

// The first link leads to a whole project elsewhere and the second is itself named like an
// artefact. Following either would offer a folder outside the scanned root.
TEST(PerProjectCleaner, HiddenFoldersAreEnteredLinksAreNot) {
  test::TempTree ws;
  test::TempTree elsewhere;
  ws.file(".hidden/proj/__pycache__/m.pyc", 4096);
  elsewhere.file("proj/node_modules/x", 4096);
  ws.link("linked", elsewhere.root());
  ws.link("proj2/node_modules", elsewhere / "proj/node_modules");
  EXPECT_EQ(
      foldersById(cleanerFor({ws.root()}).scan()),
      (std::map<std::string, std::vector<fs::path>>{{"per-project-__pycache__", {ws / ".hidden/proj/__pycache__"}}}));
}

// The table shows that a pattern must match the whole name (mix.exs.bak fails), that case counts
// (App.CSPROJ fails) and that every required entry must be there (Assets alone fails).
TEST(PerProjectCleaner, MarkerPatterns) {
  struct Case {
    std::string artefact;
    std::vector<std::string> siblings;
    bool reported;
  };
  // A sibling ending in "/" is made as a folder, any other as a file. Temp is accepted with
  // ProjectSettings as a plain file, so the marker's name decides and not its type.
  const std::vector<Case> cases{
      {"bin", {"App.csproj"}, true},
      {"bin", {"Lib.fsproj"}, true},
      {"bin", {"All.sln", "README.md"}, true},
      {"bin", {"README.md"}, false},
      {"bin", {"App.CSPROJ"}, false},
      {"bin", {}, false},
      {"obj", {"Old.vbproj"}, true},
      {"Library", {"Assets/", "ProjectSettings/"}, true},
      {"Library", {"Assets/"}, false},
      {"Library", {"ProjectSettings/"}, false},
      {"Temp", {"Assets/", "ProjectSettings"}, true},
      {"_build", {"mix.exs"}, true},
      {"_build", {"rebar.config"}, true},
      {"_build", {"mix.exs.bak"}, false},
      {"Intermediate", {"Game.uproject"}, true},
      {".output", {"nuxt.config.ts"}, true},
      {".cache", {"gatsby-config.cjs"}, true},
      {".cache", {"package.json"}, false},
  };
  for (const auto& c : cases) {
    // Each case needs a tree of its own, or the project files of one would serve as markers for
    // the next.
    test::TempTree ws;
    ws.file("p/" + c.artefact + "/content", 4096);
    for (const auto& s : c.siblings) s.ends_with('/') ? (void)ws.dir("p/" + s) : (void)ws.file("p/" + s);
    const auto found = foldersById(cleanerFor({ws.root()}).scan());
    EXPECT_EQ(found.contains("per-project-" + c.artefact), c.reported)
        << c.artefact << " beside " << ::testing::PrintToString(c.siblings);
  }
}

// Uses specs of its own to reach patterns that the standard table does not contain.
TEST(PerProjectCleaner, OddPatternsAndDuplicateNames) {
  test::TempTree ws;
  for (const char* dir : {"p/never", "p/literal", "p/twice"}) ws.file(std::string(dir) + "/content", 4096);
  ws.file("p/a*.x");
  ws.file("p/ab.y");
  // The pattern "||" holds nothing but empty alternatives and matches no file, so never is not
  // offered. In "|*.y|" the empty ones are passed over and ab.y still matches. For literal both
  // entries are needed, and the file a*.x meets the other one.
  const std::vector<Spec> specs{
      {"never", Level::safe, Reversibility::regenerable, RegenCost::rebuild, {"||"}},
      {"literal", Level::safe, Reversibility::regenerable, RegenCost::rebuild, {"a*.x", "|*.y|"}},
      {"twice", Level::safe, Reversibility::regenerable, RegenCost::rebuild, {}},
      {"twice", Level::aggressive, Reversibility::userData, RegenCost::redownload, {}},
  };
  const auto targets = PerProjectCleaner({ws.root()}, specs, 0, Clock::now()).scan();
  ASSERT_EQ(targets.size(), 2u);
  EXPECT_EQ(targets[0].id(), "per-project-literal");
  EXPECT_EQ(targets[1].id(), "per-project-twice");
  // Of two specs with one name the first decides: twice keeps Level::safe and gives a single
  // target, although the second spec says aggressive.
  EXPECT_EQ(targets[1].level(), Level::safe);
}

// A build folder holding a release archive, in it or behind a link in it, is
// kept, and so is one whose links the search cannot follow to their end: a
// link out of home and the roots, or to more than the search reads. The
// target still shows it, with why.
TEST(PerProjectCleaner, BuildFoldersHoldingReleaseArchivesAreKeptAndSayWhy) {
  // Apart from offered, each value names a reason to keep the folder: an archive was found, the
  // search hit one of its limits, or a link leads outside home and the roots. Each has a message
  // of its own.
  enum class Fate { offered, archive, bounded, outside };
  struct Case {
    std::string label;
    // The scanned root and the home folder are separate trees. A link into home may be searched
    // although home is not a root, and what lies there is not reported itself.
    std::function<void(const test::TempTree& ws, const test::TempTree& home)> arrange;
    Fate fate;
  };
  const std::vector<Case> cases{
      {"plain", [](auto&, auto&) {}, Fate::offered},
      {"archive deep inside", [](auto& ws, auto&) { ws.dir("p/build/x/y/App.xcarchive/Products"); }, Fate::archive},
      {"upper-case aab", [](auto& ws, auto&) { ws.file("p/build/outputs/app-release.AAB"); }, Fate::archive},
      {"mixed-case xcarchive", [](auto& ws, auto&) { ws.file("p/build/App.XcArchive"); }, Fate::archive},
      {"link to a folder holding an archive",
       [](auto& ws, auto& home) {
         home.dir("archives/2024/App.xcarchive");
         ws.link("p/build/archives", home / "archives");
       },
       Fate::archive},
      {"link to an archive file", [](auto& ws, auto& home) { ws.link("p/build/release", home.file("app.aab", 4096)); },
       Fate::archive},
      {"dangling link named like an archive",
       [](auto& ws, auto& home) { ws.link("p/build/last", home / "gone.xcarchive"); }, Fate::archive},
      {"link to a folder without archives",
       [](auto& ws, auto& home) { ws.link("p/build/logs", home.file("logs/today.txt", 4096).parent_path()); },
       Fate::offered},
      {"links behind a link are not resolved",
       [](auto& ws, auto& home) {
         // The build folder links to near, and near holds a second link to far. Only the first is
         // followed, so the archive in far does not keep the folder.
         home.dir("far/App.xcarchive");
         home.link("near/far", home / "far");
         ws.link("p/build/near", home / "near");
       },
       Fate::offered},
      {"links in loops",
       [](auto& ws, auto&) {
         // These lead back to build itself, to the project p and to x, the folder holding the
         // third link. The search must come to an end and, finding no archive, still offer the
         // folder.
         ws.link("p/build/self", ".");
         ws.link("p/build/up", "..");
         ws.link("p/build/x/loop", "../x");
       },
       Fate::offered},
      {"link to the project holding an archive beside build",
       [](auto& ws, auto&) {
         // The archive lies beside build, not in it. The link ".." resolves from p/build to p, so
         // the search through it meets release.aab.
         ws.file("p/release.aab", 4096);
         ws.link("p/build/project", "..");
       },
       Fate::archive},
      {"link out of home and the roots", [](auto& ws, auto&) { ws.link("p/build/system", "/usr"); }, Fate::outside},
      {"link to a folder deeper than the search goes",
       [](auto& ws, auto& home) {
         fs::path deep = "deep";
         // Puts 33 levels below the linked folder, one more than the 32 that the expected message
         // gives as the limit.
         for (int i = 0; i < 33; ++i) deep /= "d";
         home.file(deep / "file.txt", 10);
         ws.link("p/build/deep", home / "deep");
       },
       Fate::bounded},
      {"link to more entries than the search reads",
       [](auto& ws, auto& home) {
         const fs::path wide = home.dir("wide");
         // Counting from 0 up to and including 50'000 makes 50'001 empty files, one more than the
         // limit. Each temporary stream closes its file at once, so no descriptors pile up.
         for (int i = 0; i <= 50'000; ++i) std::ofstream(wide / std::to_string(i));
         ws.link("p/build/wide", wide);
       },
       Fate::bounded},
  };
  for (const auto& c : cases) {
    test::TempTree ws;
    test::TempTree home;
    // Every case starts with a build folder that has content and would be offered, so what arrange
    // adds is the one thing that can change its fate.
    ws.file("p/build/intermediates/classes.bin", 4096);
    c.arrange(ws, home);
    const auto targets = cleanerFor({ws.root()}).withHome(home.root()).scan();
    const auto build = std::find_if(targets.begin(), targets.end(),
                                    [](const CleanTarget& t) { return t.id() == "per-project-build"; });
    // The target must exist even when its only folder is kept, since it carries the explanation.
    // This also guards the uses of build below.
    ASSERT_NE(build, targets.end()) << c.label;
    const fs::path folder = ws / "p/build";
    if (c.fate == Fate::offered) {
      EXPECT_EQ(build->kind(), CleanKind::path({folder})) << c.label;
      EXPECT_TRUE(build->leftOut().empty()) << c.label;
      continue;
    }
    // The limits are arguments of the bounded message, so the numbers here must change together
    // with those of the search.
    const std::string reason = c.fate == Fate::archive ? L10n::t("cleaner.perProject.kept.archive", folder.string())
                               : c.fate == Fate::outside
                                   ? L10n::t("cleaner.perProject.kept.outside", folder.string())
                                   : L10n::t("cleaner.perProject.kept.bounded", 50'000, 32, folder.string());
    // A kept folder is neither listed as a path nor counted in the size. It appears in leftOut
    // with its reason, and as no other folder remains in the target, the same text is its refusal.
    // Such a target must not be preselected.
    EXPECT_TRUE(build->kind().paths().empty()) << c.label;
    EXPECT_EQ(build->sizeBytes(), 0) << c.label;
    ASSERT_EQ(build->leftOut().size(), 1u) << c.label;
    EXPECT_EQ(build->leftOut()[0].path.path, folder) << c.label;
    EXPECT_EQ(build->leftOut()[0].reason, reason) << c.label;
    EXPECT_EQ(build->refusal(), reason) << c.label;
    EXPECT_FALSE(PlanSelection::isPreselected(*build)) << c.label;
  }
}

// A build folder inside a version control store or an installed package belongs to that tool, and
// deleting it would damage a repository or an installation. The last two rows guard against going
// too far with names that merely resemble these.
TEST(PerProjectCleaner, OtherToolsTreesAreNeitherEnteredNorOffered) {
  struct Case {
    std::string label;
    std::vector<std::string> files;  // "name/" makes a folder
    bool buildReported;
  };
  // A pyvenv.cfg file makes the folder holding it a virtual environment, so p/env/build is left
  // alone although it lies right beside the marker. A folder of that name does not count, and
  // p/build is then offered.
  const std::vector<Case> cases{
      {"a project's build folder", {"p/build/out.o"}, true},
      {"inside git's own folder", {"p/.git/build/out.o"}, false},
      {"inside mercurial's own folder", {"p/.hg/store/build/out.o"}, false},
      {"inside subversion's own folder", {"p/.svn/pristine/build/out.o"}, false},
      {"inside installed packages", {"p/lib/python3.11/site-packages/pip/_internal/operations/build/x.py"}, false},
      {"inside system packages", {"usr/lib/python3/dist-packages/pkg/build/x.py"}, false},
      {"inside a virtual environment", {"p/env/pyvenv.cfg", "p/env/src/tool/build/x.py"}, false},
      {"beside a virtual environment's marker", {"p/env/pyvenv.cfg", "p/env/build/x.py"}, false},
      {"a folder named like the marker is no marker", {"p/pyvenv.cfg/", "p/build/out.o"}, true},
      {"names that only begin like them", {"p/.github/build/x", "p/site-packages-docs/build/x"}, true},
  };
  for (const auto& c : cases) {
    test::TempTree ws;
    for (const auto& f : c.files) f.ends_with('/') ? (void)ws.dir(f) : (void)ws.file(f, 4096);
    EXPECT_EQ(foldersById(cleanerFor({ws.root()}).scan()).contains("per-project-build"), c.buildReported) << c.label;
  }
}

TEST(PerProjectCleaner, RealVirtualEnvironmentsAreNotEntered) {
  VORN_REQUIRE_PROGRAM("python3");
  test::TempTree ws;
  ws.file("proj/build/out.o", 4096);
  // Python may be installed without a working venv module, in which case the test is skipped and
  // not failed.
  if (!test::toolSucceeds("python3", {"-m", "venv", "--without-pip", (ws / "proj/env").string()})) {
    GTEST_SKIP() << test::missingProgramReason("python3 -m venv");
  }
  fs::path sitePackages;
  // The path to site-packages contains the Python version, so it is looked up in the environment
  // just made.
  for (const auto& e : fs::recursive_directory_iterator(ws / "proj/env")) {
    if (e.path().filename() == "site-packages") sitePackages = e.path();
  }
  ASSERT_FALSE(sitePackages.empty());
  ws.file(fs::relative(sitePackages, ws.root()) / "pip/_internal/operations/build/prepare.py", 4096);
  // Lies in the environment but outside site-packages, so skipping folders of that name would not
  // be enough to leave it out.
  ws.file("proj/env/share/build/x", 4096);
  // The environment's own folders are untouched, even reached from a root
  // that is inside it.
  EXPECT_EQ(foldersById(cleanerFor({ws.root(), sitePackages.parent_path()}).scan()),
            (std::map<std::string, std::vector<fs::path>>{{"per-project-build", {ws / "proj/build"}}}));
}

// Runs git in dir with an identity of its own; false when git failed or is missing.
bool git(const fs::path& dir, std::vector<std::string> args) {
  // The identity is passed with -c for this one call, so commits work without any git
  // configuration on the machine. The folder must exist beforehand, because -C changes into it
  // before the command runs, init included.
  std::vector<std::string> all{"-C", dir.string(), "-c", "user.name=Dev", "-c", "user.email=dev@example.com"};
  all.insert(all.end(), args.begin(), args.end());
  return test::toolSucceeds("git", all);
}

// A name like build says nothing about who made the content. Files in git's index mark the folder
// as source, so it must not be offered, while untracked or ignored content leaves it an artefact.
TEST(PerProjectCleaner, FoldersHoldingTrackedFilesAreTheProjectsOwn) {
  VORN_REQUIRE_PROGRAM("git");
  struct Case {
    std::string label;
    std::function<bool(const test::TempTree& ws)> arrange;  // false: git failed
    std::vector<std::string> reported;                      // the build folders offered, below the workspace
  };
  const auto commit = [](const fs::path& repo, const std::vector<std::string>& files) {
    // With -f files are added even when an ignore rule covers them, and "--" keeps a file name
    // from being read as an option.
    std::vector<std::string> add{"add", "-f", "--"};
    add.insert(add.end(), files.begin(), files.end());
    return git(repo, add) && git(repo, {"commit", "-q", "-m", "work"});
  };
  const std::vector<Case> cases{
      {"no repository",
       [](auto& ws) {
         ws.file("p/infra/build/Dockerfile", 4096);
         return true;
       },
       {"p/infra/build"}},
      {"a committed file in it",
       [&](auto& ws) {
         // One repository with two build folders: only the one holding the tracked Dockerfile is
         // spared, so the decision is made per folder and not per repository.
         ws.file("p/infra/build/Dockerfile", 4096);
         ws.file("p/app/build/out.o", 4096);
         return git(ws / "p", {"init", "-q"}) && commit(ws / "p", {"infra/build/Dockerfile"});
       },
       {"p/app/build"}},
      {"a file only added to the index",
       [&](auto& ws) {
         // Nothing is committed here. The index already lists the file, and that is enough to keep
         // the folder.
         ws.file("p/build/keep.txt", 4096);
         return git(ws / "p", {"init", "-q"}) && git(ws / "p", {"add", "-f", "build/keep.txt"});
       },
       {}},
      {"only ignored files in it",
       [&](auto& ws) {
         ws.write("p/.gitignore", "build/\n");
         ws.file("p/build/out.o", 4096);
         return git(ws / "p", {"init", "-q"}) && commit(ws / "p", {".gitignore"});
       },
       {"p/build"}},
      {"tracked names that only begin like it",
       [&](auto& ws) {
         // Git keeps its index sorted by bytes, and these names fall directly before and after the
         // place where entries of build/ would stand. A lookup comparing only the prefix "build"
         // would take them for files in the folder.
         ws.file("p/build-notes.txt", 10);
         ws.file("p/build.gradle", 10);
         ws.file("p/buildx/a", 10);
         ws.file("p/build/out.o", 4096);
         return git(ws / "p", {"init", "-q"}) && commit(ws / "p", {"build-notes.txt", "build.gradle", "buildx/a"});
       },
       {"p/build"}},
      {"a repository of its own",
       [&](auto& ws) {
         // Nothing is tracked yet, but the folder is the top of a work tree, and deleting it would
         // take the repository along.
         ws.file("p/build/main.c", 4096);
         return git(ws / "p/build", {"init", "-q"});
       },
       {}},
      {"a repository nested in another",
       [&](auto& ws) {
         // Each folder is judged by the innermost repository around it. The outer index knows
         // nothing of vendor/lib/build/config.h, so asking that one alone would offer the inner
         // build folder.
         ws.file("outer/vendor/lib/build/config.h", 4096);
         ws.file("outer/build/out.o", 4096);
         return git(ws / "outer", {"init", "-q"}) && git(ws / "outer/vendor/lib", {"init", "-q"}) &&
                commit(ws / "outer/vendor/lib", {"build/config.h"});
       },
       {"outer/build"}},
  };
  for (const auto& c : cases) {
    test::TempTree ws;
    ASSERT_TRUE(c.arrange(ws)) << c.label;
    std::vector<fs::path> expected;
    for (const auto& r : c.reported) expected.push_back(ws / r);
    auto found = foldersById(cleanerFor({ws.root()}).scan());
    // Indexing adds an empty list when the target is absent, which equals the empty expectation of
    // the cases that report nothing.
    EXPECT_EQ(found["per-project-build"], expected) << c.label;
  }
}

// The repository starts above the scanned root, so it has to be looked for upwards. Its index
// names files from its own top, as packages/app/build/schema.sql, while the walk begins at
// mono/packages.
TEST(PerProjectCleaner, ARootInsideAWorkTreeIsJudgedByThatTreesIndex) {
  VORN_REQUIRE_PROGRAM("git");
  test::TempTree ws;
  ws.file("mono/packages/app/build/schema.sql", 4096);
  ws.file("mono/packages/web/build/bundle.js", 4096);
  ASSERT_TRUE(git(ws / "mono", {"init", "-q"}) && git(ws / "mono", {"add", "packages/app/build/schema.sql"}) &&
              git(ws / "mono", {"commit", "-q", "-m", "schema"}));
  ws.link("linked", ws / "mono/packages");
  // Through the link the answer must be the same, with the paths spelled as the given root:
  // linked/web/build and not mono/packages/web/build.
  for (const auto& root : {ws / "mono/packages", ws / "linked"}) {
    EXPECT_EQ(foldersById(cleanerFor({root}).scan())["per-project-build"], std::vector<fs::path>{root / "web/build"})
        << root;
  }
}

// The file of the loaded libgit2, from this process's mappings; empty when
// it is not loaded.
fs::path loadedLibgit2() {
  std::ifstream maps("/proc/self/maps");
  for (std::string line; std::getline(maps, line);) {
    // In a line of the mappings the first slash begins the file path. The match on "/libgit2.so"
    // leaves the end open, so file names with a version after it are found too.
    const auto at = line.find('/');
    if (at != std::string::npos && line.find("/libgit2.so", at) != std::string::npos) return line.substr(at);
  }
  return {};
}

// Run by WithoutLibgit2NothingIsOfferedSinceNoWorkTreeCanBeTold alone (it is
// disabled so that no other run picks it), in a process that cannot load libgit2.
TEST(PerProjectCleaner, DISABLED_OffersNothingWhenNoIndexCanBeRead) {
  // The outer test passes its workspace to this process through the environment. Started by hand
  // without the variable, the test fails here before using the null pointer.
  const char* at = std::getenv("VORN_TEST_WORKSPACE");
  ASSERT_NE(at, nullptr);
  EXPECT_EQ(foldersById(cleanerFor({fs::path(at)}).scan())["per-project-build"], std::vector<fs::path>{});
  // Confirms that the library was really absent, so the empty result above is not due to some
  // other cause.
  EXPECT_TRUE(loadedLibgit2().empty());
}

TEST(PerProjectCleaner, WithoutLibgit2NothingIsOfferedSinceNoWorkTreeCanBeTold) {
  VORN_REQUIRE_PROGRAM("git");
  // One build folder lies in a repository and one outside any, since without the library neither
  // can be told apart and both must be held back.
  test::TempTree ws;
  ws.file("repo/build/out.o", 4096);
  ws.file("plain/build/out.o", 4096);
  ASSERT_TRUE(git(ws / "repo", {"init", "-q"}));
  // With the library: an untracked build folder in a repository and one
  // outside any are offered, and the library was loaded to tell.
  ASSERT_EQ(foldersById(cleanerFor({ws.root()}).scan())["per-project-build"],
            (std::vector<fs::path>{ws / "plain/build", ws / "repo/build"}));
  const fs::path library = loadedLibgit2();
  // The path is needed below as the place to mount over. It is known only once the scan above has
  // loaded the library.
  ASSERT_FALSE(library.empty());
  // The same scan in a process for which the library's file is empty (a
  // private mount namespace, which needs root).
  if (!test::toolSucceeds("unshare", {"--mount", "true"})) GTEST_SKIP() << "no private mount namespace (needs root)";
  const test::ScopedEnv workspace("VORN_TEST_WORKSPACE", ws.root().string());
  // The shell gets the library's path as $0 and this test binary with its options as "$@". It
  // mounts /dev/null over the library and then becomes the test binary, whose exit status is
  // compared with 0. Private propagation keeps the mount out of the rest of the system. The filter
  // has to carry the full name of the disabled test, or that test would not run.
  EXPECT_EQ(test::runTool("unshare", {"--mount", "--propagation", "private", "sh", "-c",
                                      "mount --bind /dev/null \"$0\" && exec \"$@\"", library.string(),
                                      fs::read_symlink("/proc/self/exe").string(), "--gtest_also_run_disabled_tests",
                                      "--gtest_filter=PerProjectCleaner.DISABLED_OffersNothingWhenNoIndexCanBeRead"}),
            0);
}

// An artefact is left out when the exclusion is the folder itself, lies above it or lies inside
// it. In the last case the whole artefact stays, because a target deletes its folders as a whole.
TEST(PerProjectCleaner, AnExclusionSparesOnlyItsFolder) {
  struct Case {
    std::string label;
    std::vector<std::string> exclusions;  // below the workspace; "@" stands for the workspace itself
    std::vector<std::string> reported;
  };
  // Exclusions are compared by whole path components after links and dots are resolved:
  // alias/node_modules spares the one of b, and a/../c/./node_modules that of c. The name a/node
  // is no component of a/node_modules, so it spares nothing. A folder that does not exist still
  // counts.
  const std::vector<Case> cases{
      {"none", {}, {"a", "b", "c", "d/sub"}},
      {"a project", {"a"}, {"b", "c", "d/sub"}},
      {"an artefact folder", {"b/node_modules/"}, {"a", "c", "d/sub"}},
      {"a folder inside an artefact", {"c/node_modules/keep"}, {"a", "b", "d/sub"}},
      {"a missing folder inside an artefact", {"a/node_modules/missing"}, {"b", "c", "d/sub"}},
      {"a folder holding a project", {"d"}, {"a", "b", "c"}},
      {"written through a link", {"alias/node_modules"}, {"a", "c", "d/sub"}},
      {"written with dots", {"a/../c/./node_modules"}, {"a", "b", "d/sub"}},
      {"a name sharing a prefix", {"a/node", "b/node_modules_old"}, {"a", "b", "c", "d/sub"}},
      {"the whole workspace", {"@"}, {}},
  };
  // One tree serves all cases, as scanning changes nothing in it.
  test::TempTree ws;
  for (const char* p : {"a", "b", "c", "d/sub"}) ws.file(std::string(p) + "/node_modules/x", 4096);
  ws.file("c/node_modules/keep/y", 4096);
  ws.link("alias", ws / "b");
  for (const auto& c : cases) {
    std::vector<fs::path> exclusions;
    for (const auto& e : c.exclusions) exclusions.push_back(e == "@" ? ws.root() : ws / e);
    std::vector<fs::path> expected;
    for (const auto& r : c.reported) expected.push_back(ws / r / "node_modules");
    const auto found = foldersById(cleanerFor({ws.root()}).withExclusions(exclusions).scan());
    EXPECT_EQ(
        found.contains("per-project-node_modules") ? found.at("per-project-node_modules") : std::vector<fs::path>{},
        expected)
        << c.label;
  }
}

TEST(PerProjectCleaner, AgeBoundary) {
  test::TempTree ws;
  // Whole seconds keep the dates exact on file systems with coarse timestamps, so the boundary is
  // tested to the second.
  const auto now = std::chrono::floor<std::chrono::seconds>(Clock::now());
  const std::int64_t days = 2;
  const auto age = std::chrono::seconds(days * 86400);
  ws.file("old/node_modules/x", 4096);
  ws.file("young/node_modules/x", 4096);
  ws.file("future/.turbo/x", 4096);
  ws.file("present/.turbo/x", 4096);
  // With 2 days the limit is 172'800 seconds. A folder of exactly that age is offered, and one a
  // single second younger is not.
  setModified(ws / "old/node_modules", now - age);
  setModified(ws / "young/node_modules", now - age + std::chrono::seconds(1));
  // Even a period of 0 days does not cover a date after now, so future is held back while a folder
  // dated exactly now is offered.
  setModified(ws / "future/.turbo", now + std::chrono::seconds(1));
  setModified(ws / "present/.turbo", now);
  EXPECT_EQ(foldersById(cleanerFor({ws.root()}, days, now).scan())["per-project-node_modules"],
            std::vector<fs::path>{ws / "old/node_modules"});
  EXPECT_EQ(foldersById(cleanerFor({ws.root()}, 0, now).scan())["per-project-.turbo"],
            std::vector<fs::path>{ws / "present/.turbo"});
  // The project folder's own date does not matter, only the artefact's.
  setModified(ws / "young", now - age * 10);
  EXPECT_EQ(foldersById(cleanerFor({ws.root()}, days, now).scan())["per-project-node_modules"],
            std::vector<fs::path>{ws / "old/node_modules"});
}

// What is held back for being recent is exactly what a period of 0 days adds:
// no folder that another test leaves out, each folder once.
TEST(PerProjectCleaner, HeldBackCountsExactlyTheFoldersAPeriodOfZeroDaysAdds) {
  test::TempTree tree;
  const auto ws = tree.dir("ws");
  const auto now = Clock::now();
  const auto recently = now - std::chrono::hours(1);
  for (const char* p : {"a/node_modules", "b/node_modules", "c/.turbo", "excluded/node_modules", "plain/bin"}) {
    tree.file(fs::path("ws") / p / "x", 4096);
    // The date is set after the file is written, since creating x in the folder would otherwise
    // make it look new again.
    setModified(ws / p, recently);
  }
  tree.file("ws/old/node_modules/x", 4096);
  setModified(ws / "old/node_modules", now - std::chrono::hours(24 * 30));
  tree.link("alias", ws);  // a second root reaching the same folders

  const auto exclusions = std::vector<fs::path>{ws / "excluded"};
  // Both scans share now, roots and exclusions, so the number of days is the only difference
  // between their results. The count of held-back folders comes back through the reference.
  const auto scanWith = [&](std::int64_t days, HeldBack& heldBack) {
    const auto cleaner = PerProjectCleaner({ws, tree / "alias"}, PerProjectCleaner::standardSpecs(), days, now)
                             .withExclusions(exclusions);
    return cleaner.scanCountingHeldBack(heldBack);
  };
  HeldBack kept;
  const auto withPeriod = scanWith(3, kept);
  HeldBack none;
  const auto withoutPeriod = scanWith(0, none);
  // a and b's node_modules and c's .turbo: not the excluded one, not a bin
  // folder without a .NET project beside it, not the old one, none twice.
  EXPECT_EQ(kept.recentFolders, 3u);
  EXPECT_EQ(none.recentFolders, 0u);
  std::size_t foldersWith = 0;
  std::size_t foldersWithout = 0;
  for (const auto& t : withPeriod) foldersWith += t.kind().paths().size();
  for (const auto& t : withoutPeriod) foldersWithout += t.kind().paths().size();
  // With 3 days only the old node_modules is offered, one folder. With 0 days it is four, and the
  // difference of 3 must equal the reported count.
  EXPECT_EQ(foldersWithout - foldersWith, kept.recentFolders);
  EXPECT_EQ(foldersById(withPeriod)["per-project-node_modules"], std::vector<fs::path>{ws / "old/node_modules"});
}

// Roots may repeat, nest, go through links, end in a slash or lie inside an artefact. Each folder
// must still be listed and measured once, or the user would be promised more space than there is.
TEST(PerProjectCleaner, FoldersReachedFromSeveralRootsAreListedOnce) {
  test::TempTree tree;
  const auto ws = tree.dir("ws");
  const auto a = tree.file("ws/a/node_modules/pkg/node_modules/dep/x", 4096);
  const auto b = tree.file("ws/b/node_modules/y", 8192);
  tree.link("wslink", ws);
  // Taken alone, the root a/node_modules/pkg would give the node_modules inside it. Here that
  // folder is already covered by a/node_modules and must not appear. The paths are spelled through
  // ws, not through wslink.
  const auto targets = cleanerFor({ws, ws / "a", ws, tree / "wslink", ws / "a/node_modules/pkg", ws / "b/"}).scan();
  ASSERT_EQ(targets.size(), 1u);
  EXPECT_EQ(targets[0].kind(), CleanKind::path({ws / "a/node_modules", ws / "b/node_modules"}));
  EXPECT_EQ(targets[0].name(), L10n::t("cleaner.perProject.target", std::string("node_modules"), 2));
  EXPECT_EQ(targets[0].sizeBytes(), cleanerFor({ws}).scan()[0].sizeBytes());
}

TEST(PerProjectCleaner, TwoScansOfOneTreeAreIdentical) {
  test::TempTree ws;
  for (int i = 0; i < 40; ++i) {
    // Spreads 40 projects over 4 groups, so number 5 becomes group1/proj5. With three kinds of
    // artefact in each, the scan must give 3 targets of 40 folders.
    const std::string p = "group" + std::to_string(i % 4) + "/proj" + std::to_string(i);
    ws.file(p + "/node_modules/m/index.js", 4096);
    ws.file(p + "/sub/build/out.o", 4096);
    ws.file(p + "/src/__pycache__/a.pyc", 4096);
  }
  const auto first = cleanerFor({ws.root()}).scan();
  const auto second = cleanerFor({ws.root()}).scan();
  ASSERT_EQ(first.size(), 3u);
  ASSERT_EQ(second.size(), first.size());
  for (std::size_t i = 0; i < first.size(); ++i) {
    EXPECT_EQ(first[i].id(), second[i].id());
    EXPECT_EQ(first[i].kind(), second[i].kind());
    EXPECT_EQ(first[i].sizeBytes(), second[i].sizeBytes());
    const auto& paths = first[i].kind().paths();
    EXPECT_EQ(paths.size(), 40u);
    EXPECT_TRUE(std::is_sorted(paths.begin(), paths.end())) << first[i].id();
  }
}

// Everything a scan reports, in its order.
std::vector<std::tuple<std::string, std::string, CleanKind, std::int64_t, std::string, std::vector<TargetPath>>>
reported(const std::vector<CleanTarget>& targets) {
  // Size, notes and the sizes per folder are included, so a scan that lists the right folders but
  // measures or explains them differently is caught too.
  std::vector<std::tuple<std::string, std::string, CleanKind, std::int64_t, std::string, std::vector<TargetPath>>> all;
  for (const auto& t : targets) all.emplace_back(t.id(), t.name(), t.kind(), t.sizeBytes(), t.notes(), t.pathSizes());
  return all;
}

TEST(PerProjectCleaner, ResultsDoNotDependOnThreadsOrTiming) {
  // Folders are measured while the walk goes on, in whatever order threads
  // reach them, and those found while another thread reads their work tree's
  // index are judged by it afterwards: repeated, nested and linked roots, a
  // large index (read for milliseconds, while the walk goes on), repositories
  // inside it and an exclusion must still give one answer.
  VORN_REQUIRE_PROGRAM("git");
  test::TempTree ws;
  for (int i = 0; i < 24; ++i) {
    const std::string p = "group" + std::to_string(i % 3) + "/proj" + std::to_string(i);
    // Each project gets a file of another length, so sizes swapped between folders would show in
    // the comparison.
    ws.file(p + "/node_modules/m/index.js", 4096 * (i + 1));
    ws.file(p + "/node_modules/m/node_modules/n/index.js", 4096);
    ws.file(p + "/build/out.o", 8192);
    ws.file(p + "/src/deep/__pycache__/a.pyc", 4096);
    // Every fourth project, six of the 24, gets a repository of its own that tracks a file in
    // build.
    if (i % 4 == 0) {
      ws.file(p + "/build/schema.sql", 4096);
      ASSERT_TRUE(git(ws / p, {"init", "-q"}) && git(ws / p, {"add", "-f", "build/schema.sql"}));
    }
  }
  ws.file("group1/proj1/node_modules/keep/x", 4096);
  ws.link("alias", ws / "group2");
  // The workspace's own index: many entries (no files need exist for them),
  // and a tracked file in the build folders of proj5 and proj7.
  ASSERT_TRUE(git(ws.root(), {"init", "-q"}));
  const std::string entry = "100644 e69de29bb2d1d6434b8b29ae775ad8c2e48c5391\t";
  // The two numbers after group and proj must fit the loop above: 5 % 3 is 2 and 7 % 3 is 1.
  // Neither project has its own repository, so the workspace's index decides about them. Together
  // with the six tracked above they make the eight build folders that are not offered.
  ASSERT_TRUE(
      test::toolSucceeds("sh", {"-c", "cd '" + ws.root().string() + "' && { seq 1 20000 | awk '{ print \"" + entry +
                                          "vendor/f\" $1 }'; printf '" + entry + "group2/proj5/build/a\\n" + entry +
                                          "group1/proj7/build/b\\n'; } | git update-index --index-info"}));
  const auto scan = [&](unsigned threads) {
    return PerProjectCleaner({ws.root(), ws / "group0", ws / "alias", ws.root(), ws / "group2/proj2"},
                             PerProjectCleaner::standardSpecs(), 0, Clock::now(), threads)
        .withExclusions({ws / "group1/proj1/node_modules/keep"})
        .scan();
  };
  // The scan with one thread is the reference. Its counts are checked first, so that the later
  // runs are not compared with a wrong answer.
  const auto alone = scan(1);
  const auto byId = foldersById(alone);
  EXPECT_EQ(byId.at("per-project-node_modules").size(), 23u);  // one holds the excluded folder
  EXPECT_EQ(byId.at("per-project-build").size(), 16u);         // eight hold a file git tracks
  EXPECT_EQ(byId.at("per-project-__pycache__").size(), 24u);
  const auto expected = reported(alone);
  for (const unsigned threads : {2u, 8u, 0u}) {
    // Each thread count runs twice, as a result that depends on timing may come out right once.
    for (int run = 0; run < 2; ++run) EXPECT_EQ(reported(scan(threads)), expected) << threads << " threads";
  }
}

TEST(PerProjectCleaner, DeepTreesFitAFewDescriptors) {
  // A chain twenty folders deep with three project folders at every level:
  // a walk that kept each folder with pending sub-folders open would hold
  // about one descriptor per level.
  test::TempTree ws;
  std::string chain;
  std::size_t projects = 0;
  // The first level is the workspace itself and the last lies below nineteen d folders. Three
  // projects on each of 20 levels make 60.
  for (int depth = 0; depth < 20; ++depth, chain += "d/") {
    for (const char* p : {"a", "b", "c"}) {
      ws.file(chain + p + "/node_modules/x", 1);
      ++projects;
    }
  }
  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
  // A limit that leaves exactly eight descriptors free, whatever is open now.
  std::vector<int> spare;
  spare.reserve(8);
  // Each dup takes the lowest free number, so these occupy the eight that the scan may use later.
  // With 0 to 4 open they are 5 to 12, and the limit becomes 13, since it is one above the highest
  // number allowed.
  for (int i = 0; i < 8; ++i) spare.push_back(::dup(0));
  ASSERT_GE(*std::min_element(spare.begin(), spare.end()), 0);
  const auto limit = static_cast<rlim_t>(*std::max_element(spare.begin(), spare.end())) + 1;
  for (const int fd : spare) ::close(fd);
  std::vector<CleanTarget> targets;
  // A single thread keeps the number of folders open at one time independent of scheduling and of
  // the machine's processors.
  const PerProjectCleaner oneThread({ws.root()}, PerProjectCleaner::standardSpecs(), 0, Clock::now(), 1);
  rlimit low = saved;
  low.rlim_cur = limit;  // the soft limit only, so that it can be raised again
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
  targets = oneThread.scan();
  // The limit is restored before the results are checked, so that later work in this process has
  // its descriptors again.
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &saved), 0);
  ASSERT_EQ(targets.size(), 1u);
  // Comparing with all 60 projects shows that no folder was silently passed over for want of a
  // descriptor.
  EXPECT_EQ(targets[0].kind().paths().size(), projects);
}

TEST(PerProjectCleaner, NothingToReport) {
  test::TempTree ws;
  // An artefact folder without content frees nothing and gives no target.
  ws.dir("p/node_modules");
  ws.file("q/bin/x", 4096);  // no project file beside it
  // A root that is missing or is a file is passed over without an error, and the other roots are
  // still scanned.
  EXPECT_TRUE(cleanerFor({ws.root(), ws / "missing", ws / "q/bin/x"}).scan().empty());
  EXPECT_TRUE(cleanerFor({}).scan().empty());
  ws.file("r/node_modules/x", 4096);
  // This time there is a node_modules with content, so the empty result comes from the empty list
  // of specs.
  EXPECT_TRUE(PerProjectCleaner({ws.root()}, {}, 0, Clock::now()).scan().empty());
}

TEST(PerProjectCleaner, UnreadablePartsGiveThePartialSizeNote) {
  test::TempTree ws;
  const auto readable = ws.file("p/node_modules/ok/x", 4096);
  ws.file("p/node_modules/locked/y", 4096);
  // The artefact lies below a folder that cannot be read, so it is not found at all. The one in p
  // is found, but part of it cannot be measured.
  ws.file("closed/q/node_modules/z", 4096);
  ::chmod((ws / "p/node_modules/locked").c_str(), 0);
  ::chmod((ws / "closed").c_str(), 0);
  test::openPathForEveryone(ws.root());
  const auto cleaner = cleanerFor({ws.root()});
  // Root may read folders whatever their mode, so the scan has to run without privileges. Each
  // failed check returns its own number, which then shows in the comparison with 0, while -1 means
  // that privileges could not be dropped.
  const int rc = test::runUnprivileged([&] {
    const auto targets = cleaner.scan();
    if (targets.size() != 1) return 1;
    if (targets[0].kind() != CleanKind::path({ws / "p/node_modules"})) return 2;
    if (targets[0].notes() != CleanTarget::partialSizeNote()) return 3;
    // The size is a lower bound: it must cover at least the readable file, while what lies in
    // locked remains unknown.
    return targets[0].sizeBytes() >= test::allocatedSize(readable) ? 0 : 4;
  });
  if (rc == -1) GTEST_SKIP() << "cannot drop privileges";
  EXPECT_EQ(rc, 0);
}

}  // namespace
}  // namespace vorn
