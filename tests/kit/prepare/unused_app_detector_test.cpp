/*
 * Checks which application bundles are proposed as unused, and which of their data files go with
 * them. Fixture lays out an Applications folder and a home in a temporary tree, records last-used
 * dates in a map, and hands both to the detector together with a process probe and the protected
 * lists. Most tests pass a probe that answers "not running", so age, identifier, name or size
 * decides the outcome. The running-app test uses the live probe against real processes instead.
 */
#include "prepare/unused_app_detector.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <atomic>
#include <climits>

#include "kit/prepare/plist_fixtures.hpp"
#include "platform/directory_sizer.hpp"
#include "support/fixed_now.hpp"
#include "support/sleeping_copy.hpp"
#include "support/target_ids.hpp"
#include "util/l10n.hpp"

extern char** environ;

namespace vorn {
namespace {

using namespace std::chrono;
using test::makeBundle;
using test::TempTree;
using test::xmlPlist;

using test::kNow;

using test::SleepingCopy;

// Counts the questions it is asked and answers "not running".
class CountingProbe final : public ProcessProbe {
 public:
  // The comma expression counts the call and then yields the answer. The method is const, which is
  // why the counter is mutable.
  bool isRunning(std::string_view) const override { return ++calls, false; }
  bool isRunningUnder(std::string_view) const override { return ++calls, false; }
  std::vector<std::filesystem::path> pathsInUse() const override {
    return ++calls, std::vector<std::filesystem::path>{};
  }
  mutable std::atomic<int> calls = 0;
};

using test::idsOf;

// A test fills tree and dates first and scans afterwards, since detector() passes on the dates as
// they stand at that moment. The tree member comes first because apps and home are created inside
// it.
struct Fixture {
  TempTree tree;
  std::filesystem::path apps = tree.dir("Applications");
  std::filesystem::path home = tree.dir("home");
  std::map<std::string, system_clock::time_point> dates;

  // A bundle with some content and an identifier, last used daysAgo before kNow.
  std::filesystem::path app(const std::string& name, const std::string& id, std::optional<int> daysAgo = 400,
                            std::map<std::string, std::string> extra = {}) {
    // An empty id leaves the key out of the plist altogether. To get a key with an empty value, a
    // test passes it through extra.
    if (!id.empty()) extra["CFBundleIdentifier"] = id;
    const auto bundle = makeBundle(tree, "Applications/" + name, xmlPlist(extra));
    tree.file("Applications/" + name + "/Contents/MacOS/binary", 20000);
    // Dates are keyed by the bundle's file name, extension included. With nullopt nothing is
    // written, so a date the test set beforehand survives.
    if (daysAgo) dates[name] = kNow - days{*daysAgo};
    return bundle;
  }

