#include "prepare/prepare_service.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>

#include "engine/plan_selection.hpp"
#include "kit/prepare/plist_fixtures.hpp"
#include "registry/cleaner_registry.hpp"
#include "registry/prepare_registry.hpp"
#include "support/fixed_now.hpp"
#include "util/l10n.hpp"

namespace vorn {
namespace {

using namespace std::chrono;
using test::makeBundle;
using test::TempTree;
using test::xmlPlist;

using test::kNow;

std::vector<std::string> sortedIDs(const std::vector<CleanTarget>& targets) {
  std::vector<std::string> ids;
  for (const auto& t : targets) ids.push_back(t.id());
  std::sort(ids.begin(), ids.end());
  return ids;
}

// A home folder with its own Applications folder: one old application with
// data, one recently used one, leftovers of an uninstalled application and of
// the recent one, and one old simulator runtime.
struct ServiceFixture {
  TempTree tree;
  Environment env;
  std::filesystem::path apps;
  std::vector<std::string> commands;
  std::mutex commandsLock;

  ServiceFixture() {
    env.home = tree.dir("home");
    env.tmpDir = tree.dir("tmp");
    apps = tree.dir("home/Applications");
    makeBundle(tree, "home/Applications/Old.app", xmlPlist({{"CFBundleIdentifier", "com.example.old"}}));
    tree.file("home/Applications/Old.app/Contents/MacOS/Old", 30000);
    makeBundle(tree, "home/Applications/Keep.app", xmlPlist({{"CFBundleIdentifier", "com.example.keep"}}));
    tree.file("home/Applications/Keep.app/Contents/MacOS/Keep", 30000);
    tree.file("home/Library/Caches/com.example.old/data", 8000);
    tree.file("home/Library/Caches/com.example.keep/data", 8000);
    tree.file("home/Library/Caches/com.example.gone/data", 8000);
    tree.file("home/Library/Preferences/com.example.gone.plist", 500);
  }

