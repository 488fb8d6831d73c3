#include "service/domain_service.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/clean_control.hpp"
#include "history/history_store.hpp"
#include "journal/clean_run_lock.hpp"
#include "service/run_history.hpp"
#include "support/temp_tree.hpp"
#include "util/l10n.hpp"

namespace vorn {
namespace {

using test::TempTree;

CleanTarget facadeTarget(const std::string& id, std::int64_t bytes) {
  return CleanTarget(id, id + " cache", Family::devMisc, CleanKind::path({"/home/me/.cache/" + id}), bytes,
                     Reversibility::regenerable, RegenCost::redownload, Level::safe, "");
}

// A domain whose clean removes every target it is given and remembers each
// call's ids.
struct RecordingFacade {
  std::vector<std::vector<std::string>> calls;
  DomainService service;

  RecordingFacade() {
    service.clean = [this](const std::vector<CleanTarget>& targets, DryRun, Force, CleanControl*) {
      ExecutionReport report;
      std::vector<std::string> ids;
      for (const auto& t : targets) {
        ids.push_back(t.id());
        report.deleted.push_back(t.id());
        report.freedBytes += t.sizeBytes();
      }
      calls.push_back(ids);
      return report;
    };
  }
};

std::shared_ptr<const RunHistory> facadeHistoryIn(const std::filesystem::path& file) {
  return std::make_shared<const RunHistory>(std::make_shared<const HistoryStore>(file), RunSource::schedule,
                                            RunHistory::Notices::left);
}

std::vector<RunRecord> facadeRunsIn(const std::filesystem::path& file) {
  const auto report = HistoryStore(file).report(std::nullopt);
  return report ? report->runs : std::vector<RunRecord>{};
}

TEST(DomainService, ScansLargestFirstKeepingTheServicesOrderForEqualSizes) {
  DomainService service;
  service.scan = [](const ScanProgressCallback&) {
    return std::vector<CleanTarget>{facadeTarget("small", 1), facadeTarget("first", 5), facadeTarget("big", 9),
                                    facadeTarget("second", 5)};
  };
  std::vector<std::string> ids;
  for (const auto& t : service.scanLargestFirst({})) ids.push_back(t.id());
  EXPECT_EQ(ids, (std::vector<std::string>{"big", "first", "second", "small"}));
  EXPECT_TRUE(DomainService{}.scanLargestFirst({}).empty()) << "a domain without a scan finds nothing";
}

// Each way a run goes: how the clean is called and what the history keeps.
TEST(DomainService, ARealRunWithAHistoryGoesTargetByTargetAndIsRecorded) {
  const TempTree tree;
  const std::vector<CleanTarget> targets{
      facadeTarget("a", 10),
      CleanTarget(std::string(ExecutionReport::pendingRemovalsId), "unfinished", Family::devMisc,
                  CleanKind::path({"/home/me/.cache/x"}), 1, Reversibility::regenerable, RegenCost::redownload,
                  Level::safe, ""),
      facadeTarget("b", 20)};
  struct Case {
    const char* label;
    bool history;
    DryRun dryRun;
    std::vector<std::vector<std::string>> calls;
    std::size_t runsRecorded;
  };
  const Case cases[] = {
      {"real, recorded", true, DryRun::no, {{"a"}, {"b"}}, 1},
      {"dry run", true, DryRun::yes, {{"a", "b"}}, 0},
      {"no history", false, DryRun::no, {{"a", "b"}}, 0},
  };
  for (const Case& c : cases) {
    const auto file = tree / (std::string(c.label) + ".sqlite");
    RecordingFacade domain;
    if (c.history) domain.service.history = facadeHistoryIn(file);
    CleanControl control;
    const ExecutionReport report = domain.service.cleanFinished({}, targets, c.dryRun, Force::no, &control);
    EXPECT_EQ(domain.calls, c.calls) << c.label;
    EXPECT_EQ(report.freedBytes, 30) << c.label;
    EXPECT_EQ(report.deleted, (std::vector<std::string>{"a", "b"})) << c.label;
    const auto runs = facadeRunsIn(file);
    ASSERT_EQ(runs.size(), c.runsRecorded) << c.label;
    if (runs.empty()) continue;
    EXPECT_EQ(runs[0].source, RunSource::schedule);
    EXPECT_EQ(runs[0].freedBytes, 30);
    ASSERT_EQ(runs[0].targets.size(), 2u);
    EXPECT_EQ(runs[0].targets[0], (RunTargetRecord{"a", "a cache", 10, "deleted"}));
    EXPECT_EQ(runs[0].targets[1], (RunTargetRecord{"b", "b cache", 20, "deleted"}));
    EXPECT_FALSE(runs[0].goal.has_value()) << "no budget, no goal";
  }
}

TEST(DomainService, ABudgetRunKeepsItsGoalAndARunOfNothingIsNotRecorded) {
  const TempTree tree;
  const auto file = tree / "history.sqlite";
  RecordingFacade domain;
  domain.service.history = facadeHistoryIn(file);
  CleanControl control;
  (void)domain.service.cleanFinished({}, {}, DryRun::no, Force::no, &control);
  EXPECT_TRUE(facadeRunsIn(file).empty());

  const auto budget = BudgetRun::make(*FreeSpaceGoal::parse("1%"), tree.root(), {facadeTarget("a", 10)});
  ASSERT_TRUE(budget.has_value());
  ExecutionReport finished;
  finished.finished.push_back({"a", "a cache", 4, true});
  finished.freedBytes = 4;
  (void)domain.service.cleanFinished(finished, {}, DryRun::no, Force::no, &control, {}, &*budget);
  const auto runs = facadeRunsIn(file);
  ASSERT_EQ(runs.size(), 1u) << "what finishing the journal freed is a run";
  EXPECT_EQ(runs[0].freedBytes, 4);
  EXPECT_EQ(runs[0].goal, "1%");
  EXPECT_EQ(runs[0].freeBefore, budget->before.freeBytes);
  EXPECT_TRUE(runs[0].freeAfter.has_value());
}

TEST(DomainService, AHistoryThatCannotBeWrittenIsToldOrNoted) {
  const TempTree tree;
  // A history below a regular file cannot be opened.
  const auto file = tree.write("not-a-folder", "") / "history.sqlite";
  RecordingFacade domain;
  domain.service.history = facadeHistoryIn(file);
  CleanControl control;
  const ExecutionReport noted =
      domain.service.cleanFinished({}, {facadeTarget("a", 1)}, DryRun::no, Force::no, &control);
  ASSERT_EQ(noted.notes.size(), 1u);
  EXPECT_TRUE(noted.notes[0].starts_with(L10n::t("history.notRecorded.run", file.string(), "")));

  std::vector<std::string> told;
  const ExecutionReport report =
      domain.service.cleanFinished({}, {facadeTarget("b", 1)}, DryRun::no, Force::no, &control,
                                   [&](const std::string& line) { told.push_back(line); });
  EXPECT_TRUE(report.notes.empty());
  EXPECT_EQ(told, noted.notes);
  EXPECT_EQ(report.deleted, (std::vector<std::string>{"b"})) << "the run itself goes on";
}

TEST(DomainService, ARunWhoseLockIsHeldRemovesNothingAndADryRunTakesNone) {
  const TempTree tree;
  RecordingFacade domain;
  domain.service.runLock = tree / "clean.lock";
  auto held = CleanRunLock::acquire(domain.service.runLock);
  ASSERT_TRUE(std::holds_alternative<CleanRunLock>(held));
  CleanControl control;
  const ExecutionReport refused = domain.service.run({facadeTarget("a", 1)}, DryRun::no, Force::no, &control);
  EXPECT_FALSE(refused.refused.empty());
  EXPECT_TRUE(domain.calls.empty());
  const ExecutionReport dry = domain.service.run({facadeTarget("a", 1)}, DryRun::yes, Force::no, &control);
  EXPECT_TRUE(dry.refused.empty());
  EXPECT_EQ(domain.calls, (std::vector<std::vector<std::string>>{{"a"}}));
}

}  // namespace
}  // namespace vorn
