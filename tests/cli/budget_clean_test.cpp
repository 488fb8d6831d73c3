#include <algorithm>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "cli/fixture_home.hpp"

namespace vorn::test {
namespace {

using nlohmann::json;
namespace fs = std::filesystem;

std::vector<std::string> sortedIds(const json& list) {
  std::vector<std::string> out = list.get<std::vector<std::string>>();
  std::ranges::sort(out);
  return out;
}

TEST(BudgetClean, AGoalThatHoldsAlreadyTakesNothing) {
  const FixtureHome fixture;
  const auto before = snapshot(fixture.root());
  const CliRun run = fixture.runner().run({"clean", "--until-free", "1B", "--json"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(snapshot(fixture.root()), before);
  const json doc = json::parse(run.out);
  EXPECT_EQ(doc["deleted"], json::array());
  EXPECT_EQ(doc["freedBytes"], 0);
  EXPECT_EQ(doc["goal"], "1B");
  EXPECT_EQ(doc["goalBytes"], 1);
  EXPECT_EQ(doc["goalReached"], true);
  EXPECT_GT(doc["freeBefore"].get<std::int64_t>(), 0);

  const CliRun human = fixture.runner().run({"clean", "--until-free", "1B"});
  ASSERT_EQ(human.exitCode, 0) << human.err;
  EXPECT_NE(human.out.find("holds already"), std::string::npos) << human.out;
}

TEST(BudgetClean, AGoalOutOfReachTakesThePreselectionButNothingAggressive) {
  const FixtureHome fixture;
  const CliRun dry = fixture.runner().run({"clean", "--until-free", "99%", "--dry-run"});
  ASSERT_EQ(dry.exitCode, 0) << dry.err;
  EXPECT_NE(dry.out.find("predicted free afterwards"), std::string::npos) << dry.out;
  EXPECT_TRUE(fs::exists(fixture.npmCache()));

  const CliRun run = fixture.runner().run({"clean", "--until-free", "99%", "--yes", "--json"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const json doc = json::parse(run.out);
  EXPECT_EQ(sortedIds(doc["deleted"]),
            (std::vector<std::string>{"cargo-registry", "npm-cache", "per-project-node_modules"}));
  EXPECT_TRUE(fs::exists(fixture.konan()));
  EXPECT_EQ(doc["goal"], "99%");
  EXPECT_EQ(doc["goalReached"], false);
  EXPECT_TRUE(doc["freeBefore"].is_number_integer());
  EXPECT_TRUE(doc["freeAfter"].is_number_integer());
  EXPECT_GE(doc["predictedFree"].get<std::int64_t>(), doc["freeBefore"].get<std::int64_t>());

  const json history = json::parse(fixture.runner().run({"history", "--json"}).out);
  ASSERT_EQ(history["runs"].size(), 1u);
  EXPECT_EQ(history["runs"][0]["goal"], "99%");
  EXPECT_EQ(history["runs"][0]["freeBefore"], doc["freeBefore"]);
}

TEST(BudgetClean, AGoalThatMeansNothingIsAUsageError) {
  const FixtureHome fixture;
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"clean", "--until-free", "20 parsecs"},
           {"clean", "--until-free", "150%"},
           {"clean", "--until-free", "10%", "--ids", "npm-cache"},
       }) {
    const CliRun run = fixture.runner().run(args);
    EXPECT_EQ(run.exitCode, 2) << args[2];
    EXPECT_TRUE(fs::exists(fixture.npmCache()));
  }
}

}  // namespace
}  // namespace vorn::test