  PrepareService service(std::optional<std::vector<std::filesystem::path>> indexDirs = std::nullopt) {
    auto metadata = std::make_shared<StubAppMetadata>(
        std::map<std::string, system_clock::time_point>{{"Old.app", kNow - days{400}}, {"Keep.app", kNow}});
    auto lister = [] {
      return std::vector<SimRuntime>{{"RT-OLD", "iOS 15.0", 5000, true, kNow - days{400}},
                                     {"RT-NEW", "iOS 18.0", 6000, true, kNow}};
    };
    auto run = [this](const std::string& line) {
      std::lock_guard lock(commandsLock);
      commands.push_back(line);
      return 0;
    };
    return PrepareService(
        env, std::make_shared<StubProcessProbe>(std::vector<std::string>{}, std::vector<std::string>{}), run, 6, kNow,
        std::move(metadata), lister, indexDirs ? indexDirs : std::optional(std::vector{apps}),
        SystemFolders::under(tree / "root"), std::make_shared<StubSandboxProbe>());
  }
};

TEST(PrepareServiceTest, ScansAndCleansAFixtureHome) {
  ServiceFixture f;
  const auto service = f.service();
  int progressCalls = 0;
  const auto targets = service.scan([&](const ScanProgress& p) {
    ++progressCalls;
    EXPECT_EQ(p.total, 6u);
  });
  EXPECT_EQ(progressCalls, 6);
  EXPECT_EQ(sortedIDs(targets),
            (std::vector<std::string>{"app:com.example.old", "leftover:com.example.gone", "sim-runtime:RT-OLD"}));

  const auto report = service.clean(targets, DryRun::no, Force::no);
  EXPECT_EQ(std::set<std::string>(report.deleted.begin(), report.deleted.end()),
            (std::set<std::string>{"app:com.example.old", "leftover:com.example.gone", "sim-runtime:RT-OLD"}));
  EXPECT_TRUE(report.skipped.empty());
  EXPECT_TRUE(report.errors.empty());
  EXPECT_FALSE(std::filesystem::exists(f.apps / "Old.app"));
  EXPECT_FALSE(std::filesystem::exists(f.tree / "home/Library/Caches/com.example.old"));
  EXPECT_FALSE(std::filesystem::exists(f.tree / "home/Library/Caches/com.example.gone"));
  EXPECT_FALSE(std::filesystem::exists(f.tree / "home/Library/Preferences/com.example.gone.plist"));
  EXPECT_TRUE(std::filesystem::exists(f.apps / "Keep.app"));
  EXPECT_TRUE(std::filesystem::exists(f.tree / "home/Library/Caches/com.example.keep"));
  EXPECT_EQ(f.commands, std::vector<std::string>{"xcrun simctl runtime delete RT-OLD"});
}

// The leftovers of a removed Flatpak application and of a removed snap are
// found and removed through the guard and the executor like every target, and
// are not preselected.
TEST(PrepareServiceTest, LinuxLeftoversAreFoundAndRemoved) {
  ServiceFixture f;
  f.tree.dir("home/.local/share/flatpak/app/org.example.Kept");
  f.tree.file("home/.var/app/org.example.Kept/data", 4000);
  f.tree.file("home/.var/app/org.example.Gone/data", 4000);
  f.tree.dir("root/snap/kept/1");
  f.tree.file("home/snap/kept/1/x", 4000);
  f.tree.file("home/snap/gone/common/x", 4000);
  const auto service = f.service();
  auto targets = service.scan();
  std::erase_if(targets, [](const CleanTarget& t) { return t.family() != Family::appLeftovers; });
  ASSERT_EQ(sortedIDs(targets),
            (std::vector<std::string>{"flatpak:org.example.Gone", "leftover:com.example.gone", "snap:gone"}));
  for (const auto& t : targets) {
    EXPECT_EQ(PlanSelection::isPreselected(t), t.id().starts_with("leftover:")) << t.id();
  }
  // Started since the scan: kept, forced or not.
  const PrepareService running(
      f.env,
      std::make_shared<StubProcessProbe>(std::vector<std::string>{},
                                         std::vector<std::string>{"bwrap --args 40 org.example.Gone"}),
      [](const std::string&) { return 0; }, 6, kNow,
      std::make_shared<StubAppMetadata>(std::map<std::string, system_clock::time_point>{}),
      [] { return std::vector<SimRuntime>{}; }, std::vector{f.apps}, SystemFolders::under(f.tree / "root"),
      std::make_shared<StubSandboxProbe>(std::set<std::string, std::less<>>{"gone"}));
  const auto refused = running.clean(targets, DryRun::yes, Force::yes);
  EXPECT_EQ(refused.deleted, std::vector<std::string>{"leftover:com.example.gone"});
  std::set<std::string> reasons;
  for (const auto& skip : refused.skipped) reasons.insert(skip.reason);
  EXPECT_EQ(reasons, (std::set<std::string>{
                         L10n::t("exec.skip.appRunning", (f.tree / "home/.var/app/org.example.Gone").string()),
                         L10n::t("exec.skip.appRunning", (f.tree / "home/snap/gone").string()),
                     }));

  const auto report = service.clean(targets, DryRun::no, Force::no);
  EXPECT_EQ(report.deleted.size(), 3u);
  EXPECT_TRUE(report.skipped.empty());
  EXPECT_FALSE(std::filesystem::exists(f.tree / "home/.var/app/org.example.Gone"));
  EXPECT_FALSE(std::filesystem::exists(f.tree / "home/snap/gone"));
  EXPECT_TRUE(std::filesystem::exists(f.tree / "home/.var/app/org.example.Kept/data"));
  EXPECT_TRUE(std::filesystem::exists(f.tree / "home/snap/kept/1/x"));
}

// Old toolchain versions come from the project roots' pins and the managers'
// files, and are removed through the guard and the executor.
TEST(PrepareServiceTest, OldToolchainVersionsAreFoundAndRemoved) {
  ServiceFixture f;
  for (const char* v : {"v16.20.2", "v18.19.0", "v20.11.0", "v21.6.0"}) {
    f.tree.file(std::filesystem::path("home/.nvm/versions/node") / v / "bin/node", 6000);
  }
  f.tree.write("home/.nvm/alias/default", "20\n");
  f.tree.write("home/code/web/.nvmrc", "18\n");
  f.env.projectRoots = {"code"};
  const auto service = f.service();
  auto targets = service.scan();
  std::erase_if(targets, [](const CleanTarget& t) { return t.family() != Family::oldToolchains; });
  ASSERT_EQ(sortedIDs(targets), std::vector<std::string>{"toolchain:nvm/node/v16.20.2"});
  const auto report = service.clean(targets, DryRun::no, Force::no);
  EXPECT_EQ(report.deleted, std::vector<std::string>{"toolchain:nvm/node/v16.20.2"});
  EXPECT_FALSE(std::filesystem::exists(f.tree / "home/.nvm/versions/node/v16.20.2"));
  for (const char* v : {"v18.19.0", "v20.11.0", "v21.6.0"}) {
    EXPECT_TRUE(std::filesystem::exists(f.tree / "home/.nvm/versions/node" / v / "bin/node")) << v;
  }
}

TEST(PrepareServiceTest, InstalledApplicationsComeFromTheIndexFolders) {
  ServiceFixture f;
  // Without the fixture's Applications folder in the index, com.example.keep
  // and com.example.old count as uninstalled and their data as leftovers.
  const auto targets = f.service(std::vector{f.tree.dir("elsewhere")}).scan();
  EXPECT_EQ(sortedIDs(targets), (std::vector<std::string>{"app:com.example.old", "leftover:com.example.gone",
                                                          "leftover:com.example.keep", "sim-runtime:RT-OLD"}));
}

// No application folder at all (any Linux machine, a Mac home read from a
// backup): what is installed is unknown, so no data is taken for that of a
// removed application and no application is proposed.
TEST(PrepareServiceTest, WithoutAnyApplicationFolderNoLeftoverNorAppIsOffered) {
  ServiceFixture f;
  const auto targets = f.service(std::vector{f.tree / "missing", f.tree / "also-missing"}).scan();
  EXPECT_EQ(sortedIDs(targets), std::vector<std::string>{"sim-runtime:RT-OLD"});
}

TEST(PrepareServiceTest, DryRunRemovesNothing) {
  ServiceFixture f;
  const auto service = f.service();
  const auto report = service.clean(service.scan(), DryRun::yes, Force::no);
  EXPECT_EQ(report.deleted.size(), 3u);
  EXPECT_TRUE(std::filesystem::exists(f.apps / "Old.app"));
  EXPECT_TRUE(std::filesystem::exists(f.tree / "home/Library/Caches/com.example.gone"));
  EXPECT_TRUE(f.commands.empty());
}

TEST(PrepareServiceTest, GuardAdmitsHomeAndApplicationsOnly) {
  ServiceFixture f;
  f.env.flutterBinCache = f.tree / "flutter/bin/cache";
  f.env.extraExclusions = {"Library/Caches/mine"};
  const auto guard = f.service().safetyGuard();
  EXPECT_EQ(guard.home(), f.env.home);
  EXPECT_EQ(guard.allowedRoots(),
            (std::vector<std::filesystem::path>{f.env.home, "/Applications", f.tree / "flutter/bin"}));
  f.env.flutterBinCache.reset();
  EXPECT_EQ(f.service().allowedRoots(), (std::vector<std::filesystem::path>{f.env.home, "/Applications"}));
  EXPECT_EQ(guard.protectedPaths(), CleanerRegistry::protectedPaths(f.env));
  EXPECT_EQ(guard.extraExclusions(), f.env.resolvedExtraExclusions());
  EXPECT_TRUE(guard.isDeletable("/Applications/Unprotected.app"));
  EXPECT_FALSE(guard.isDeletable("/Applications"));
  EXPECT_FALSE(guard.isDeletable(f.tree / "tmp/x"));  // the temporary folder is no root here

  const auto outside =
      CleanTarget("app:com.example.far", "far", Family::unusedApps, CleanKind::path({f.tree / "opt/Far.app"}), 1,
                  Reversibility::regenerable, RegenCost::redownload, Level::aggressive, "");
  f.tree.dir("opt/Far.app");
  const auto report = f.service().clean({outside}, DryRun::yes, Force::no);
  ASSERT_EQ(report.skipped.size(), 1u);
  EXPECT_EQ(report.skipped[0].reason, L10n::t("exec.skip.protectedPath", (f.tree / "opt/Far.app").string()));
}

TEST(PrepareServiceTest, DefaultsAreTheLiveCollaborators) {
  Environment env;
  env.home = "/nonexistent-home";
  const PrepareService service(env, nullptr, {}, 6, kNow, nullptr);
  EXPECT_NE(dynamic_cast<const LiveProcessProbe*>(service.probe().get()), nullptr);
  EXPECT_NE(dynamic_cast<const LiveAppMetadata*>(service.metadata().get()), nullptr);
  EXPECT_TRUE(static_cast<bool>(service.runCommand()));
  EXPECT_TRUE(static_cast<bool>(service.simLister()));
  EXPECT_FALSE(service.appIndexDirs());
  EXPECT_EQ(service.system(), SystemFolders{});
  EXPECT_EQ(service.system().snap, "/snap");
  EXPECT_NE(dynamic_cast<const LiveSandboxProbe*>(service.sandbox().get()), nullptr);
}

}  // namespace
}  // namespace vorn
