#include "prepare/app_data.hpp"

#include <gtest/gtest.h>

#include "support/temp_tree.hpp"

namespace vorn {
namespace {

using test::TempTree;

const char* const kLocations[] = {
    "Library/Application Support/com.example.gone",
    "Library/Caches/com.example.gone",
    "Library/Containers/com.example.gone",
    "Library/HTTPStorages/com.example.gone",
    "Library/Logs/com.example.gone",
    "Library/Saved Application State/com.example.gone.savedState",
    "Library/Preferences/com.example.gone.plist",
};

TEST(AppDataTest, EachLocationAloneIsFound) {
  for (const char* location : kLocations) {
    TempTree home;
    home.file(location, 10);
    EXPECT_EQ(AppData::leftoverPaths("com.example.gone", home.root()), std::vector{home / location}) << location;
  }
}

TEST(AppDataTest, AllLocationsInOrder) {
  TempTree home;
  std::vector<std::filesystem::path> expected;
  for (const char* location : kLocations) expected.push_back(home.dir(location));
  home.dir("Library/Caches/com.example.other");
  EXPECT_EQ(AppData::leftoverPaths("com.example.gone", home.root()), expected);
  EXPECT_TRUE(AppData::leftoverPaths("com.example.none", home.root()).empty());
}

TEST(AppDataTest, IdentifiersThatAreNoPlainFileNameHaveNoLocations) {
  TempTree home;
  home.dir("Library/Caches/x");
  home.dir("Documents");
  for (const char* id : {"", ".", "..", "../../Documents", "x/..", "/"}) {
    EXPECT_TRUE(AppData::leftoverPaths(id, home.root()).empty()) << id;
  }
}

TEST(AppDataTest, OrphanRules) {
  struct Case {
    const char* id;
    StringSet installed;
    bool orphan;
  };
  const Case cases[] = {
      {"com.example.app", {}, true},
      {"com.example", {}, false},                               // two pieces
      {"com.1password.x", {}, false},                           // a piece starting with a digit
      {"com.exa mple.app", {}, false},                          // a space
      {"com.exämple.app", {}, false},                           // non-ASCII
      {"com..app", {}, false},                                  // an empty piece
      {"com.example.my-app_2", {}, true},                       // "-", "_" and digits after the first letter
      {"com.apple.Safari", {}, false},                          // Apple
      {"com.appleseed.tool", {}, false},                        // begins with "com.apple"
      {"group.com.apple.notes", {}, false},                     //
      {"x.y.com.apple.z", {}, false},                           // ".com.apple." inside
      {"org.cups.printer", {}, false},                          //
      {"org.python.python", {}, false},                         //
      {"org.chromium.Chromium", {}, false},                     //
      {"com.example.app", {"com.example.app"}, false},          // installed
      {"com.example.app.helper2", {"com.example.app"}, false},  // helper of an installed app
      {"com.example.application", {"com.example.app"}, true},   // a longer piece is no helper
      {"org.swift.swiftpm", {}, false},                         // updaters and toolchains
      {"com.android.tools", {}, false},
      {"com.google.GoogleUpdater", {}, false},
      {"com.google.Keystone.Agent", {}, false},
      {"com.google.SoftwareUpdate", {}, false},
      {"com.microsoft.autoupdate2", {}, false},
      {"com.google.drive", {}, true},                      // an orphan unless Chrome is installed
      {"com.google.drive", {"com.google.Chrome"}, false},  // companion of Chrome
      {"com.example.app.ShipIt", {}, false},               // helper suffixes
      {"com.example.app.Helper", {}, false},
      {"com.example.app.quicklook", {}, false},
      {"com.example.app.thumbnail", {}, false},
      {"com.example.app.binarycookies", {}, false},
      {"com.example.app.helper", {}, true},  // suffixes are case-sensitive
  };
  for (const auto& c : cases) EXPECT_EQ(AppData::isOrphanBundleID(c.id, c.installed), c.orphan) << c.id;
}

}  // namespace
}  // namespace vorn
