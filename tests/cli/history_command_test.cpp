#include <algorithm>
#include <fstream>
#include <thread>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "cli/fixture_home.hpp"

namespace vorn::test {
namespace {

using nlohmann::json;
namespace fs = std::filesystem;

json history(const FixtureHome& fixture) {
  const CliRun run = fixture.runner().run({"history", "--json"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  return json::parse(run.out);
}

TEST(HistoryCommand, EveryCleanRunIsRecordedWithWhatEachTargetFreed) {
  const FixtureHome fixture;
  EXPECT_EQ(history(fixture)["runs"], json::array());
  ASSERT_EQ(fixture.runner().run({"clean", "--ids", "npm-cache", "--yes"}).exitCode, 0);
  CliRunner scheduled = fixture.runner();
  scheduled.setVariable("VORN_RUN_SOURCE", "schedule");
  const CliRun second = scheduled.run({"clean", "--ids", "cargo-registry,konan", "--yes", "--json"});
  ASSERT_EQ(second.exitCode, 0) << second.err;
  // A dry run frees nothing and is not a run.
  ASSERT_EQ(fixture.runner().run({"clean", "--dry-run"}).exitCode, 0);

  const json doc = history(fixture);
  ASSERT_EQ(doc["runs"].size(), 2u) << doc.dump(2);
  const json& newest = doc["runs"][0];
  EXPECT_EQ(newest["source"], "schedule");
  EXPECT_EQ(newest["freedBytes"], json::parse(second.out)["freedBytes"]);
  std::vector<std::string> ids;
  for (const auto& t : newest["targets"]) {
    ids.push_back(t["id"]);
    EXPECT_EQ(t["outcome"], "deleted");
    EXPECT_GT(t["freedBytes"].get<std::int64_t>(), 0);
  }
  std::ranges::sort(ids);
  EXPECT_EQ(ids, (std::vector<std::string>{"cargo-registry", "konan"}));
  EXPECT_EQ(doc["runs"][1]["source"], "cli");
  EXPECT_EQ(doc["totalFreedBytes"].get<std::int64_t>(),
            doc["runs"][0]["freedBytes"].get<std::int64_t>() + doc["runs"][1]["freedBytes"].get<std::int64_t>());

  const CliRun human = fixture.runner().run({"history"});
  ASSERT_EQ(human.exitCode, 0) << human.err;
  EXPECT_NE(human.out.find("Total freed"), std::string::npos) << human.out;
  EXPECT_NE(human.out.find("schedule"), std::string::npos) << human.out;
}

TEST(HistoryCommand, TwoCleanRunsAtOnceAreBothRecorded) {
  const FixtureHome fixture;
  CliRun first;
  CliRun second;
  std::thread a([&] { first = fixture.runner().run({"clean", "--ids", "npm-cache", "--yes"}); });
  std::thread b([&] { second = fixture.runner().run({"clean", "--ids", "konan", "--yes"}); });
  a.join();
  b.join();
  ASSERT_EQ(first.exitCode, 0) << first.err;
  ASSERT_EQ(second.exitCode, 0) << second.err;
  EXPECT_EQ(first.err.find("history"), std::string::npos) << first.err;
  EXPECT_EQ(second.err.find("history"), std::string::npos) << second.err;
  std::vector<std::string> ids;
  const json doc = history(fixture);
  for (const auto& r : doc["runs"]) ids.push_back(r["targets"][0]["id"]);
  std::ranges::sort(ids);
  EXPECT_EQ(ids, (std::vector<std::string>{"konan", "npm-cache"})) << doc.dump(2);
}

TEST(HistoryCommand, ADamagedHistoryIsSetAsideAndTheUserToldOnce) {
  const FixtureHome fixture;
  const fs::path file = fixture.home() / ".local/state/vorn/history.sqlite";
  fs::create_directories(file.parent_path());
  { std::ofstream(file) << std::string(4096, '#'); }

  const CliRun run = fixture.runner().run({"clean", "--ids", "npm-cache", "--yes"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_FALSE(fs::exists(fixture.npmCache()));
  EXPECT_NE(run.err.find("history.sqlite.damaged-"), std::string::npos) << run.err;
  const CliRun again = fixture.runner().run({"history", "--json"});
  EXPECT_EQ(again.err, "");
  EXPECT_EQ(json::parse(again.out)["runs"].size(), 1u);
  std::size_t aside = 0;
  for (const auto& e : fs::directory_iterator(file.parent_path())) {
    if (e.path().filename().string().starts_with("history.sqlite.damaged-")) ++aside;
  }
  EXPECT_EQ(aside, 1u);
}

}  // namespace
}  // namespace vorn::test
