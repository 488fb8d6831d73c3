#include "prepare/flatpak_leftover_detector.hpp"

#include <gtest/gtest.h>

#include "platform/directory_sizer.hpp"
#include "support/target_ids.hpp"
#include "support/temp_tree.hpp"
#include "util/l10n.hpp"

namespace vorn {
namespace {

using test::TempTree;
namespace fs = std::filesystem;

using test::idsOf;

// A home whose user installation has one application installed, whose data
// folder holds it and two removed applications, beside a system root.
struct FlatpakHome {
  TempTree tree;
  fs::path home = tree.dir("home");
  SystemFolders system = SystemFolders::under(tree / "root");

  FlatpakHome() {
    tree.dir("home/.local/share/flatpak/app/org.example.Kept/current");
    for (const char* id : {"org.example.Kept", "org.example.GoneA", "org.example.GoneB"}) {
      tree.file(fs::path("home/.var/app") / id / "data/state.db", 6000);
    }
  }

  fs::path data(const std::string& id) const { return home / ".var/app" / id; }

  std::vector<CleanTarget> scan(std::vector<std::string> runningFragments = {},
                                std::set<std::string, std::less<>> sandboxed = {}) const {
    return FlatpakLeftoverDetector(
               home, {home / ".local/share/flatpak"}, system,
               std::make_shared<StubProcessProbe>(std::vector<std::string>{}, std::move(runningFragments)),
               std::make_shared<StubSandboxProbe>(std::move(sandboxed)))
        .scan();
  }
};

TEST(FlatpakLeftoverDetectorTest, RemovedApplicationsOfTheUserInstallation) {
  const FlatpakHome f;
  const auto targets = f.scan();
  ASSERT_EQ(idsOf(targets), (std::vector<std::string>{"flatpak:org.example.GoneA", "flatpak:org.example.GoneB"}));
  const auto& t = targets[0];
  EXPECT_EQ(t.name(), L10n::t("cleaner.flatpakLeftover.target", std::string("org.example.GoneA")));
  EXPECT_EQ(t.family(), Family::appLeftovers);
  EXPECT_EQ(t.kind(), CleanKind::path({f.data("org.example.GoneA")}));
  EXPECT_EQ(t.sizeBytes(), DirectorySizer::size(f.data("org.example.GoneA")));
  EXPECT_EQ(t.reversibility(), Reversibility::userData);  // people's data: never preselected
  EXPECT_EQ(t.level(), Level::moderate);
  EXPECT_EQ(t.notes(), L10n::t("cleaner.removedApp.note"));
}

TEST(FlatpakLeftoverDetectorTest, InstalledInTheSystemOrAConfiguredInstallation) {
  FlatpakHome f;
  f.tree.dir("root/var/lib/flatpak/app/org.example.GoneA");
  f.tree.dir("extra/app/org.example.GoneB");
  f.tree.write("root/etc/flatpak/installations.d/extra.conf",
               "# a second installation\n[Installation \"extra\"]\nPath=" + (f.tree / "extra").string() +
                   "\nDisplayName=Extra\n");
  f.tree.write("root/etc/flatpak/installations.d/README", "not read: only .conf files are");
  EXPECT_TRUE(f.scan().empty());
}

TEST(FlatpakLeftoverDetectorTest, WithoutEvidenceNothingIsOffered) {
  struct Case {
    const char* what;
    std::function<void(FlatpakHome&)> arrange;
  };
  const Case cases[] = {
      {"no installation folder at all", [](FlatpakHome& f) { fs::remove_all(f.home / ".local/share/flatpak"); }},
      {"an unparsable installation file",
       [](FlatpakHome& f) { f.tree.write("root/etc/flatpak/installations.d/bad.conf", "[Installation \"x\"\nPath"); }},
      {"an installation without a path",
       [](FlatpakHome& f) {
         f.tree.write("root/etc/flatpak/installations.d/x.conf", "[Installation \"x\"]\nDisplayName=X\n");
       }},
      {"an installation at a relative path",
       [](FlatpakHome& f) {
         f.tree.write("root/etc/flatpak/installations.d/x.conf", "[Installation \"x\"]\nPath=var/x\n");
       }},
  };
  for (const auto& c : cases) {
    FlatpakHome f;
    c.arrange(f);
    EXPECT_TRUE(f.scan().empty()) << c.what;
  }
  // The system installation alone is evidence enough.
  FlatpakHome f;
  fs::remove_all(f.home / ".local/share/flatpak");
  f.tree.dir("root/var/lib/flatpak/app/org.example.Kept");
  EXPECT_EQ(idsOf(f.scan()), (std::vector<std::string>{"flatpak:org.example.GoneA", "flatpak:org.example.GoneB"}));
}

TEST(FlatpakLeftoverDetectorTest, RunningAndProtectedApplicationsAreNotOffered) {
  FlatpakHome f;
  f.tree.file("home/.var/app/org.mozilla.firefox/cache/x", 6000);
  EXPECT_EQ(idsOf(f.scan({"bwrap --args 31 org.example.GoneA"}, {"org.example.GoneB"})), std::vector<std::string>{});
  EXPECT_EQ(idsOf(f.scan({"du -s /home/me/.var/app/org.example.GoneA"}, {"org.example.GoneB"})),
            std::vector<std::string>{});
  // A command line that names a target only glued to other text is not the application.
  EXPECT_EQ(idsOf(f.scan({"vorn clean --ids flatpak:org.example.GoneA"}, {"org.example.GoneB"})),
            std::vector<std::string>{"flatpak:org.example.GoneA"});
}

TEST(FlatpakLeftoverDetectorTest, AnUnreadableInstallationProtectsEveryId) {
  FlatpakHome f;
  f.tree.dir("root/var/lib/flatpak/app");
  test::openPathForEveryone(f.tree.root());
  fs::permissions(f.tree / "root/var/lib/flatpak", fs::perms::owner_all);
  const FlatpakHome* fixture = &f;
  // As another user the home folder still reads, the system installation does not.
  const int status = test::runUnprivileged([fixture] { return fixture->scan().empty() ? 0 : 1; });
  if (status == -1) GTEST_SKIP() << "could not drop privileges";
  EXPECT_EQ(status, 0);
}

}  // namespace
}  // namespace vorn
