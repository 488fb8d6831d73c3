#include "engine/scan_plan_json.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/execution_report_json.hpp"
#include "util/text.hpp"

namespace vorn {
namespace {

CleanTarget target(std::string id, std::string name, Family family, CleanKind kind, std::int64_t size, Level level,
                   RegenCost cost = RegenCost::redownload, std::string notes = "") {
  return CleanTarget(std::move(id), std::move(name), family, std::move(kind), size, Reversibility::regenerable, cost,
                     level, std::move(notes));
}

std::vector<CleanTarget> fixture() {
  return {
      target("docker-prune", "Docker prune", Family::docker, CleanKind::command("docker system prune -f"), 100,
             Level::aggressive),
      target("docker-data", "Docker data", Family::docker, CleanKind::path({"/d"}), 50, Level::safe),
      // Beyond 2^53: a size that a detour through double would change.
      target("ivy2-cache", "Ivy", Family::jvm, CleanKind::path({"/i"}), 9007199254740993, Level::moderate,
             RegenCost::reindex, "partly measured"),
  };
}

TEST(ScanPlanJSON, EncodesSortedPrettyPrintedJSONWithExactSizes) {
  EXPECT_EQ(ScanPlanJSON(fixture()).encoded(), R"({
  "byFamily": {
    "docker": 150,
    "jvm": 9007199254740993
  },
  "byLevel": {
    "aggressive": 100,
    "moderate": 9007199254740993,
    "safe": 50
  },
  "targets": [
    {
      "family": "docker",
      "id": "docker-prune",
      "level": "aggressive",
      "name": "Docker prune",
      "notes": "",
      "preselected": false,
      "regenCost": "redownload",
      "reversibility": "regenerable",
      "sizeBytes": 100
    },
    {
      "family": "docker",
      "id": "docker-data",
      "level": "safe",
      "name": "Docker data",
      "notes": "",
      "preselected": true,
      "regenCost": "redownload",
      "reversibility": "regenerable",
      "sizeBytes": 50
    },
    {
      "family": "jvm",
      "id": "ivy2-cache",
      "level": "moderate",
      "name": "Ivy",
      "notes": "partly measured",
      "preselected": true,
      "regenCost": "reindex",
      "reversibility": "regenerable",
      "sizeBytes": 9007199254740993
    }
  ],
  "totalBytes": 9007199254741143
})");
}

TEST(ScanPlanJSON, PathsAreAMemberOnlyWhenAskedFor) {
  const CleanTarget twoPaths = CleanTarget("p", "P", Family::devMisc, CleanKind::path({"/h/a", "/h/b"}), 30,
                                           Reversibility::regenerable, RegenCost::rebuild, Level::safe, "")
                                   .explained({{"/h/a", 10, {}, {}}, {"/h/b", 20, {}, {}}}, {});
  const CleanTarget command("c", "C", Family::docker, CleanKind::command("docker system prune -f"), 0,
                            Reversibility::regenerable, RegenCost::redownload, Level::aggressive, "");
  const ScanPlanJSON plan({twoPaths, command});
  const auto with = nlohmann::json::parse(plan.encoded(ScanPlanJSON::Paths::included));
  EXPECT_EQ(with["targets"][0]["paths"], nlohmann::json::parse(R"([{"path": "/h/a", "sizeBytes": 10},
                                                                   {"path": "/h/b", "sizeBytes": 20}])"));
  EXPECT_EQ(with["targets"][1]["paths"], nlohmann::json::array());
  auto stripped = with;
  for (auto& t : stripped["targets"]) t.erase("paths");
  EXPECT_EQ(plan.encoded(), stripped.dump(2));
  EXPECT_EQ(plan.encoded(), plan.encoded(ScanPlanJSON::Paths::omitted));
}

TEST(ScanPlanJSON, EmptyListGivesEmptyTotals) {
  const auto doc = nlohmann::json::parse(ScanPlanJSON({}).encoded());
  EXPECT_EQ(doc, nlohmann::json::parse(R"({"byFamily": {}, "byLevel": {}, "targets": [], "totalBytes": 0})"));
}

TEST(ScanPlanJSON, PreselectionFollowsTheGivenSelectionOnly) {
  const auto targets = fixture();
  const auto summary = Reporter::summarize(targets);
  const auto preselected = [](const ScanPlanJSON& plan) {
    std::vector<bool> out;
    for (const auto& t : plan.targets()) out.push_back(t.preselected);
    return out;
  };
  EXPECT_EQ(preselected(ScanPlanJSON(targets, summary, {"docker-prune", "not-a-target"})),
            (std::vector<bool>{true, false, false}));
  EXPECT_EQ(preselected(ScanPlanJSON(targets, summary, {})), (std::vector<bool>{false, false, false}));
  // The totals are the summary's, whatever the target list says.
  EXPECT_EQ(ScanPlanJSON({}, summary, {}).totalBytes(), summary.totalBytes);
}

TEST(ScanPlanJSON, TextThatIsNotUTF8IsRepairedNotRefused) {
  const std::string badName = "build-\xff\xfe-\xc3";
  const auto text =
      ScanPlanJSON({target("per-project-\xff", badName, Family::perProject, CleanKind::path({"/p"}), 1, Level::safe)})
          .encoded();
  EXPECT_TRUE(isValidUtf8(text));
  const auto doc = nlohmann::json::parse(text);
  EXPECT_EQ(doc["targets"][0]["name"], repairUtf8(badName));
  EXPECT_EQ(doc["targets"][0]["id"], repairUtf8("per-project-\xff"));
}

TEST(ExecutionReportJSON, EncodesEveryListWithSortedKeys) {
  ExecutionReport report;
  report.freedBytes = 9007199254740993;
  report.deleted = {"a", "b"};
  report.partial = {"c"};
  report.freedUnknown = {"b"};
  report.skipped = {{"c", "stuck"}, {"d", "bad \xff"}};
  report.errors = {{"e", "exit 2"}};
  EXPECT_EQ(ExecutionReportJSON::encoded(report), R"({
  "deleted": [
    "a",
    "b"
  ],
  "errors": [
    {
      "id": "e",
      "message": "exit 2"
    }
  ],
  "freedBytes": 9007199254740993,
  "freedUnknown": [
    "b"
  ],
  "partial": [
    "c"
  ],
  "skipped": [
    {
      "id": "c",
      "reason": "stuck"
    },
    {
      "id": "d",
      "reason": "bad )" + repairUtf8("\xff") + R"("
    }
  ]
})");
  EXPECT_EQ(nlohmann::json::parse(ExecutionReportJSON::encoded({})),
            nlohmann::json::parse(R"({"deleted": [], "errors": [], "freedBytes": 0, "freedUnknown": [],
                                      "partial": [], "skipped": []})"));
}

}  // namespace
}  // namespace vorn
