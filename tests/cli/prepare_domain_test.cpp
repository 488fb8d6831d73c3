#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "cli/fixture_home.hpp"

namespace vorn::test {
namespace {

using nlohmann::json;
namespace fs = std::filesystem;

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

  const CliRun scan = fixture.runner().run({"scan", "--domain", "prepare", "--json"});
  ASSERT_EQ(scan.exitCode, 0) << scan.err;
  const json plan = json::parse(scan.out);
  EXPECT_EQ(idsOf(plan), std::vector<std::string>{"leftover:com.example.gone"});
  EXPECT_EQ(plan["targets"][0]["family"], "appLeftovers");

  EXPECT_EQ(
      idsOf(json::parse(fixture.runner().run({"scan", "--domain", "prepare", "--json", "--only", "Leftovers"}).out)),
      std::vector<std::string>{"leftover:com.example.gone"});
  EXPECT_TRUE(
      idsOf(json::parse(fixture.runner().run({"scan", "--domain", "prepare", "--json", "--only", "js"}).out)).empty());

  const auto before = snapshot(fixture.root());
  const CliRun refused = fixture.runner().run({"clean", "--domain", "prepare", "--ids", "leftover:com.example.gone"});
  EXPECT_EQ(refused.exitCode, 2);
  EXPECT_EQ(snapshot(fixture.root()), before);

  const CliRun clean =
      fixture.runner().run({"clean", "--domain", "prepare", "--ids", "leftover:com.example.gone", "--yes", "--json"});
  ASSERT_EQ(clean.exitCode, 0) << clean.err;
  EXPECT_EQ(json::parse(clean.out)["deleted"], json::array({"leftover:com.example.gone"}));
  EXPECT_FALSE(fs::exists(leftover));
  EXPECT_TRUE(fs::exists(fixture.npmCache()));
}

}  // namespace
}  // namespace vorn::test
