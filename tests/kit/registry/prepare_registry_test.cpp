#include "registry/prepare_registry.hpp"
#include "prepare/preparers.hpp"

#include "kit/prepare/plist_fixtures.hpp"
#include "prepare/old_sim_runtime_detector.hpp"
#include "prepare/orphaned_leftover_detector.hpp"
#include "prepare/unused_app_detector.hpp"
#include "registry/cleaner_registry.hpp"
#include "util/text.hpp"

#include <gtest/gtest.h>

namespace vorn {
namespace {

TEST(PrepareRegistryTest, SetsHoldTheProtectedApplications) {
  EXPECT_EQ(PrepareRegistry::protectedBundleIDs().size(), 11u);
  EXPECT_EQ(PrepareRegistry::protectedNames().size(), 14u);
  EXPECT_TRUE(PrepareRegistry::protectedBundleIDs().contains("company.thebrowser.Browser"));
  EXPECT_TRUE(PrepareRegistry::protectedNames().contains("vorn"));
  for (const auto& name : PrepareRegistry::protectedNames()) EXPECT_EQ(name, lowercaseUnicode(name)) << name;
}

TEST(PrepareRegistryTest, BrandPrefix) {
  const std::pair<const char*, std::optional<std::string>> cases[] = {
      {"com.apple.dt.Xcode", "com.apple"},
      {"com.apple", "com.apple"},
      {"org.mozilla.firefox", "org.mozilla"},
      {"com", std::nullopt},
      {"", std::nullopt},
      {"com..x", std::nullopt},
      {".apple.x", std::nullopt},
      {"com.", std::nullopt},
  };
  for (const auto& [id, brand] : cases) EXPECT_EQ(PrepareRegistry::brandPrefix(id), brand) << id;
}

TEST(PrepareRegistryTest, ProtectedBundleIDRules) {
  const std::pair<const char*, bool> cases[] = {
      {"com.apple.dt.Xcode", true},             // listed
      {"com.apple.dt.Xcode.Extension", true},   // helper of a listed identifier
      {"com.google.drive.fileprovider", true},  // brand of a listed identifier
      {"com.microsoft.Word", true},             // brand
      {"company.thebrowser.other", true},       // brand
      {"io.example.Xcode", true},               // last piece, any case
      {"io.example.CODE", true},                // last piece
      {"io.example.ARC", true},                 // last piece
      {"io.example.simulator", true},           // last piece
      {"io.example.VSCode", false},             // the whole last piece counts
      {"io.example.editor", false},             //
      {"com.example.Xcode.", true},             // empty pieces dropped before taking the last
      {"Xcode", true},                          // a single piece: its own lower case is a name
      {"SomethingElse", false},                 // a single piece has no brand
      {"com.apple.dt.Xcodeextra", true},        // brand com.apple
      {"org.mozillaX.firefox2", false},         // brand differs, not a helper
      {"com.googlecode.iterm2.helper", true},   // helper and brand
      {"net.example.iterm", true},              // last piece "iterm"
  };
  for (const auto& [id, expected] : cases) EXPECT_EQ(PrepareRegistry::isProtectedBundleID(id), expected) << id;
}

TEST(PrepareRegistryTest, RulesApplyToTheSetsGiven) {
  const StringSet ids{"io.vendor.Tool"};
  const StringSet names{"keeper"};
  EXPECT_TRUE(PrepareRegistry::isProtectedBundleID("io.vendor.Other", ids, names));    // brand
  EXPECT_TRUE(PrepareRegistry::isProtectedBundleID("net.x.Keeper", ids, names));       // name
  EXPECT_FALSE(PrepareRegistry::isProtectedBundleID("com.apple.Safari", ids, names));  // not in these sets
  EXPECT_FALSE(PrepareRegistry::isProtectedBundleID("io.other.Tool", {}, {}));
}

TEST(PrepareRegistryTest, ProtectedName) {
  EXPECT_TRUE(PrepareRegistry::isProtectedName("Visual Studio Code"));
  EXPECT_TRUE(PrepareRegistry::isProtectedName("VISUAL STUDIO CODE"));
  EXPECT_TRUE(PrepareRegistry::isProtectedName("VORN"));
  EXPECT_FALSE(PrepareRegistry::isProtectedName("Visual Studio"));
  EXPECT_FALSE(PrepareRegistry::isProtectedName(""));
}

TEST(PrepareRegistryTest, UserAppDirs) {
  Environment env;
  env.home = "/Users/someone";
  EXPECT_EQ(PrepareRegistry::userAppDirs(env),
            (std::vector<std::filesystem::path>{"/Applications", "/Users/someone/Applications"}));
}

TEST(PrepareRegistryTest, DetectorsInOrder) {
  test::TempTree tree;
  Environment env;
  env.home = tree.dir("home");
  const auto apps = tree.dir("home/Applications");
  test::makeBundle(tree, "home/Applications/Old.app", test::xmlPlist({{"CFBundleIdentifier", "com.example.old"}}));
  test::makeBundle(tree, "home/Applications/Keep.app", test::xmlPlist({{"CFBundleIdentifier", "com.example.keep"}}));
  const auto now = std::chrono::system_clock::now();
  const auto preparers = PrepareRegistry::makePreparers(
      env, 6, now, std::make_shared<StubAppMetadata>(std::map<std::string, std::chrono::system_clock::time_point>{}),
      [] { return std::vector<SimRuntime>{}; }, std::vector{apps},
      std::make_shared<StubProcessProbe>(std::vector<std::string>{}, std::vector<std::string>{}));
  ASSERT_EQ(preparers.size(), 6u);
  EXPECT_EQ(preparers[0]->id(), "app-leftovers");
  EXPECT_EQ(preparers[1]->id(), "unused-apps");
  EXPECT_EQ(preparers[2]->id(), "sim-runtimes");
  EXPECT_EQ(preparers[3]->id(), "flatpak-leftovers");
  EXPECT_EQ(preparers[4]->id(), "snap-leftovers");
  EXPECT_EQ(preparers[5]->id(), "old-toolchains");
  const auto& leftovers = dynamic_cast<const OrphanedLeftoverDetector&>(*preparers[0]);
  EXPECT_EQ(leftovers.installedBundleIDs(), (StringSet{"com.example.keep", "com.example.old"}));
  EXPECT_EQ(leftovers.protectedBundleIDs(), PrepareRegistry::protectedBundleIDs());
  const auto& unused = dynamic_cast<const UnusedAppDetector&>(*preparers[1]);
  EXPECT_EQ(unused.appDirs(), PrepareRegistry::userAppDirs(env));
  ASSERT_TRUE(unused.installed().has_value());
  EXPECT_EQ(unused.installed()->size(), 2u);
  EXPECT_EQ(unused.now(), now);
  EXPECT_EQ(unused.protectedNames(), PrepareRegistry::protectedNames());
  const auto& runtimes = dynamic_cast<const OldSimRuntimeDetector&>(*preparers[2]);
  EXPECT_EQ(runtimes.now(), now);
  EXPECT_EQ(runtimes.olderThanMonths(), 6);
}

TEST(PrepareRegistryTest, ProtectedPathsAreTheCleanDomains) {
  Environment env;
  env.home = "/Users/someone";
  EXPECT_EQ(PrepareRegistry::prepareProtectedPaths(env), CleanerRegistry::protectedPaths(env));
  EXPECT_FALSE(PrepareRegistry::prepareProtectedPaths(env).empty());
}

}  // namespace
}  // namespace vorn
