#include "prepare/orphaned_leftover_detector.hpp"

#include <gtest/gtest.h>

#include "platform/directory_sizer.hpp"
#include "support/target_ids.hpp"
#include "support/temp_tree.hpp"
#include "util/l10n.hpp"

namespace vorn {
namespace {

using test::TempTree;

using test::idsOf;

OrphanedLeftoverDetector detectorFor(const TempTree& home, StringSet installed = {}) {
  return OrphanedLeftoverDetector(home.root(), std::move(installed), PrepareRegistry::protectedBundleIDs(),
                                  PrepareRegistry::protectedNames());
}

TEST(OrphanedLeftoverDetectorTest, FixedFields) {
  TempTree home;
  const auto detector = detectorFor(home);
  EXPECT_EQ(detector.id(), "app-leftovers");
  EXPECT_EQ(detector.name(), "Restos de apps desinstaladas");
  EXPECT_EQ(detector.family(), Family::appLeftovers);
  EXPECT_TRUE(detector.scan().empty());  // nothing under Library at all
}

TEST(OrphanedLeftoverDetectorTest, LeftoverInEachLocation) {
  const char* const locations[] = {
      "Library/Application Support/com.example.gone",
      "Library/Caches/com.example.gone",
      "Library/Containers/com.example.gone",
      "Library/HTTPStorages/com.example.gone",
      "Library/Logs/com.example.gone",
      "Library/Saved Application State/com.example.gone.savedState",
      "Library/Preferences/com.example.gone.plist",
  };
  for (const char* location : locations) {
    TempTree home;
    const auto path = home.file(std::filesystem::path(location) / "data", 5000).parent_path();
    const auto targets = detectorFor(home).scan();
    ASSERT_EQ(targets.size(), 1u) << location;
    const auto& t = targets[0];
    EXPECT_EQ(t.id(), "leftover:com.example.gone");
    EXPECT_EQ(t.name(), L10n::t("cleaner.leftover.target", std::string("com.example.gone")));
    EXPECT_EQ(t.family(), Family::appLeftovers);
    EXPECT_EQ(t.kind(), CleanKind::path({path}));
    EXPECT_EQ(t.sizeBytes(), DirectorySizer::size(path));
    EXPECT_GT(t.sizeBytes(), 0);
    EXPECT_EQ(t.reversibility(), Reversibility::regenerable);
    EXPECT_EQ(t.regenCost(), RegenCost::redownload);
    EXPECT_EQ(t.level(), Level::moderate);
    EXPECT_EQ(t.notes(), "App no instalada; datos sobrantes.");
  }
}

TEST(OrphanedLeftoverDetectorTest, OneTargetPerIdentifierListingItsLocationsInOrder) {
  TempTree home;
  const auto prefs = home.file("Library/Preferences/com.example.gone.plist", 3000);
  const auto cache = home.file("Library/Caches/com.example.gone/blob", 7000).parent_path();
  const auto targets = detectorFor(home).scan();
  ASSERT_EQ(targets.size(), 1u);
  EXPECT_EQ(targets[0].kind(), CleanKind::path({cache, prefs}));
  EXPECT_EQ(targets[0].sizeBytes(), DirectorySizer::size(cache) + DirectorySizer::size(prefs));
}

TEST(OrphanedLeftoverDetectorTest, CandidatesAreNamedAsTheFoldersList) {
  TempTree home;
  home.file("Library/Caches/com.example.gone.log", 4000);         // the whole name, extension and all
  home.file("Library/Preferences/com.example.other.json", 4000);  // not a preferences file
  home.file("Library/Preferences/com.example.pref.plist", 4000);  // under com.example.pref
  home.file("Library/Logs/.com.example.hidden", 4000);            // hidden
  home.file("Library/Saved Application State/com.example.win.savedState/x", 4000);
  home.file("Library/Saved Application State/com.example.nope.state/x", 4000);
  home.dir("Library/Logs/com.example.empty");  // measures 0 bytes
  EXPECT_EQ(idsOf(detectorFor(home).scan()),
            (std::vector<std::string>{"leftover:com.example.gone.log", "leftover:com.example.pref",
                                      "leftover:com.example.win"}));
}

TEST(OrphanedLeftoverDetectorTest, ProtectedInstalledAndNonOrphansProduceNothing) {
  TempTree home;
  for (const char* id : {
           "com.apple.Notes",          // Apple
           "com.google.drive",         // brand of a protected identifier
           "org.mozilla.thunderbird",  // brand
           "com.example.app.helper2",  // helper of an installed application
           "com.example.app",          // installed
           "io.vendor.Xcode",          // ends in a protected name
           "io.vendor.Docker",         // any case
           "com.example",              // too few pieces
           "com.example.zapp.ShipIt",  // helper suffix
       }) {
    home.file(std::filesystem::path("Library/Caches") / id / "data", 4000);
  }
  home.file("Library/Caches/io.vendor.keep/data", 4000);
  home.file("Library/Caches/com.example.zapp/data", 4000);
  EXPECT_EQ(idsOf(detectorFor(home, {"com.example.app"}).scan()),
            (std::vector<std::string>{"leftover:com.example.zapp", "leftover:io.vendor.keep"}));
}

TEST(OrphanedLeftoverDetectorTest, ProtectionUsesTheDetectorsOwnSets) {
  TempTree home;
  home.file("Library/Caches/com.apple.Notes/data", 4000);  // never an orphan, whatever the sets
  home.file("Library/Caches/io.vendor.tool/data", 4000);
  home.file("Library/Caches/io.other.Keeper/data", 4000);
  home.file("Library/Caches/net.example.thing/data", 4000);
  const OrphanedLeftoverDetector detector(home.root(), StringSet{}, {"io.vendor.main"}, {"keeper"});
  EXPECT_TRUE(detector.isProtected("io.vendor.tool"));
  EXPECT_TRUE(detector.isProtected("io.other.KEEPER"));
  EXPECT_FALSE(detector.isProtected("com.google.drive"));
  EXPECT_EQ(idsOf(detector.scan()), (std::vector<std::string>{"leftover:net.example.thing"}));
}

TEST(OrphanedLeftoverDetectorTest, TargetsComeInAscendingOrder) {
  TempTree home;
  for (const char* id : {"org.zeta.app", "com.beta.app", "net.alpha.app", "com.alpha.app"}) {
    home.file(std::filesystem::path("Library/Logs") / id, 4000);
  }
  EXPECT_EQ(idsOf(detectorFor(home).scan()),
            (std::vector<std::string>{"leftover:com.alpha.app", "leftover:com.beta.app", "leftover:net.alpha.app",
                                      "leftover:org.zeta.app"}));
}

}  // namespace
}  // namespace vorn
