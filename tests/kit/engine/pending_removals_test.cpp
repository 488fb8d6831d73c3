// What interrupted clean runs left in the journal: a scan shows what a clean
// run could finish, a clean run finishes it first and reports it apart from
// every other target, and what this run may not finish stays, with its reason.
#include "engine/pending_removals.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include "automation/budget_plan.hpp"
#include "engine/clean_service.hpp"
#include "engine/executor.hpp"
#include "engine/plan_selection.hpp"
#include "support/interrupted_removal.hpp"
#include "support/temp_tree.hpp"
#include "util/l10n.hpp"

namespace vorn {
namespace {
namespace fs = std::filesystem;

const std::string kPending(ExecutionReport::pendingRemovalsId);

class PendingRemovals : public ::testing::Test {
 protected:
  PendingRemovals() {
    env.home = tree.dir("home");
    env.tmpDir = tree.dir("tmp");
    env.stateHome = state.root();
    env.enabledFamilies = std::set<Family>{};  // no cleaner at all: only the journal's target
  }

  CleanService service() const {
    return CleanService(env, std::make_shared<StubProcessProbe>(std::vector<std::string>{}, std::vector<std::string>{}),
                        [](const std::string&) { return 0; });
  }

  test::TempTree tree;
  test::TempTree state;
  Environment env;
};

TEST_F(PendingRemovals, AScanShowsThemAndACleanFinishesThemFirstUnderTheirOwnTarget) {
  EXPECT_TRUE(service().scan().empty());
  tree.file("home/.cache/big/f", 64 * 1024);
  const fs::path tombstone =
      test::setAsideAsInterrupted(service().removalJournal(), env.home, env.home / ".cache/big", "big", "Big cache");
  ASSERT_FALSE(tombstone.empty());

  const auto found = service().scan();
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].id(), kPending);
  EXPECT_EQ(found[0].kind().paths(), std::vector<fs::path>{tombstone});
  EXPECT_GE(found[0].sizeBytes(), 64 * 1024);
  EXPECT_TRUE(PlanSelection::isPreselected(found[0]));

  const auto dry = service().finishInterrupted(DryRun::yes);
  EXPECT_EQ(dry.freedBytes, found[0].sizeBytes());
  EXPECT_EQ(dry.finished, (std::vector<ExecutionReport::Finished>{{"big", "Big cache", found[0].sizeBytes(), true}}));
  EXPECT_TRUE(fs::exists(tombstone)) << "a dry run finishes nothing";

  const auto report = service().finishInterrupted(DryRun::no);
  EXPECT_EQ(report.deleted, std::vector<std::string>{kPending});
  EXPECT_TRUE(report.skipped.empty());
  EXPECT_GE(report.freedBytes, 64 * 1024);
  ASSERT_EQ(report.finished.size(), 1u);
  EXPECT_EQ(report.finished[0].targetId, "big");
  EXPECT_EQ(report.finished[0].freedBytes, report.freedBytes);
  EXPECT_FALSE(fs::exists(tombstone));
  EXPECT_FALSE(fs::exists(service().removalJournal().file()));
  // Chosen afterwards, the target finds nothing to do, and says nothing was removed.
  const auto again = service().clean(found, DryRun::no, Force::no);
  EXPECT_TRUE(again.deleted.empty() && again.partial.empty() && again.skipped.empty()) << again.deleted.size();
  EXPECT_EQ(again.freedBytes, 0);
  EXPECT_TRUE(service().scan().empty());
}

