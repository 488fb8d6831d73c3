#include "prepare/installed_apps.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "kit/prepare/plist_fixtures.hpp"

namespace vorn {
namespace {

using test::binaryPlist;
using test::makeBundle;
using test::TempTree;
using test::xmlPlist;

std::vector<AppInfo> sortedByURL(std::vector<AppInfo> apps) {
  std::sort(apps.begin(), apps.end(), [](const AppInfo& a, const AppInfo& b) { return a.url < b.url; });
  return apps;
}

TEST(InstalledAppsTest, StandardAppDirs) {
  EXPECT_EQ(InstalledApps::standardAppDirs("/Users/u"),
            (std::vector<std::filesystem::path>{"/Applications", "/Applications/Utilities", "/System/Applications",
                                                "/System/Applications/Utilities", "/Users/u/Applications"}));
}

TEST(InstalledAppsTest, ListsBundlesWithAReadableIdentifier) {
  TempTree tree;
  const auto xml = makeBundle(tree, "A/Xml.app", xmlPlist({{"CFBundleIdentifier", "com.example.xml"}}));
  const auto bin = makeBundle(tree, "A/Bin.app", binaryPlist({{"CFBundleIdentifier", "com.example.bin"}}));
  const auto old = makeBundle(tree, "A/Old.app", "{ CFBundleIdentifier = com.example.old; }");
  const auto spaced = makeBundle(tree, "A/My Tool.app",
                                 xmlPlist({{"CFBundleIdentifier", "com.example.tool"}, {"CFBundleName", "Other"}}));
  makeBundle(tree, "A/Damaged.app", "<?xml version=\"1.0\"?><plist><dict><key>CFBundleIdentifier</key>");
  makeBundle(tree, "A/NoID.app", xmlPlist({{"CFBundleName", "NoID"}}));
  makeBundle(tree, "A/.Hidden.app", xmlPlist({{"CFBundleIdentifier", "com.example.hidden"}}));
  makeBundle(tree, "A/Upper.APP", xmlPlist({{"CFBundleIdentifier", "com.example.upper"}}));
  makeBundle(tree, "A/NotAnApp", xmlPlist({{"CFBundleIdentifier", "com.example.folder"}}));
  tree.dir("A/Empty.app");
  tree.write("A/File.app", "not a bundle");
  const auto link = tree.link("A/Link.app", tree / "A/Xml.app");

  const auto apps = sortedByURL(InstalledApps::scan({tree / "A"}));
  EXPECT_EQ(apps, (std::vector<AppInfo>{
                      {bin, "com.example.bin", "Bin"},
                      {link, "com.example.xml", "Link"},  // read through the link
                      {spaced, "com.example.tool", "My Tool"},
                      {old, "com.example.old", "Old"},
                      {xml, "com.example.xml", "Xml"},
                  }));
}

TEST(InstalledAppsTest, FoldersInOrderDuplicatesKeptMissingFoldersSkipped) {
  TempTree tree;
  const auto first = makeBundle(tree, "B/Tool.app", xmlPlist({{"CFBundleIdentifier", "com.example.tool"}}));
  const auto second = makeBundle(tree, "A/Tool.app", xmlPlist({{"CFBundleIdentifier", "com.example.tool"}}));
  const auto apps =
      InstalledApps::scan({tree / "missing", tree / "B", tree / "A/Tool.app/Contents/Info.plist", tree / "A"});
  EXPECT_EQ(apps, (std::vector<AppInfo>{{first, "com.example.tool", "Tool"}, {second, "com.example.tool", "Tool"}}));
}

}  // namespace
}  // namespace vorn
