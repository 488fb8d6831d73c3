#include "engine/clean_service.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <map>
#include <memory>

#include "automation/budget_plan.hpp"
#include "engine/plan_selection.hpp"
#include "platform/directory_sizer.hpp"
#include "support/real_tool.hpp"
#include "support/running_program.hpp"
#include "support/scoped_mount.hpp"
#include "support/target_ids.hpp"
#include "support/temp_tree.hpp"
#include "util/l10n.hpp"

namespace vorn {
namespace {
namespace fs = std::filesystem;

std::set<std::string> pathTargetIDs(const std::vector<CleanTarget>& targets) {
  std::set<std::string> out;
  for (const auto& t : targets) {
    if (t.kind().isPath()) out.insert(t.id());
  }
  return out;
}

// Every entry below root with its type and size.
std::map<std::string, std::pair<int, std::uintmax_t>> snapshot(const fs::path& root) {
  std::map<std::string, std::pair<int, std::uintmax_t>> entries;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    const auto type = static_cast<int>(e.symlink_status().type());
    entries[e.path().string()] = {type, e.is_regular_file() && !e.is_symlink() ? e.file_size() : 0};
  }
  return entries;
}

// A home, a temporary folder and a Flutter SDK, all in one fixture tree: the
// service never looks at the real home.
class CleanServiceTest : public ::testing::Test {
 protected:
  CleanServiceTest() {
    tree.file("home/Library/Developer/Xcode/DerivedData/App-abc/Build/x.o", 8192);
    tree.file("home/.gradle/caches/modules/y.jar", 8192);
    tree.file("home/.konan/deps/z", 4096);
    tree.file("home/Library/Developer/Xcode/Archives/keep.xcarchive/a", 4096);
    tree.file("home/Documents/notes.txt", 100);
    tree.dir("home/.cocoapods/repos");  // present but empty: no target
    tree.file("tmp/metro-abc/cache.bin", 4096);
    tree.file("tmp/unrelated/file", 4096);
    tree.file("flutter/bin/cache/artifacts/f", 4096);
    tree.file("flutter/bin/flutter", 10);
    env.home = tree / "home";
    env.tmpDir = tree / "tmp";
    env.flutterBinCache = tree / "flutter/bin/cache";
    env.extraExclusions = {"~/Documents"};
    env.stateHome = state.root();  // the journal, apart from the tree compared below
  }

  CleanService service() const { return CleanService(env, probe, runner()); }

  RunCommand runner() const {
    return [ran = ran](const std::string& command) {
      ran->push_back(command);
      return 0;
    };
  }

