// One clean run at a time per user, and reports that claim only what a run
// did: real `vorn` processes over a fixture home.
#include <unistd.h>

#include <chrono>
#include <thread>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "cli/fixture_home.hpp"
#include "journal/clean_run_lock.hpp"
#include "support/interrupted_removal.hpp"
#include "util/l10n.hpp"

namespace vorn::test {
namespace {

using nlohmann::json;
namespace fs = std::filesystem;
using SteadyClock = std::chrono::steady_clock;

fs::path lockFileOf(const FixtureHome& fixture) { return fixture.home() / ".local/state/vorn/clean.lock"; }
RemovalJournal journalOf(const FixtureHome& fixture) {
  return RemovalJournal(fixture.home() / ".local/state/vorn/removals.json");
}

std::int64_t sizeIn(const json& plan, const std::string& id) {
  for (const auto& t : plan["targets"]) {
    if (t["id"] == id) return t["sizeBytes"].get<std::int64_t>();
  }
  return -1;
}

// While another run holds the lock (this test process, as the tray would), a
// clean waits a while, then removes nothing and names the running one; a dry
// run waits for no one, and once the lock is let go within the wait the
// clean goes ahead.
TEST(CleanRun, AnotherRunningCleanIsWaitedForThenNamedAndNothingIsRemoved) {
  const FixtureHome fixture;
  const auto before = snapshot(fixture.root());
  auto held = CleanRunLock::acquire(lockFileOf(fixture));
  ASSERT_TRUE(std::holds_alternative<CleanRunLock>(held));
  ASSERT_TRUE(std::get<CleanRunLock>(held).held());
  long long pid = 0;
  long long started = 0;
  ASSERT_EQ(std::sscanf(readFile(lockFileOf(fixture)).c_str(), "%lld %lld", &pid, &started), 2);
  EXPECT_EQ(pid, ::getpid());

  const auto start = SteadyClock::now();
  const CliRun refused = fixture.runner().run({"clean", "--yes", "--json"});
  EXPECT_GE(SteadyClock::now() - start, CleanRunLock::patience - std::chrono::milliseconds(100));
  EXPECT_EQ(refused.exitCode, 2) << refused.out << refused.err;
  EXPECT_TRUE(refused.out.empty()) << refused.out;
  const std::string message = CleanRunLock::Busy{static_cast<pid_t>(pid), static_cast<std::int64_t>(started)}.message();
  EXPECT_NE(refused.err.find(message), std::string::npos) << refused.err;
  EXPECT_NE(refused.err.find(std::to_string(::getpid())), std::string::npos) << refused.err;
  EXPECT_EQ(snapshot(fixture.root()), before);
  const CliRun terminal = fixture.runner().run({"clean", "--yes"});
  EXPECT_EQ(terminal.exitCode, 2);
  EXPECT_NE(terminal.err.find(message), std::string::npos) << terminal.err;

  const CliRun dry = fixture.runner().run({"clean", "--dry-run", "--json"});
  EXPECT_EQ(dry.exitCode, 0) << dry.err;
  EXPECT_FALSE(json::parse(dry.out)["deleted"].empty());

  std::thread letGo([&] {
    std::this_thread::sleep_for(std::chrono::seconds(1));
    held = CleanRunLock::Busy{};  // closes the held lock
  });
  const CliRun waited = fixture.runner().run({"clean", "--yes", "--json"});
  letGo.join();
  EXPECT_EQ(waited.exitCode, 0) << waited.err;
  EXPECT_EQ(json::parse(waited.out)["deleted"].size(), 3u) << waited.out;
  EXPECT_FALSE(fs::exists(fixture.npmCache()));
}

// Four cleans of the same targets at once: one removes them and says so,
// the others are refused (or find nothing left to remove); the history holds
// one run that claims them.
TEST(CleanRun, ConcurrentCleansClaimTheDeletionsOnce) {
  const FixtureHome fixture;
  constexpr int kRuns = 4;
  std::vector<CliRun> runs(kRuns);
  std::vector<std::thread> threads;
  for (int i = 0; i < kRuns; ++i) {
    threads.emplace_back([&, i] {
      runs[i] = fixture.runner().run({"clean", "--ids", "npm-cache,cargo-registry", "--yes", "--json"});
    });
  }
  for (auto& t : threads) t.join();
  int claimed = 0;
  for (const auto& run : runs) {
    if (run.exitCode == 0) {
      const json report = json::parse(run.out);
      EXPECT_EQ(report["deleted"].size(), 2u) << run.out;
      EXPECT_GT(report["freedBytes"].get<std::int64_t>(), 0) << run.out;
      ++claimed;
      continue;
    }
    EXPECT_EQ(run.exitCode, 2) << run.out << run.err;
    EXPECT_TRUE(run.out.empty()) << run.out;
    const bool waitedTooLong = run.err.find("Another clean run is going on") != std::string::npos;
    const bool foundNothing = run.err.find("no target with the id") != std::string::npos;
    EXPECT_TRUE(waitedTooLong || foundNothing) << run.err;
  }
  EXPECT_EQ(claimed, 1);
  EXPECT_FALSE(fs::exists(fixture.npmCache()) || fs::exists(fixture.cargoRegistry()));
  const json history = json::parse(fixture.runner().run({"history", "--json"}).out);
  EXPECT_EQ(history["runs"].size(), 1u) << history.dump();
}

// An interrupted run's item lies where this run may not remove (another
// temporary folder than the one it was set aside in): the scan does not
// count it, a budget run does not take it, nothing claims it deleted, and it
// stays in the journal with the reason said every time.
TEST(CleanRun, AJournalEntryOutOfReachIsNeverClaimedNorTakenByABudget) {
  const FixtureHome fixture;
  for (int i = 0; i < 64; ++i) fixture.file(fs::path("../tmp-before/build/f") += std::to_string(i), 64 * 1024);
  const fs::path elsewhere = fixture.root() / "tmp-before";
  const fs::path tombstone =
      setAsideAsInterrupted(journalOf(fixture), elsewhere, elsewhere / "build", "tmp-build", "Build folder");
  ASSERT_FALSE(tombstone.empty());
  const std::string reason = L10n::t("exec.skip.pendingElsewhere", tombstone.string());

  const json plan = json::parse(fixture.runner().run({"scan", "--json"}).out);
  EXPECT_EQ(sizeIn(plan, "unfinished-removals"), 0) << plan.dump();
  const std::int64_t others =
      sizeIn(plan, "cargo-registry") + sizeIn(plan, "npm-cache") + sizeIn(plan, "per-project-node_modules");

  const CliRun budget = fixture.runner().run({"clean", "--until-free", "99%", "--yes", "--json"});
  ASSERT_EQ(budget.exitCode, 0) << budget.err;
  const json doc = json::parse(budget.out);
  EXPECT_EQ(doc["deleted"].size(), 3u) << doc.dump();
  for (const char* list : {"deleted", "partial"}) {
    for (const auto& id : doc[list]) EXPECT_NE(id, "unfinished-removals") << doc.dump();
  }
  EXPECT_EQ(doc["predictedFree"].get<std::int64_t>() - doc["freeBefore"].get<std::int64_t>(), others);
  EXPECT_EQ(doc["skipped"], json::array({{{"id", "unfinished-removals"}, {"reason", reason}}}));

  for (int run = 0; run < 2; ++run) {
    const CliRun chosen = fixture.runner().run({"clean", "--ids", "unfinished-removals", "--yes", "--json"});
    ASSERT_EQ(chosen.exitCode, 0) << chosen.err;
    const json again = json::parse(chosen.out);
    EXPECT_EQ(again["deleted"], json::array()) << again.dump();
    EXPECT_EQ(again["freedBytes"], 0);
    EXPECT_EQ(again["skipped"], json::array({{{"id", "unfinished-removals"}, {"reason", reason}}}));
  }
  const CliRun human = fixture.runner().run({"clean", "--yes"});
  EXPECT_EQ(human.exitCode, 0) << human.err;
  EXPECT_EQ(human.out.find("Deleted"), std::string::npos) << human.out;
  EXPECT_NE(human.out.find(reason), std::string::npos) << human.out;

  ASSERT_EQ(journalOf(fixture).entries().size(), 1u);
  EXPECT_TRUE(fs::exists(tombstone / "f0"));
  const json history = json::parse(fixture.runner().run({"history", "--json"}).out);
  for (const auto& run : history["runs"]) {
    for (const auto& t : run["targets"]) EXPECT_NE(t["id"], "unfinished-removals") << run.dump();
  }
}

}  // namespace
}  // namespace vorn::test
