/*
 * Exercises the history store against real SQLite files, each in a temporary tree of its own, and
 * ends with the function that cleans target by target and builds the run records. The helpers
 * build times, targets and runs around one fixed moment, so a test can name its expected order,
 * totals and growth exactly. A test typically records runs or scans, where an empty optional means
 * success, and then reads them back through a report, optionally limited to a start time. The
 * later tests prepare the file before the store first records into it: damaged bytes, an entry
 * that is no regular file, an older or a newer schema.
 */
#include "history/history_store.hpp"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <limits>
#include <thread>

#include "support/temp_tree.hpp"
#include "util/l10n.hpp"

namespace vorn {
namespace {

using namespace std::chrono_literals;
using test::TempTree;
using Clock = std::chrono::system_clock;

// The migration test writes this same second as a literal into its hand-made row and expects it
// back as day(0), so the two numbers must change together.
const Clock::time_point kDay0 = Clock::time_point(std::chrono::seconds(1'800'000'000));

// Takes fractions of a day, so day(0.5) lies 43,200 seconds after kDay0. The cast is needed
// because a floating-point duration does not convert implicitly to the clock's integer ticks.
Clock::time_point day(double d) {
  return kDay0 + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double, std::ratio<86400>>(d));
}

// The name is derived from the id, and the last test relies on that: target "a" must come back in
// its record as "Name of a".
CleanTarget target(const std::string& id, std::int64_t size) {
  return CleanTarget(id, "Name of " + id, Family::devMisc, CleanKind::path({"/x/" + id}), size,
                     Reversibility::regenerable, RegenCost::redownload, Level::safe, "");
}

RunRecord run(Clock::time_point at, RunSource source, std::vector<RunTargetRecord> targets) {
  RunRecord r;
  r.at = at;
  r.source = source;
  // The sum has to be taken before the next line moves the targets away. It is a plain signed
  // addition, so the targets of one run must add up to no more than an int64 holds.
  for (const auto& t : targets) r.freedBytes += t.freedBytes;
  r.targets = std::move(targets);
  return r;
}

// Returns void because the ASSERT macros need that; a failure here ends only this helper and marks
// the test as failed.
void execSql(const std::filesystem::path& file, const char* sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  char* error = nullptr;
  const int rc = sqlite3_exec(db, sql, nullptr, nullptr, &error);
  // The message is copied before sqlite3_free releases it, and the database is closed before the
  // check below, so a failing statement still leaves no open handle.
  const std::string message = error != nullptr ? error : "";
  sqlite3_free(error);
  sqlite3_close(db);
  ASSERT_EQ(rc, SQLITE_OK) << message;
}

// Each of the three runs alone frees the largest int64, so the second addition to the total would
// already overflow. The report must stay at that maximum.
TEST(HistoryStore, TheTotalFreedHoldsAtTheLimitInsteadOfWrapping) {
  constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
  TempTree tree;
  const HistoryStore store(tree / "state/vorn/history.sqlite");
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(store.recordRun(run(day(i), RunSource::cli, {{"t", "t", kMax, "deleted"}})), std::nullopt);
  }
  const auto all = store.report(std::nullopt);
  ASSERT_TRUE(all);
  EXPECT_EQ(all->totalFreedBytes, kMax);
}

TEST(HistoryStore, RecordsRunsNewestFirstWithTheirTargetsAndTotals) {
  TempTree tree;
  const HistoryStore store(tree / "state/vorn/history.sqlite");
  // With no scan recorded yet there is no figure at all, which is different from a last scan of
  // zero bytes.
  EXPECT_EQ(store.lastScanBytes(), std::nullopt);
  RunRecord budget = run(day(1), RunSource::schedule, {{"npm-cache", "npm cache", 300, "deleted"}});
  budget.goal = "15%";
  budget.freeBefore = 1000;
  budget.freeAfter = 1300;
  ASSERT_EQ(store.recordRun(run(day(0), RunSource::cli,
                                {{"pip-cache", "pip cache", 100, "deleted"}, {"konan", "konan", 0, "skipped"}})),
            std::nullopt);
  ASSERT_EQ(store.recordRun(budget), std::nullopt);
  ASSERT_EQ(store.recordRun(run(day(2), RunSource::tray, {{"docker", "Docker", 0, "freedUnknown"}})), std::nullopt);

  const auto all = store.report(std::nullopt);
  ASSERT_TRUE(all);
  ASSERT_EQ(all->runs.size(), 3u);
  EXPECT_EQ(all->runs[0].source, RunSource::tray);
  // Compares the whole record, so the goal and the free space before and after must survive the
  // round trip along with the targets.
  EXPECT_EQ(all->runs[1], budget);
  EXPECT_EQ(all->runs[2].targets, (std::vector<RunTargetRecord>{{"pip-cache", "pip cache", 100, "deleted"},
                                                                {"konan", "konan", 0, "skipped"}}));
  EXPECT_EQ(all->totalFreedBytes, 400);

  // The start time falls between the first and second run, so the day 0 run with its 100 bytes
  // drops out and 300 + 0 remains.
  const auto recent = store.report(day(0.5));
  ASSERT_TRUE(recent);
  EXPECT_EQ(recent->runs.size(), 2u);
  EXPECT_EQ(recent->totalFreedBytes, 300);
}

TEST(HistoryStore, GrowthIsTheRiseBetweenRecordsOverTheirSpan) {
  struct Case {
    const char* name;
    std::vector<std::pair<double, std::int64_t>> scans;  // day, size (-1: a clean run removed it)
    std::optional<double> perDay;
  };
  // In the regrowth case the clean run resets the size to zero, so the rise is 400 rather than a
  // fall from 1000, and it is spread over the full 2.5 days, giving 160 a day. The last case spans
  // 0.01 days, about 14 minutes, which is too short to give a rate.
  const std::vector<Case> cases = {
      {"steady rise", {{0, 100}, {2, 300}}, 100},
      {"regrowth after a clean run counts from zero", {{0, 1000}, {0.5, -1}, {2.5, 400}}, 400.0 / 2.5},
      {"shrinking alone is no growth", {{0, 500}, {1, 200}}, std::nullopt},
      {"one scan gives no figure", {{0, 500}}, std::nullopt},
      {"scans minutes apart give no figure", {{0, 0}, {0.01, 5000}}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempTree tree;
    const HistoryStore store(tree / "history.sqlite");
    for (const auto& [d, size] : c.scans) {
      if (size < 0) {
        // The outcome "deleted" is what counts as removal here: the record frees 0 bytes, yet
        // growth afterwards starts from zero.
        ASSERT_EQ(store.recordRun(run(day(d), RunSource::cli, {{"t", "T", 0, "deleted"}})), std::nullopt);
      } else {
        // The second target keeps the size 7 in every scan, so the single grower expected below
        // also shows that a flat target is not listed.
        ASSERT_EQ(store.recordScan({target("t", size), target("other", 7)}, day(d)), std::nullopt);
      }
    }
    const auto report = store.report(std::nullopt);
    ASSERT_TRUE(report);
    if (!c.perDay) {
      EXPECT_TRUE(report->growers.empty());
      continue;
    }
    ASSERT_EQ(report->growers.size(), 1u);
    EXPECT_EQ(report->growers[0].id, "t");
    EXPECT_NEAR(report->growers[0].bytesPerDay, *c.perDay, 0.01);
  }
}

// Over all 21 days "slow" rises by 20 bytes and "fast" by 1010, so both are listed with "fast" in
// front.
TEST(HistoryStore, FastestGrowersComeFirstAndTheWindowLimitsThem) {
  TempTree tree;
  const HistoryStore store(tree / "history.sqlite");
  ASSERT_EQ(store.recordScan({target("slow", 0), target("fast", 0)}, day(0)), std::nullopt);
  ASSERT_EQ(store.recordScan({target("slow", 10), target("fast", 10)}, day(10)), std::nullopt);
  ASSERT_EQ(store.recordScan({target("slow", 10), target("fast", 1010)}, day(20)), std::nullopt);
  ASSERT_EQ(store.recordScan({target("slow", 20), target("fast", 1010)}, day(21)), std::nullopt);
  const auto all = store.report(std::nullopt);
  ASSERT_TRUE(all);
  ASSERT_EQ(all->growers.size(), 2u);
  EXPECT_EQ(all->growers[0].id, "fast");
  EXPECT_EQ(all->growers[0].latestBytes, 1010);
  // The last scan is summed over its targets: 20 + 1010.
  EXPECT_EQ(store.lastScanBytes(), 1030);
  ASSERT_TRUE(store.growthOf("slow"));
  EXPECT_NEAR(store.growthOf("slow")->bytesPerDay, 20.0 / 21.0, 1e-9);
  EXPECT_FALSE(store.growthOf("nothing"));
  // Only the scans of days 20 and 21 fall in this window. There "fast" stays at 1010 and
  // disappears, while "slow" goes from 10 to 20. Its rise of 1000 would show up if the scan of day
  // 10 were still used as the starting point.
  const auto lastDays = store.report(day(19));
  ASSERT_TRUE(lastDays);
  ASSERT_EQ(lastDays->growers.size(), 1u);
  EXPECT_EQ(lastDays->growers[0].id, "slow");
}

TEST(HistoryStore, ADamagedDatabaseIsSetAsideAndANewOneTellsTheUserOnce) {
  TempTree tree;
  // 8192 bytes of 'x' lack the header of an SQLite database, so the store cannot open this as one.
  const auto file = tree.write("vorn/history.sqlite", std::string(8192, 'x'));
  const HistoryStore store(file);
  EXPECT_EQ(store.recordRun(run(day(0), RunSource::cli, {{"a", "A", 5, "deleted"}})), std::nullopt);

  std::vector<std::filesystem::path> aside;
  for (const auto& e : std::filesystem::directory_iterator(tree / "vorn")) {
    if (e.path().filename().string().starts_with("history.sqlite.damaged-")) aside.push_back(e.path());
  }
  ASSERT_EQ(aside.size(), 1u);
  // The old bytes must be kept unchanged under the new name, not just reported as lost.
  EXPECT_EQ(test::readFile(aside[0]), std::string(8192, 'x'));
  const auto report = store.report(std::nullopt);
  ASSERT_TRUE(report);
  EXPECT_EQ(report->totalFreedBytes, 5);

  const auto notices = store.takeNotices();
  ASSERT_EQ(notices.size(), 1u);
  // The notice has to carry the full path of the file set aside, so the user can find it.
  EXPECT_NE(notices[0].find(aside[0].string()), std::string::npos);
  EXPECT_TRUE(store.takeNotices().empty());
}

// A record that asks for the notices gets the one of the damaged file it
// replaced, once, as takeNotices() would hand it out.
TEST(HistoryStore, ARecordTakesTheNoticesWhenAskedTo) {
  TempTree tree;
  const auto file = tree.write("vorn/history.sqlite", std::string(8192, 'x'));
  const HistoryStore store(file);
  // The old entry must be gone after the call: the vector is replaced, not appended to. The second
  // record has nothing to tell and so leaves it empty.
  std::vector<std::string> notices{"left from before"};
  ASSERT_EQ(store.recordScan({target("t", 1)}, day(0), &notices), std::nullopt);
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_NE(notices[0].find("history.sqlite.damaged-"), std::string::npos) << notices[0];
  ASSERT_EQ(store.recordRun(run(day(1), RunSource::cli, {{"a", "A", 5, "deleted"}}), &notices), std::nullopt);
  EXPECT_TRUE(notices.empty());
  EXPECT_TRUE(store.takeNotices().empty());
  EXPECT_EQ(store.lastScanBytes(), 1);
}

// Every record opens the database afresh, which reads the whole log: records
// keep coming (far past SQLite's own threshold of 1,000 pages) and the log
// stays short, with the records kept.
TEST(HistoryStore, TheLogStaysShortOverManyRecords) {
  TempTree tree;
  const auto file = tree / "vorn/history.sqlite";
  const HistoryStore store(file);
  constexpr int kScans = 400;
  std::uintmax_t longest = 0;
  for (int i = 0; i < kScans; ++i) {
    ASSERT_EQ(store.recordScan({target("t", i), target("u", 2 * i)}, day(i)), std::nullopt);
    std::error_code ec;
    // The log may not exist between records, so the error code form is used and a missing file is
    // simply not measured.
    const auto size = std::filesystem::file_size(file.string() + "-wal", ec);
    if (!ec) longest = std::max(longest, size);
  }
  // A frame in SQLite's log is a 24-byte header plus one page, so with 4096-byte pages this allows
  // about 300 frames, or 1,236,000 bytes.
  EXPECT_LE(longest, std::uintmax_t{300} * (4096 + 24));
  // The last scan has i = 399, with sizes 399 and 798, which makes 1197.
  EXPECT_EQ(store.lastScanBytes(), 3 * (kScans - 1));
}

// Whatever stands at the name when it is no regular file is set aside whole
// (a link as the link, never what it leads to) and said once, as a damaged
// file is; recording then works.
TEST(HistoryStore, AnEntryThatIsNoRegularFileIsSetAsideAndANewOneStarted) {
  struct Case {
    const char* kind;
    std::function<void(const std::filesystem::path&, const TempTree&)> make;
    std::filesystem::file_type asideType;
  };
  const std::vector<Case> cases{
      {"folder", [](const auto& f, const auto&) { std::filesystem::create_directories(f / "inner"); },
       std::filesystem::file_type::directory},
      {"link to a database",
       [](const auto& f, const TempTree& tree) {
         // The linked database is a valid one holding a run of 7 bytes. If the store followed the
         // link, the total checked below would be 12 instead of 5.
         const HistoryStore elsewhere(tree / "real.sqlite");
         ASSERT_EQ(elsewhere.recordRun(run(day(0), RunSource::cli, {{"b", "B", 7, "deleted"}})), std::nullopt);
         std::filesystem::create_symlink(tree / "real.sqlite", f);
       },
       std::filesystem::file_type::symlink},
      {"dangling link", [](const auto& f, const auto&) { std::filesystem::create_symlink("nowhere", f); },
       std::filesystem::file_type::symlink},
      {"named pipe", [](const auto& f, const auto&) { ASSERT_EQ(::mkfifo(f.c_str(), 0600), 0); },
       std::filesystem::file_type::fifo},
      {"socket",
       [](const auto& f, const auto&) {
         // Binding creates the socket's entry in the file system, and closing the descriptor does
         // not remove it. The path has to fit into sun_path, including its terminating zero.
         const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
         sockaddr_un address{};
         address.sun_family = AF_UNIX;
         std::snprintf(address.sun_path, sizeof address.sun_path, "%s", f.c_str());
         ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
         ::close(fd);
       },
       std::filesystem::file_type::socket},
  };
  for (const auto& c : cases) {
    TempTree tree;
    const auto file = tree.dir("vorn") / "history.sqlite";
    c.make(file, tree);
    const HistoryStore store(file);
    EXPECT_EQ(store.recordRun(run(day(1), RunSource::cli, {{"a", "A", 5, "deleted"}})), std::nullopt) << c.kind;
    const auto report = store.report(std::nullopt);
    ASSERT_TRUE(report) << c.kind;
    EXPECT_EQ(report->totalFreedBytes, 5) << c.kind;

    std::vector<std::filesystem::path> aside;
    for (const auto& e : std::filesystem::directory_iterator(tree / "vorn")) {
      if (e.path().filename().string().starts_with("history.sqlite.damaged-")) aside.push_back(e.path());
    }
    ASSERT_EQ(aside.size(), 1u) << c.kind;
    // symlink_status looks at the entry itself; status would follow a link and report the type of
    // what it leads to, or not found for the dangling one.
    EXPECT_EQ(std::filesystem::symlink_status(aside[0]).type(), c.asideType) << c.kind;
    EXPECT_EQ(std::filesystem::symlink_status(file).type(), std::filesystem::file_type::regular) << c.kind;
    const auto notices = store.takeNotices();
    ASSERT_EQ(notices.size(), 1u) << c.kind;
    EXPECT_NE(notices[0].find(aside[0].string()), std::string::npos) << notices[0];
    EXPECT_TRUE(store.takeNotices().empty()) << c.kind;
  }
}

TEST(HistoryStore, AnOlderSchemaIsMigratedKeepingItsRecords) {
  TempTree tree;
  const auto file = tree / "history.sqlite";
  // The first schema, as the first release wrote it, with one run in it.
  execSql(file,
          "CREATE TABLE runs(id INTEGER PRIMARY KEY, at INTEGER NOT NULL, source TEXT NOT NULL,"
          " freed_bytes INTEGER NOT NULL);"
          "CREATE TABLE run_targets(run_id INTEGER NOT NULL REFERENCES runs(id), target_id TEXT NOT NULL,"
          " name TEXT NOT NULL, freed_bytes INTEGER NOT NULL, outcome TEXT NOT NULL);"
          "CREATE TABLE scans(id INTEGER PRIMARY KEY, at INTEGER NOT NULL);"
          "CREATE TABLE scan_targets(scan_id INTEGER NOT NULL REFERENCES scans(id), target_id TEXT NOT NULL,"
          " name TEXT NOT NULL, size_bytes INTEGER NOT NULL);"
          "INSERT INTO runs VALUES(1, 1800000000, 'tray', 42);"
          "INSERT INTO run_targets VALUES(1, 'npm-cache', 'npm cache', 42, 'deleted');"
          "PRAGMA user_version=1;");
  const HistoryStore store(file);
  // This first record on the old file has to succeed, and the report afterwards must hold both the
  // new run and the one written under the first schema.
  ASSERT_EQ(store.recordRun(run(day(1), RunSource::cli, {})), std::nullopt);
  const auto report = store.report(std::nullopt);
  ASSERT_TRUE(report);
  ASSERT_EQ(report->runs.size(), 2u);
  EXPECT_EQ(report->runs[1], run(day(0), RunSource::tray, {{"npm-cache", "npm cache", 42, "deleted"}}));
  // Pins the current version, so a further schema change has to update this number too.
  EXPECT_EQ(HistoryStore::schemaVersion(), 2);
}

TEST(HistoryStore, ANewerSchemaIsLeftAsItIs) {
  TempTree tree;
  const auto file = tree / "history.sqlite";
  execSql(file, "CREATE TABLE future(x); PRAGMA user_version=99;");
  const HistoryStore store(file);
  // Both writing and reading must refuse: the record returns an error and the report has no value.
  EXPECT_NE(store.recordRun(run(day(0), RunSource::cli, {})), std::nullopt);
  EXPECT_FALSE(store.report(std::nullopt));
  EXPECT_FALSE(std::filesystem::exists(file.string() + ".damaged"));
  std::size_t entries = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(tree.root())) ++entries;
  EXPECT_LE(entries, 3u);  // the file and at most its WAL companions
}

// Four threads share one store and each writes ten runs and ten scans, so their writes compete for
// the same database. None may fail for being busy, and none may be lost.
TEST(HistoryStore, WritersAtTheSameMomentAreAllRecorded) {
  TempTree tree;
  const HistoryStore store(tree / "history.sqlite");
  constexpr int kWriters = 4;
  constexpr int kRuns = 10;
  std::vector<std::thread> writers;
  std::atomic<int> failures = 0;
  for (int w = 0; w < kWriters; ++w) {
    // The writer's number is captured by value because the loop changes it while threads are
    // already running.
    writers.emplace_back([&, w] {
      for (int i = 0; i < kRuns; ++i) {
        if (store.recordRun(run(day(i), RunSource::cli, {{"w" + std::to_string(w), "W", 1, "deleted"}}))) ++failures;
        if (store.recordScan({target("w", i)}, day(i))) ++failures;
      }
    });
  }
  // All writers must be joined before the failures are read and the report is taken.
  for (auto& t : writers) t.join();
  EXPECT_EQ(failures, 0);
  const auto report = store.report(std::nullopt);
  ASSERT_TRUE(report);
  EXPECT_EQ(report->runs.size(), static_cast<std::size_t>(kWriters * kRuns));
  EXPECT_EQ(report->totalFreedBytes, kWriters * kRuns);
}

// What finishing the journal freed comes first, with records of its own per
// target it finished, and is never counted in the target whose items those
// were; the target of unfinished removals, which it stands for, is not cleaned.
TEST(HistoryStore, CleaningTargetByTargetKnowsWhatEachFreed) {
  const std::string pending(ExecutionReport::pendingRemovalsId);
  const std::vector<CleanTarget> targets{target("a", 10), target(pending, 0), target("b", 20), target("c", 30)};
  // The bytes are the sum of the two finished entries, 400 + 51. The flag at the end of each entry
  // decides the outcome of its record below: true becomes "deleted", false becomes "partial".
  ExecutionReport finished;
  finished.freedBytes = 451;
  finished.deleted.push_back(pending);
  finished.finished = {{"a", "Name of a", 400, true}, {"gone", "Gone cache", 51, false}};
  std::vector<std::string> cleaned;
  // The callback gets one target per call and answers differently for each, so that deleted,
  // skipped and partial all occur in one pass.
  const PerTargetOutcome outcome = cleanTargetByTarget(finished, targets, [&](const std::vector<CleanTarget>& one) {
    ExecutionReport r;
    const std::string& id = one.at(0).id();
    cleaned.push_back(id);
    if (id == "a") {
      r.freedBytes = 10;
      r.deleted.push_back(id);
    } else if (id == "b") {
      r.skipped.push_back({id, "running"});
    } else {
      r.freedBytes = 12;
      r.partial.push_back(id);
    }
    return r;
  });
  EXPECT_EQ(cleaned, (std::vector<std::string>{"a", "b", "c"}));
  // The callback's reports add 10 for "a" and 12 for "c" to what was already finished; the skipped
  // "b" adds nothing.
  EXPECT_EQ(outcome.report.freedBytes, 451 + 22);
  EXPECT_EQ(outcome.report.deleted, (std::vector<std::string>{pending, "a"}));
  EXPECT_EQ(outcome.report.finished, finished.finished);
  // Target "a" shows up twice: its 400 finished bytes stand under the pending id, and its own
  // record holds only the 10 freed by the callback.
  EXPECT_EQ(outcome.targets,
            (std::vector<RunTargetRecord>{{pending, L10n::t("report.finished.record", "Name of a"), 400, "deleted"},
                                          {pending, L10n::t("report.finished.record", "Gone cache"), 51, "partial"},
                                          {"a", "Name of a", 10, "deleted"},
                                          {"b", "Name of b", 0, "skipped"},
                                          {"c", "Name of c", 12, "partial"}}));
  // The expected records above use the same text lookup as the result, so they would match even if
  // the text left out the name. This check makes sure the name is really in it.
  EXPECT_NE(L10n::t("report.finished.record", "Name of a").find("Name of a"), std::string::npos);
}

}  // namespace
}  // namespace vorn