  test::TempTree tree;
  test::TempTree state;
  Environment env;
  std::shared_ptr<const ProcessProbe> probe =
      std::make_shared<StubProcessProbe>(std::vector<std::string>{}, std::vector<std::string>{});
  std::shared_ptr<std::vector<std::string>> ran = std::make_shared<std::vector<std::string>>();
};

TEST_F(CleanServiceTest, ScanSelectDryRunThenCleanRemovesExactlyTheSelectedTargets) {
  const auto targets = service().scan();
  EXPECT_EQ(pathTargetIDs(targets), (std::set<std::string>{"derived-data", "gradle-caches", "konan",
                                                           "tmpdir-scratch/metro-abc", "flutter-sdk-cache"}));

  const auto selected = PlanSelection(targets).selectedTargets();
  // Aggressive targets and clean commands of unknown size are not preselected.
  const auto selectedIDs = test::idsOf(selected);
  EXPECT_EQ(std::set<std::string>(selectedIDs.begin(), selectedIDs.end()),
            (std::set<std::string>{"derived-data", "gradle-caches", "tmpdir-scratch/metro-abc"}));
  std::int64_t scanned = 0;
  for (const auto& t : selected) scanned += t.sizeBytes();

  const auto before = snapshot(tree.root());
  const auto dry = service().clean(selected, DryRun::yes, Force::no);
  EXPECT_EQ(dry.deleted, selectedIDs);
  EXPECT_EQ(dry.freedBytes, scanned);
  EXPECT_EQ(snapshot(tree.root()), before);

  const auto report = service().clean(selected, DryRun::no, Force::no);
  EXPECT_EQ(report.deleted, selectedIDs);
  EXPECT_TRUE(report.skipped.empty() && report.partial.empty() && report.errors.empty());
  // Nothing changed since the scan, so the measured freed space is the scanned size.
  EXPECT_EQ(report.freedBytes, scanned);
  EXPECT_TRUE(ran->empty());

  auto expected = before;
  for (const auto& t : selected) {
    for (const auto& p : t.kind().paths()) {
      std::erase_if(expected, [&](const auto& entry) {
        return entry.first == p.string() || entry.first.starts_with(p.string() + "/");
      });
    }
  }
  EXPECT_EQ(snapshot(tree.root()), expected);
}

TEST_F(CleanServiceTest, TheFlutterBinFolderIsAnAllowedRootOnlyWithAnSDK) {
  EXPECT_EQ(service().allowedRoots(), (std::vector<fs::path>{tree / "home", tree / "tmp", tree / "flutter/bin"}));

  const auto targets = service().scan();
  const auto flutter =
      std::find_if(targets.begin(), targets.end(), [](const CleanTarget& t) { return t.id() == "flutter-sdk-cache"; });
  ASSERT_NE(flutter, targets.end());
  EXPECT_EQ(service().clean({*flutter}, DryRun::no, Force::no).deleted, std::vector<std::string>{"flutter-sdk-cache"});
  EXPECT_FALSE(fs::exists(tree / "flutter/bin/cache"));
  EXPECT_TRUE(fs::exists(tree / "flutter/bin/flutter"));

  env.flutterBinCache.reset();
  EXPECT_EQ(service().allowedRoots(), (std::vector<fs::path>{tree / "home", tree / "tmp"}));
}

TEST_F(CleanServiceTest, TheGuardRefusesPathsOutsideTheRootsProtectedPathsAndExclusions) {
  const auto target = [](std::string id, fs::path path) {
    return CleanTarget(std::move(id), "name", Family::devMisc, CleanKind::path({std::move(path)}), 1,
                       Reversibility::regenerable, RegenCost::rebuild, Level::safe, "");
  };
  const fs::path outside = tree.file("elsewhere/x", 10);
  env.flutterBinCache.reset();
  const auto report = service().clean({target("outside", outside), target("flutter", tree / "flutter/bin/cache"),
                                       target("archives", tree / "home/Library/Developer/Xcode"),
                                       target("excluded", tree / "home/Documents/notes.txt")},
                                      DryRun::no, Force::no);

  const auto skip = [](const char* id, const fs::path& path, const char* key = "exec.skip.protectedPath") {
    return ExecutionReport::Skip{id, L10n::t(key, path.string())};
  };
  EXPECT_EQ(report.skipped, (std::vector<ExecutionReport::Skip>{
                                skip("outside", outside), skip("flutter", tree / "flutter/bin/cache"),
                                skip("archives", tree / "home/Library/Developer/Xcode"),
                                skip("excluded", tree / "home/Documents/notes.txt", "exec.skip.excluded")}));
  EXPECT_TRUE(report.deleted.empty());
  EXPECT_TRUE(fs::exists(outside) && fs::exists(tree / "flutter/bin/cache") &&
              fs::exists(tree / "home/Library/Developer/Xcode/Archives") &&
              fs::exists(tree / "home/Documents/notes.txt"));
}

TEST_F(CleanServiceTest, AnExcludedProjectSparesOnlyItselfFromItsArtefactTarget) {
  tree.file("home/work/kept/node_modules/x", 4096);
  tree.file("home/work/old/node_modules/y", 4096);
  env.projectRoots = {"~/work"};
  env.keepRecentDays = 0;
  env.extraExclusions = {"~/work/kept"};
  const auto targets = service().scan();
  const auto found = std::find_if(targets.begin(), targets.end(),
                                  [](const CleanTarget& t) { return t.id() == "per-project-node_modules"; });
  ASSERT_NE(found, targets.end());
  EXPECT_EQ(found->kind(), CleanKind::path({tree / "home/work/old/node_modules"}));

  const auto report = service().clean({*found}, DryRun::no, Force::no);
  EXPECT_EQ(report.deleted, std::vector<std::string>{"per-project-node_modules"});
  EXPECT_TRUE(report.skipped.empty());
  EXPECT_FALSE(fs::exists(tree / "home/work/old/node_modules"));
  EXPECT_TRUE(fs::exists(tree / "home/work/kept/node_modules/x"));
}

const CleanTarget* findTarget(const std::vector<CleanTarget>& targets, std::string_view id) {
  const auto it = std::ranges::find_if(targets, [&](const CleanTarget& t) { return t.id() == id; });
  return it == targets.end() ? nullptr : &*it;
}

// The scan shows a target as the clean run would take it: what that run would
// refuse is not preselected, counts in no total, and says the run's own
// reason; a refused project folder leaves only its own target, and the
// others are removed.
TEST_F(CleanServiceTest, WhatACleanRunWouldRefuseIsNeitherPreselectedNorCountedAndSaysWhy) {
  const fs::path home = tree / "home";
  tree.file("elsewhere/pip/wheels/big.whl", 256 * 1024);
  tree.link("home/.cache/pip", tree / "elsewhere/pip");
  env.extraExclusions = {"~/Documents", "~/.gradle/caches"};
  env.projectRoots = {"~/work"};
  env.keepRecentDays = 0;
  for (const char* p : {"mounted", "plain"})
    tree.file(std::string("home/work/") + p + "/node_modules/m/index.js", 8192);
  for (const char* p : {"busy", "idle"}) {
    ASSERT_TRUE(test::toolSucceeds("python3", {"-m", "venv", "--without-pip", (home / "work" / p / ".venv").string()}));
  }
  probe = std::make_shared<LiveProcessProbe>();
  // What the scan found before the mount and the program (a run chosen then).
  const auto earlier = service().scan();

  const fs::path mounted = home / "work/mounted/node_modules";
  const test::ScopedMount mount("none", mounted, "tmpfs", 0);
  if (!mount.mounted()) GTEST_SKIP() << "cannot mount here: the tmpfs mount on a node_modules folder was refused";
  tree.file("home/work/mounted/node_modules/m/index.js", 8192);
  const test::RunningProgram python(
      {".venv/bin/python", "-c", "import sys, time; open(sys.argv[-1], 'w').close(); time.sleep(600)"},
      home / "work/busy");
  ASSERT_TRUE(python.started());

  const auto targets = service().scan();
  const auto t = [](const char* key, const fs::path& path) { return L10n::t(key, path.string()); };
  struct Refused {
    const char* id;
    std::string reason;
  };
  for (const auto& r : {Refused{"pip-cache", t("exec.skip.symlinkFinal", home / ".cache/pip")},
                        Refused{"gradle-caches", t("exec.skip.excluded", home / ".gradle/caches")}}) {
    const CleanTarget* target = findTarget(targets, r.id);
    ASSERT_NE(target, nullptr) << r.id;
    EXPECT_EQ(target->refusal(), r.reason) << r.id;
    EXPECT_FALSE(PlanSelection::isPreselected(*target)) << r.id;
    EXPECT_EQ(PlanSelection::preselectionReason(*target), L10n::t("target.preselect.refused", r.reason));
  }
  // Measured as the link, not through it.
  EXPECT_LT(findTarget(targets, "pip-cache")->sizeBytes(), 64 * 1024);

  struct LeftOut {
    const char* id;
    fs::path kept;
    fs::path left;
    std::string reason;
  };
  const LeftOut leftOut[] = {
      {"per-project-node_modules", home / "work/plain/node_modules", mounted, t("exec.skip.mountPoint", mounted)},
      {"per-project-.venv", home / "work/idle/.venv", home / "work/busy/.venv",
       t("exec.skip.inUse", home / "work/busy/.venv")},
  };
  for (const auto& l : leftOut) {
    const CleanTarget* target = findTarget(targets, l.id);
    ASSERT_NE(target, nullptr) << l.id;
    EXPECT_EQ(target->kind(), CleanKind::path({l.kept})) << l.id;
    EXPECT_EQ(target->sizeBytes(), DirectorySizer::size(l.kept)) << l.id;
    ASSERT_EQ(target->leftOut().size(), 1u) << l.id;
    EXPECT_EQ(target->leftOut()[0].path.path, l.left) << l.id;
    EXPECT_EQ(target->leftOut()[0].reason, l.reason) << l.id;
    EXPECT_TRUE(target->refusal().empty()) << l.id;
    EXPECT_TRUE(PlanSelection::isPreselected(*target)) << l.id;
  }

  // What a budget would take and what a dry run of the preselection frees
  // are the same, refused targets in neither.
  const auto preselected = PlanSelection(targets).selectedTargets();
  std::int64_t preselectedBytes = 0;
  for (const auto& p : preselected) preselectedBytes += p.sizeBytes();
  const auto plan = BudgetPlan::make(targets, FreeSpaceGoal::parse("99%").value(), DiskSpace{1'000'000'000'000, 0});
  EXPECT_EQ(plan.predictedFree, preselectedBytes);
  const auto dry = service().clean(preselected, DryRun::yes, Force::no);
  EXPECT_EQ(dry.freedBytes, preselectedBytes);
  EXPECT_TRUE(dry.skipped.empty());

  // A run chosen before the mount and the program came removes the other
  // projects' folders and leaves those two, each with its reason.
  std::vector<CleanTarget> chosen;
  for (const auto& l : leftOut) chosen.push_back(*findTarget(earlier, l.id));
  const auto report = service().clean(chosen, DryRun::no, Force::no);
  EXPECT_EQ(report.partial, (std::vector<std::string>{"per-project-node_modules", "per-project-.venv"}));
  std::vector<std::pair<std::string, std::string>> skips;
  for (const auto& s : report.skipped) skips.emplace_back(s.id, s.reason);
  EXPECT_EQ(skips, (std::vector<std::pair<std::string, std::string>>{{leftOut[0].id, leftOut[0].reason},
                                                                     {leftOut[1].id, leftOut[1].reason}}));
  for (const auto& l : leftOut) {
    EXPECT_FALSE(fs::exists(l.kept)) << l.id;
    EXPECT_TRUE(fs::exists(l.left)) << l.id;
  }
  EXPECT_TRUE(fs::exists(mounted / "m/index.js"));
  EXPECT_TRUE(fs::exists(tree / "elsewhere/pip/wheels/big.whl"));
}

TEST_F(CleanServiceTest, ScanKeepsOnlyTheEnabledFamiliesWhileDetectionLooksAtAll) {
  env.enabledFamilies = std::set<Family>{Family::androidGradle};
  const auto targets = service().scan();
  EXPECT_EQ(pathTargetIDs(targets), (std::set<std::string>{"gradle-caches", "konan"}));
  for (const auto& t : targets) EXPECT_EQ(t.family(), Family::androidGradle) << t.id();

  env.enabledFamilies = std::set<Family>{};
  EXPECT_TRUE(service().scan().empty());

  const auto families = service().detectFamilies();
  for (const Family f : {Family::xcodeCore, Family::androidGradle, Family::macosGeneral, Family::flutterDart}) {
    EXPECT_TRUE(families.contains(f)) << rawValue(f);
  }
  // Its folder exists, but holds nothing.
  EXPECT_FALSE(families.contains(Family::cocoapods));
}

TEST_F(CleanServiceTest, ScansAndDetectsWithTheTableOfItsPlatform) {
  // The same tool cache where each system keeps it; no XDG folder of this
  // process lies inside the fixture home, so none moves anything.
  tree.file("home/Library/Caches/pip/http/a", 8192);
  tree.file("home/.cache/pip/http/b", 4096);
  tree.file("home/.config/Code/CachedData/c", 4096);
  const auto pathsOf = [&](const std::vector<CleanTarget>& targets, const std::string& id) {
    std::vector<fs::path> paths;
    for (const auto& t : targets) {
      if (t.id() == id) paths = t.kind().paths();
    }
    return paths;
  };

  EXPECT_EQ(service().platform(), currentPlatform());
  const CleanService mac(env, probe, runner(), RegistryPlatform::macos);
  const CleanService linux(env, probe, runner(), RegistryPlatform::linux);
  EXPECT_EQ(mac.platform(), RegistryPlatform::macos);
  EXPECT_EQ(pathsOf(mac.scan(), "pip-cache"), std::vector<fs::path>{tree / "home/Library/Caches/pip"});
  EXPECT_EQ(pathsOf(linux.scan(), "pip-cache"), std::vector<fs::path>{tree / "home/.cache/pip"});
  EXPECT_TRUE(pathsOf(mac.scan(), "vscode-caches").empty());
  EXPECT_EQ(pathsOf(linux.scan(), "vscode-caches"), std::vector<fs::path>{tree / "home/.config/Code/CachedData"});

  // Detection looks with the same table: a Unity build cache where Linux keeps
  // it is a game-engine family on Linux only.
  tree.file("home/.cache/unity3d/bee/x", 4096);
  EXPECT_FALSE(mac.detectFamilies().contains(Family::gameEngines));
  EXPECT_TRUE(linux.detectFamilies().contains(Family::gameEngines));
}

TEST_F(CleanServiceTest, AllowedRootsNeverTakeTheWholeSystemNorTheFoldersAboveHome) {
  env.flutterBinCache.reset();
  const fs::path home = tree / "home";
  const fs::path work = tree.dir("work");
  tree.link("worklink", work);
  struct Case {
    const char* what;
    fs::path home;
    fs::path tmpDir;
    std::vector<std::string> projectRoots;
    std::vector<fs::path> roots;
  };
  const Case cases[] = {
      {"home and its own temporary folder", home, tree / "tmp", {}, {home, tree / "tmp"}},
      {"a temporary folder of /", home, "/", {}, {home}},
      {"a temporary folder holding home", home, tree.root(), {}, {home}},
      {"a temporary folder that is home", home, home, {}, {home}},
      {"a relative temporary folder", home, "tmp", {}, {home}},
      {"a home of /", "/", tree / "tmp", {}, {tree / "tmp"}},
      {"a relative home", "home", tree / "tmp", {}, {tree / "tmp"}},
      {"project folders of the user, through a link too",
       home,
       tree / "tmp",
       {(tree / "worklink").string(), "~/work", "/", (tree / "missing").string()},
       {home, tree / "tmp", work}},
  };
  for (const auto& c : cases) {
    env.home = c.home;
    env.tmpDir = c.tmpDir;
    env.projectRoots = c.projectRoots;
    EXPECT_EQ(service().allowedRoots(), c.roots) << c.what;
  }
}

TEST_F(CleanServiceTest, OnlyTheUsersOwnProjectFoldersAreRoots) {
  const fs::path mine = tree.dir("mine");
  const fs::path theirs = tree.dir("theirs");
  test::openPathForEveryone(mine);
  test::openPathForEveryone(theirs);
  const int rc = test::runUnprivileged([&] {
    // The child is now another user, who owns only "mine".
    if (::mkdir((mine / "p").c_str(), 0755) != 0) return 10;
    env.projectRoots = {(mine / "p").string(), theirs.string()};
    const auto roots = service().allowedRoots();
    return std::ranges::count(roots, mine / "p") == 1 && std::ranges::count(roots, theirs) == 0 ? 0 : 1;
  });
  if (rc == -1) GTEST_SKIP() << "cannot drop privileges";
  EXPECT_EQ(rc, 0);
}

// /home linked to /var/home, a workspace on another disk: the paths of every
// target are built from the resolved folders, so the removal meets no link
// above them and goes ahead.
TEST_F(CleanServiceTest, HomeAndProjectRootsReachedThroughLinksAreCleaned) {
  tree.link("homelink", tree / "home");
  tree.file("disk/work/app/node_modules/left-pad/index.js", 8192);
  tree.write("disk/work/app/package.json", "{}\n");
  test::setModifiedSecondsAgo(tree / "disk/work/app/node_modules", 10 * 86400);
  tree.link("home/workspace", tree / "disk/work");
  env.home = tree / "homelink";
  env.projectRoots = {"~/workspace"};
  env.flutterBinCache.reset();

  std::vector<CleanTarget> chosen;
  for (const auto& t : service().scan()) {
    if (t.id() == "gradle-caches" || t.id() == "per-project-node_modules") chosen.push_back(t);
  }
  ASSERT_EQ(chosen.size(), 2u);
  const auto report = service().clean(chosen, DryRun::no, Force::no);
  EXPECT_EQ(report.deleted, test::idsOf(chosen));
  EXPECT_TRUE(report.skipped.empty()) << report.skipped.front().reason;
  EXPECT_FALSE(fs::exists(tree / "home/.gradle/caches"));
  EXPECT_FALSE(fs::exists(tree / "disk/work/app/node_modules"));
  EXPECT_TRUE(fs::exists(tree / "disk/work/app/package.json"));
}

TEST_F(CleanServiceTest, CleanCommandsRunWithTheRunsHomeAndTemporaryFolder) {
  tree.link("homelink", tree / "home");
  env.home = tree / "homelink";
  const CleanTarget command("say-where", "name", Family::devMisc,
                            CleanKind::command(R"(printf '%s|%s' "$HOME" "$TMPDIR" > "$TMPDIR/where")"), 0,
                            Reversibility::regenerable, RegenCost::rebuild, Level::safe, "");
  // The live shell of the service, with this process's own HOME and TMPDIR
  // quite different.
  const auto report = CleanService(env, probe).clean({command}, DryRun::no, Force::no);
  EXPECT_EQ(report.deleted, std::vector<std::string>{"say-where"});
  EXPECT_EQ(test::readFile(tree / "tmp/where"), (tree / "home").string() + "|" + (tree / "tmp").string());
}

}  // namespace
}  // namespace vorn
