/*
 * Checks the prepare domain through the tool: data left by removed applications and old toolchain
 * versions. Each test plants a small tree, scans it as JSON and compares the complete list of
 * target ids. For application data it then cleans by id and looks at what is gone and what stayed.
 * The tree has to be planted before the scan, and the clean is given the id that the scan has just
 * listed.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "cli/fixture_home.hpp"

namespace vorn::test {
namespace {

using nlohmann::json;
namespace fs = std::filesystem;

// Keeps the plan's order and any duplicates, so comparing with a one-element vector also proves
// that nothing else was listed.
std::vector<std::string> idsOf(const json& plan) {
  std::vector<std::string> ids;
  for (const auto& t : plan["targets"]) ids.push_back(t["id"]);
  return ids;
}

// The prepare domain finds the data an uninstalled application left behind;
// --only filters its targets by family.
TEST(PrepareDomain, ScansFiltersAndRemovesLeftovers) {
  const FixtureHome fixture;
  const fs::path leftover =
      fixture.file("Library/Application Support/com.example.gone/state.db", 20 * 1024).parent_path();
  // With no application folder at all, what is installed is unknown: nothing
  // counts as the data of a removed application.
  EXPECT_TRUE(idsOf(json::parse(fixture.runner().run({"scan", "--domain", "prepare", "--json"}).out)).empty());
  // An empty Applications folder is enough: what is installed is now known to be nothing, so the
  // same data counts as left over in the next scan.
  fs::create_directories(fixture.home() / "Applications");

  const CliRun scan = fixture.runner().run({"scan", "--domain", "prepare", "--json"});
  ASSERT_EQ(scan.exitCode, 0) << scan.err;
  const json plan = json::parse(scan.out);
  ASSERT_EQ(idsOf(plan), std::vector<std::string>{"leftover:com.example.gone"});
  EXPECT_EQ(plan["targets"][0]["family"], "appLeftovers");

  EXPECT_EQ(
      idsOf(json::parse(fixture.runner().run({"scan", "--domain", "prepare", "--json", "--only", "Leftovers"}).out)),
      std::vector<std::string>{"leftover:com.example.gone"});
  EXPECT_TRUE(
      idsOf(json::parse(fixture.runner().run({"scan", "--domain", "prepare", "--json", "--only", "js"}).out)).empty());

  const auto before = snapshot(fixture.root());
  // Without --yes the clean is refused with status 2, and the snapshots show that it touched
  // nothing.
  const CliRun refused = fixture.runner().run({"clean", "--domain", "prepare", "--ids", "leftover:com.example.gone"});
  EXPECT_EQ(refused.exitCode, 2);
  EXPECT_EQ(snapshot(fixture.root()), before);

  const CliRun clean =
      fixture.runner().run({"clean", "--domain", "prepare", "--ids", "leftover:com.example.gone", "--yes", "--json"});
  ASSERT_EQ(clean.exitCode, 0) << clean.err;
  EXPECT_EQ(json::parse(clean.out)["deleted"], json::array({"leftover:com.example.gone"}));
  EXPECT_FALSE(fs::exists(leftover));
  // The npm cache belongs to the clean domain and must survive a clean of the prepare domain.
  EXPECT_TRUE(fs::exists(fixture.npmCache()));
}

// A removed Flatpak application's data is listed, not preselected, and said to
// be removed for good; cleaning it by id removes exactly that folder.
TEST(PrepareDomain, ListsAndRemovesTheDataOfARemovedFlatpakApplication) {
  const FixtureHome fixture;
  fixture.file(".local/share/flatpak/app/org.example.Kept/current/active/metadata", 100);
  fixture.file(".var/app/org.example.Kept/config/settings", 4096);
  // Two steps up from data/state.db lead to .var/app/org.example.Gone, the whole folder the clean
  // must remove. Gone has no folder under flatpak/app, while Kept has one.
  const fs::path gone = fixture.file(".var/app/org.example.Gone/data/state.db", 8192).parent_path().parent_path();

  const CliRun scan = fixture.runner().run({"scan", "--domain", "prepare", "--json"});
  ASSERT_EQ(scan.exitCode, 0) << scan.err;
  const json plan = json::parse(scan.out);
  ASSERT_EQ(idsOf(plan), std::vector<std::string>{"flatpak:org.example.Gone"});
  EXPECT_EQ(plan["targets"][0]["family"], "appLeftovers");
  EXPECT_EQ(plan["targets"][0]["preselected"], false);

  const CliRun table = fixture.runner().run({"scan", "--domain", "prepare"});
  EXPECT_NE(table.out.find("[ ]"), std::string::npos) << table.out;
  EXPECT_NE(table.out.find("flatpak:org.example.Gone"), std::string::npos) << table.out;

  const CliRun clean =
      fixture.runner().run({"clean", "--domain", "prepare", "--ids", "flatpak:org.example.Gone", "--yes", "--json"});
  ASSERT_EQ(clean.exitCode, 0) << clean.err;
  EXPECT_EQ(json::parse(clean.out)["deleted"], json::array({"flatpak:org.example.Gone"}));
  EXPECT_FALSE(fs::exists(gone));
  EXPECT_TRUE(fs::exists(fixture.home() / ".var/app/org.example.Kept/config/settings"));
}

// Old toolchain versions are listed under their own family, which --only names.
TEST(PrepareDomain, ListsOldToolchainVersionsOfTheirOwnFamily) {
  const FixtureHome fixture;
  // 3.12.1 is named by the pyenv version file and 3.11.7 is covered by the project's 3.11, which
  // leaves 3.10.13 as the one old version.
  for (const char* v : {"3.10.13", "3.11.7", "3.12.1"}) {
    fixture.file(fs::path(".pyenv/versions") / v / "bin/python3", 8192);
  }
  fixture.file(".pyenv/version", 0);
  fixture.file("work/app/.python-version", 0);
  // The file calls above create the folders, which ofstream does not. Each temporary stream closes
  // at the end of its statement, so the text is written before the scan.
  std::ofstream(fixture.home() / ".pyenv/version") << "3.12.1\n";
  std::ofstream(fixture.home() / "work/app/.python-version") << "3.11\n";
  // Data of another family: it must not get past --only toolchains.
  fixture.file(".var/app/org.example.Gone/data", 4096);
  fixture.file(".local/share/flatpak/repo/config", 10);

  const CliRun scan = fixture.runner().run({"scan", "--domain", "prepare", "--json", "--only", "toolchains"});
  ASSERT_EQ(scan.exitCode, 0) << scan.err;
  const json plan = json::parse(scan.out);
  ASSERT_EQ(idsOf(plan), std::vector<std::string>{"toolchain:pyenv/python/3.10.13"});
  EXPECT_EQ(plan["targets"][0]["family"], "oldToolchains");
  EXPECT_EQ(plan["targets"][0]["preselected"], false);
}

}  // namespace
}  // namespace vorn::test