// A tombstone outside what this run may remove from (under another temporary
// folder, or one the user has excluded since) is neither offered nor claimed:
// the scan counts only the rest and names it with the reason, a clean run
// skips it with that reason and keeps its entry, and a budget never takes a
// target that only holds such entries.
TEST_F(PendingRemovals, WhatThisRunMayNotFinishIsSkippedWithItsReasonAndStays) {
  const struct {
    const char* name;
    fs::path root;
    fs::path item;
    bool exclude;
  } cases[] = {
      {"another temporary folder", tree / "tmp-before", tree / "tmp-before/build-cache", false},
      {"an excluded folder", tree / "home", tree / "home/keep/cache", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    env.extraExclusions =
        c.exclude ? std::vector<std::string>{(tree / "home/keep").string()} : std::vector<std::string>{};
    tree.file(fs::relative(c.item, tree.root()) / "f", 256 * 1024);
    tree.file("home/.cache/reachable/f", 16 * 1024);
    const RemovalJournal journal = service().removalJournal();
    const fs::path far = test::setAsideAsInterrupted(journal, c.root, c.item, "far", "Far cache");
    const fs::path near =
        test::setAsideAsInterrupted(journal, env.home, env.home / ".cache/reachable", "near", "Near cache");
    ASSERT_FALSE(far.empty() || near.empty());
    const std::string reason = L10n::t("exec.skip.pendingElsewhere", far.string());

    const auto both = service().scan();
    ASSERT_EQ(both.size(), 1u);
    EXPECT_EQ(both[0].kind().paths(), std::vector<fs::path>{near});
    EXPECT_LT(both[0].sizeBytes(), 256 * 1024);
    EXPECT_NE(both[0].notes().find(reason), std::string::npos) << both[0].notes();

    const auto first = service().finishInterrupted(DryRun::no);
    EXPECT_EQ(first.partial, std::vector<std::string>{kPending});
    EXPECT_TRUE(first.deleted.empty());
    EXPECT_EQ(first.skipped, (std::vector<ExecutionReport::Skip>{{kPending, reason}}));
    ASSERT_EQ(first.finished.size(), 1u);
    EXPECT_EQ(first.finished[0].targetId, "near");
    EXPECT_LT(first.freedBytes, 256 * 1024);
    EXPECT_FALSE(fs::exists(near));

    // Every later run: nothing claimed, nothing freed, the reason said again.
    for (int run = 0; run < 2; ++run) {
      const auto later = service().finishInterrupted(DryRun::no);
      EXPECT_TRUE(later.deleted.empty() && later.partial.empty() && later.finished.empty());
      EXPECT_EQ(later.freedBytes, 0);
      EXPECT_EQ(later.skipped, (std::vector<ExecutionReport::Skip>{{kPending, reason}}));
    }
    ASSERT_EQ(journal.entries().size(), 1u);
    EXPECT_EQ(journal.entries()[0].tombstone, far);
    EXPECT_TRUE(fs::exists(far / "f"));

    const auto left = service().scan();
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].sizeBytes(), 0);
    EXPECT_TRUE(left[0].kind().paths().empty());
    const auto plan = BudgetPlan::make(left, *FreeSpaceGoal::parse("99%"), DiskSpace{1000, 10});
    EXPECT_TRUE(plan.targets.empty());
    const auto chosen = service().clean(left, DryRun::no, Force::no);
    EXPECT_TRUE(chosen.deleted.empty() && chosen.partial.empty());
    EXPECT_EQ(chosen.skipped, (std::vector<ExecutionReport::Skip>{{kPending, reason}}));

    ASSERT_FALSE(journal.drop(far));
    fs::remove_all(far);
  }
}

// A journal file that does not decode, or is larger than any this program
// writes, is set aside where its owner finds it, and the run says so; what it
// held is never read as entries nor written over.
TEST_F(PendingRemovals, ADamagedOrOversizedJournalIsSetAsideWithAMessage) {
  const struct {
    const char* name;
    std::string text;
    const char* key;
  } cases[] = {
      {"damaged", "{\"entries\": [", "exec.skip.journalDamaged"},
      {"too large", std::string(RemovalJournal::largestFile + 1, ' ') + "{\"entries\": []}",
       "exec.skip.journalTooLarge"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const RemovalJournal journal = service().removalJournal();
    fs::create_directories(journal.file().parent_path());
    {
      std::ofstream out(journal.file(), std::ios::binary);
      out << c.text;
    }
    EXPECT_TRUE(journal.entries().empty());
    const auto report = service().finishInterrupted(DryRun::no);
    ASSERT_EQ(report.skipped.size(), 1u);
    EXPECT_EQ(report.skipped[0].id, kPending);
    EXPECT_FALSE(fs::exists(journal.file()));
    std::vector<fs::path> aside;
    for (const auto& e : fs::directory_iterator(journal.file().parent_path())) {
      if (e.path().filename().string().starts_with("removals.json.damaged-")) aside.push_back(e.path());
    }
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(report.skipped[0].reason, L10n::t(c.key, journal.file().string(), aside[0].filename().string()));
    EXPECT_EQ(fs::file_size(aside[0]), c.text.size());
    EXPECT_TRUE(report.deleted.empty() && report.finished.empty());
    fs::remove(aside[0]);
  }
}

}  // namespace
}  // namespace vorn
