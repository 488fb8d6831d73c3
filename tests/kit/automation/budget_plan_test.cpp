#include "automation/budget_plan.hpp"

#include <gtest/gtest.h>

#include "automation/free_space_source.hpp"

namespace vorn {
namespace {

CleanTarget target(const std::string& id, std::int64_t size, Level level = Level::safe,
                   RegenCost cost = RegenCost::redownload, Reversibility rev = Reversibility::regenerable,
                   bool command = false) {
  return CleanTarget(id, id, Family::devMisc, command ? CleanKind::command("true") : CleanKind::path({"/x/" + id}),
                     size, rev, cost, level, "");
}

std::vector<std::string> ids(const std::vector<CleanTarget>& targets) {
  std::vector<std::string> out;
  for (const auto& t : targets) out.push_back(t.id());
  return out;
}

TEST(FreeSpaceGoal, ParsesSizesAndSharesOfTheFileSystem) {
  struct Case {
    const char* text;
    std::optional<std::int64_t> bytesOf1000GiB;  // nothing: refused
  };
  constexpr std::int64_t GiB = 1024LL * 1024 * 1024;
  const std::vector<Case> cases{
      {"20GiB", 20 * GiB}, {"20 gb", 20 * GiB},  {"1.5G", 3 * GiB / 2}, {"512MB", 512LL * 1024 * 1024},
      {"4096", 4096},      {"2k", 2048},         {"15%", 150 * GiB},    {" 12.5% ", 125 * GiB},
      {"0%", {}},          {"100%", {}},         {"150%", {}},          {"0", {}},
      {"-5GiB", {}},       {"GiB", {}},          {"20 parsecs", {}},    {"", {}},
      {"1e3", {}},         {"99999999999T", {}},
  };
  for (const Case& c : cases) {
    const auto goal = FreeSpaceGoal::parse(c.text);
    ASSERT_EQ(goal.has_value(), c.bytesOf1000GiB.has_value()) << c.text;
    if (goal) {
      EXPECT_EQ(goal->bytes(1000 * GiB), *c.bytesOf1000GiB) << c.text;
    }
  }
}

TEST(BudgetPlan, TakesTheSafestFirstAndStopsAtTheGoal) {
  const std::vector<CleanTarget> targets{
      target("mod-big", 500, Level::moderate),
      target("safe-download-small", 50, Level::safe, RegenCost::redownload),
      target("safe-rebuild", 80, Level::safe, RegenCost::rebuild),
      target("safe-index", 10, Level::safe, RegenCost::reindex),
      target("safe-download-big", 200, Level::safe, RegenCost::redownload),
      target("aggressive", 5000, Level::aggressive),
      target("user-data", 5000, Level::safe, RegenCost::rebuild, Reversibility::userData),
      target("command-unknown", 0, Level::safe, RegenCost::rebuild, Reversibility::regenerable, true),
      target("mod-small", 100, Level::moderate),
  };
  struct Case {
    const char* name;
    std::int64_t free;
    const char* goal;
    std::vector<std::string> taken;
    bool reaches;
  };
  // A file system of 10,000 bytes.
  const std::vector<Case> cases{
      {"already met", 1000, "1000", {}, true},
      {"one target is enough", 1000, "1005", {"safe-index"}, true},
      {"index, rebuild, then largest download",
       1000,
       "1290",
       {"safe-index", "safe-rebuild", "safe-download-big"},
       true},
      {"moderate only after every safe one",
       1000,
       "1400",
       {"safe-index", "safe-rebuild", "safe-download-big", "safe-download-small", "mod-big"},
       true},
      {"a share of the file system", 1000, "11%", {"safe-index", "safe-rebuild", "safe-download-big"}, true},
      {"never beyond the preselection",
       1000,
       "90%",
       {"safe-index", "safe-rebuild", "safe-download-big", "safe-download-small", "mod-big", "mod-small"},
       false},
  };
  for (const Case& c : cases) {
    const BudgetPlan plan = BudgetPlan::make(targets, *FreeSpaceGoal::parse(c.goal), DiskSpace{10000, c.free});
    EXPECT_EQ(ids(plan.targets), c.taken) << c.name;
    EXPECT_EQ(plan.reachesGoal, c.reaches) << c.name;
    EXPECT_EQ(plan.alreadyMet, c.taken.empty()) << c.name;
    std::int64_t predicted = c.free;
    for (const auto& t : plan.targets) predicted += t.sizeBytes();
    EXPECT_EQ(plan.predictedFree, predicted) << c.name;
  }
}

TEST(BudgetPlan, ReadsFreeSpaceFromAStandIn) {
  const StubFreeSpaceSource source({DiskSpace{100, 10}, std::nullopt});
  const auto first = source.read();
  ASSERT_TRUE(first);
  const BudgetPlan plan = BudgetPlan::make({target("a", 30), target("b", 5)}, *FreeSpaceGoal::parse("20%"), *first);
  EXPECT_EQ(ids(plan.targets), std::vector<std::string>{"a"});
  EXPECT_EQ(plan.goalBytes, 20);
  EXPECT_FALSE(source.read());
  EXPECT_FALSE(source.read());
  EXPECT_TRUE(LiveFreeSpaceSource("/").read());
}

}  // namespace
}  // namespace vorn