  UnusedAppDetector detector(std::shared_ptr<const ProcessProbe> probe, int months = 6,
                             StringSet protectedIDs = PrepareRegistry::protectedBundleIDs()) const {
    // The first root, "missing", is not created by the fixture, so these scans also show that an
    // absent applications folder does no harm.
    return UnusedAppDetector({tree / "missing", apps}, home, std::vector<AppInfo>{}, months, kNow,
                             std::make_shared<StubAppMetadata>(dates), std::move(probe), std::move(protectedIDs),
                             PrepareRegistry::protectedNames());
  }
  std::vector<CleanTarget> scan(std::shared_ptr<const ProcessProbe> probe = std::make_shared<CountingProbe>()) const {
    return detector(std::move(probe)).scan();
  }
};

TEST(UnusedAppDetectorTest, ProposesAnOldAppWithItsData) {
  Fixture f;
  const auto bundle = f.app("Old Tool.app", "com.example.old");
  const auto prefs = f.tree.file("home/Library/Preferences/com.example.old.plist", 3000);
  // The parent path is kept because the whole com.example.old folder is expected in the target,
  // not the blob inside it.
  const auto cache = f.tree.file("home/Library/Caches/com.example.old/blob", 9000).parent_path();
  const auto targets = f.scan();
  ASSERT_EQ(targets.size(), 1u);
  const auto& t = targets[0];
  EXPECT_EQ(t.id(), "app:com.example.old");
  EXPECT_EQ(t.name(), L10n::t("cleaner.unusedApp.target", std::string("Old Tool")));
  EXPECT_EQ(t.family(), Family::unusedApps);
  EXPECT_EQ(t.kind(), CleanKind::path({bundle, cache, prefs}));
  EXPECT_EQ(t.sizeBytes(), DirectorySizer::size(bundle) + DirectorySizer::size(cache) + DirectorySizer::size(prefs));
  EXPECT_EQ(t.reversibility(), Reversibility::regenerable);
  EXPECT_EQ(t.regenCost(), RegenCost::redownload);
  EXPECT_EQ(t.level(), Level::aggressive);
  EXPECT_EQ(t.notes(), "Reinstalable. Borrado permanente de la app y sus datos.");

  const auto d = f.detector(std::make_shared<CountingProbe>());
  EXPECT_EQ(d.id(), "unused-apps");
  EXPECT_EQ(d.name(), "Apps grandes sin usar");
  EXPECT_EQ(d.family(), Family::unusedApps);
}

TEST(UnusedAppDetectorTest, AgeBoundaries) {
  Fixture f;
  // Six months count as 6 x 30 = 180 days and the comparison is strict: 180 days exactly is kept,
  // 181 is proposed.
  f.app("Exactly.app", "com.example.exactly", 180);
  f.app("Older.app", "com.example.older", 181);
  f.app("Recent.app", "com.example.recent", 3);
  f.app("Future.app", "com.example.future", -3);
  f.app("Unknown.app", "com.example.unknown", std::nullopt);  // no last-used date at all
  // One nanosecond past the cutoff is enough to be proposed. The date is set by hand because app()
  // takes whole days.
  f.dates["Edge.app"] = kNow - days{180} - nanoseconds{1};
  f.app("Edge.app", "com.example.edge", std::nullopt);
  auto ids = idsOf(f.scan());
  std::sort(ids.begin(), ids.end());
  EXPECT_EQ(ids, (std::vector<std::string>{"app:com.example.edge", "app:com.example.older"}));
  EXPECT_EQ(f.detector(std::make_shared<CountingProbe>()).cutoff(), kNow - days{180});
  EXPECT_EQ(f.detector(std::make_shared<CountingProbe>(), INT_MAX).scan().size(), 0u);  // held, not overflowed
}

TEST(UnusedAppDetectorTest, WithoutIdentifierOnlyTheBundle) {
  Fixture f;
  const auto bundle = f.app("Loose.app", "");
  // This folder matches the app by name alone. Without an identifier that is not taken as proof of
  // ownership, so it stays out of the target.
  f.tree.file("home/Library/Caches/Loose/x", 4000);
  const auto targets = f.scan();
  ASSERT_EQ(targets.size(), 1u);
  EXPECT_EQ(targets[0].id(), "app-path:" + bundle.string());
  EXPECT_EQ(targets[0].kind(), CleanKind::path({bundle}));
}

TEST(UnusedAppDetectorTest, EmptyOrPathLikeIdentifiersNameNoDataFolders) {
  Fixture f;
  const auto empty = f.app("Empty.app", "", 400, {{"CFBundleIdentifier", ""}});
  // Joined to a Library folder, this identifier would climb out of it, and an empty one would name
  // the Library folder itself. Both bundles are still proposed, but without data folders.
  const auto climbing = f.app("Climb.app", "../../../Documents");
  f.tree.file("home/Library/Caches/keep", 4000);
  f.tree.file("home/Documents/mine", 4000);
  auto targets = f.scan();
  std::sort(targets.begin(), targets.end(), [](const auto& a, const auto& b) { return a.id() < b.id(); });
  ASSERT_EQ(targets.size(), 2u);
  EXPECT_EQ(targets[0].id(), "app-path:" + empty.string());
  EXPECT_EQ(targets[0].kind(), CleanKind::path({empty}));
  EXPECT_EQ(targets[1].id(), "app:../../../Documents");
  EXPECT_EQ(targets[1].kind(), CleanKind::path({climbing}));
}

TEST(UnusedAppDetectorTest, NothingOfZeroBytesHiddenOrUpperCase) {
  Fixture f;
  f.tree.dir("Applications/Hollow.app");
  // The old date leaves the empty bundle's zero size as the reason it is dropped.
  f.dates["Hollow.app"] = kNow - days{400};
  f.app(".Hidden.app", "com.example.hidden");
  f.app("Shout.APP", "com.example.shout");
  f.dates["Shout.APP"] = kNow - days{400};
  f.tree.file("Applications/Readme.txt", 5000);
  EXPECT_TRUE(f.scan().empty());
}

TEST(UnusedAppDetectorTest, ProtectedNameDroppedBeforeAnyProbe) {
  Fixture f;
  // The identifiers here are harmless, so the name has to do the work, and the second bundle shows
  // that letter case is ignored.
  f.app("Xcode.app", "com.example.notxcode");
  f.app("VISUAL STUDIO CODE.app", "com.example.vsc");
  const auto probe = std::make_shared<CountingProbe>();
  EXPECT_TRUE(f.scan(probe).empty());
  // Zero calls pins the order of the checks: names are compared before the probe is asked about
  // processes.
  EXPECT_EQ(probe->calls, 0);
}

TEST(UnusedAppDetectorTest, ProtectedIdentifierDropped) {
  Fixture f;
  f.app("Renamed Browser.app", "com.google.Chrome");
  f.app("Other.app", "io.vendor.special");
  EXPECT_EQ(idsOf(f.scan()), (std::vector<std::string>{"app:io.vendor.special"}));
  // The given set replaces the default one, so the two apps swap places: io.vendor.special is
  // dropped and com.google.Chrome is proposed.
  EXPECT_EQ(idsOf(f.detector(std::make_shared<CountingProbe>(), 6, {"io.vendor.special"}).scan()),
            (std::vector<std::string>{"app:com.google.Chrome"}));  // the sets given are the ones applied
}

TEST(UnusedAppDetectorTest, RunningAppsAreNeverProposed) {
  // Each case runs a real process the live probe must find.
  struct Case {
    const char* bundle;
    std::map<std::string, std::string> plist;
    std::filesystem::path (*runAt)(const std::filesystem::path& tmp, const std::filesystem::path& bundle);
  };
  // The cases cover a process named after the bundle, a name with parentheses that would be
  // operators in a pattern, an executable name taken from the plist, and a differently named
  // helper running from inside the bundle.
  const Case cases[] = {
      {"Runner.app", {}, [](const auto& tmp, const auto&) { return tmp / "Runner"; }},
      {"Beta (Preview).app", {}, [](const auto& tmp, const auto&) { return tmp / "Beta (Preview)"; }},
      {"Pretty Name.app",
       {{"CFBundleExecutable", "pretty-exec"}},
       [](const auto& tmp, const auto&) { return tmp / "pretty-exec"; }},
      {"Inside.app", {}, [](const auto&, const auto& bundle) { return bundle / "Contents/MacOS/helper-daemon"; }},
  };
  for (const auto& c : cases) {
    Fixture f;
    const auto bundle = f.app(c.bundle, "com.example.running", 400, c.plist);
    const auto probe = std::make_shared<LiveProcessProbe>();
    // This first scan proves the later empty result comes from the process. The same probe serves
    // both scans, so it has to notice a process started after it was created.
    ASSERT_EQ(f.scan(probe).size(), 1u) << c.bundle;  // proposed while not running
    SleepingCopy running(c.runAt(f.tree / "bin", bundle));
    ASSERT_TRUE(running.started());
    EXPECT_TRUE(f.scan(probe).empty()) << c.bundle;
  }
}

TEST(UnusedAppDetectorTest, WithoutProbeNothingIsProposed) {
  Fixture f;
  f.app("Old.app", "com.example.old");
  // With no probe nobody can say the app is idle, so even one unused for 400 days is withheld.
  EXPECT_TRUE(f.scan(nullptr).empty());
}

}  // namespace
}  // namespace vorn
