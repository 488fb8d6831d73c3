#include <algorithm>
#include <fstream>
#include <thread>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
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
  // The runs take turns on the clean lock; on a slow machine (sanitizers, a
  // busy or a small one) the second may tire of waiting and refuse, in which
  // case it runs again now: what counts here is that the history keeps both.
  for (auto [run, id] : {std::pair{&first, "npm-cache"}, std::pair{&second, "konan"}}) {
    if (run->exitCode == 2 && run->err.find("Another clean run is going on") != std::string::npos) {
      *run = fixture.runner().run({"clean", "--ids", id, "--yes"});
    }
  }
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

std::int64_t countOf(const fs::path& file, const char* table) {
  sqlite3* db = nullptr;
  std::int64_t count = -1;
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* stmt = nullptr;
    const std::string sql = std::string("SELECT count(*) FROM ") + table;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW) {
      count = sqlite3_column_int64(stmt, 0);
    }
    sqlite3_finalize(stmt);
  }
  sqlite3_close(db);
  return count;
}

// The history of the first scan is made beside it: that scan is recorded all
// the same, with every target; a scan of other folders records nothing and
// makes no history.
TEST(HistoryCommand, TheFirstScanMakesTheHistoryAndIsRecorded) {
  const FixtureHome fixture;
  const fs::path file = fixture.home() / ".local/state/vorn/history.sqlite";
  ASSERT_FALSE(fs::exists(file.parent_path()));

  const CliRun elsewhere = fixture.runner().run({"scan", "--json", (fixture.home() / "work").string()});
  ASSERT_EQ(elsewhere.exitCode, 0) << elsewhere.err;
  EXPECT_FALSE(fs::exists(file.parent_path()));

  const CliRun first = fixture.runner().run({"scan", "--json"});
  ASSERT_EQ(first.exitCode, 0) << first.err;
  EXPECT_EQ(first.err.find("history"), std::string::npos) << first.err;
  EXPECT_EQ(countOf(file, "scans"), 1);
  const auto targets = static_cast<std::int64_t>(json::parse(first.out)["targets"].size());
  EXPECT_GT(targets, 0);
  EXPECT_EQ(countOf(file, "scan_targets"), targets);
  ASSERT_EQ(fixture.runner().run({"scan", "--json"}).exitCode, 0);
  EXPECT_EQ(countOf(file, "scans"), 2);
}

// A history that is no file (here a named pipe, which would block a reader)
// is set aside like a damaged one: told once, and `vorn history` works.
TEST(HistoryCommand, AHistoryThatIsNoFileIsSetAsideAndTheUserToldOnce) {
  const FixtureHome fixture;
  const fs::path file = fixture.home() / ".local/state/vorn/history.sqlite";
  fs::create_directories(file.parent_path());
  ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);

  const CliRun first = fixture.runner().run({"history"});
  ASSERT_EQ(first.exitCode, 0) << first.err;
  EXPECT_NE(first.err.find("history.sqlite.damaged-"), std::string::npos) << first.err;
  const CliRun again = fixture.runner().run({"history", "--json"});
  EXPECT_EQ(again.exitCode, 0);
  EXPECT_EQ(again.err, "");
  EXPECT_EQ(fs::symlink_status(file).type(), fs::file_type::regular);
}

// Another program that holds the history's write lock (here a child in a
// transaction, for longer than the tool may wait) delays the clean by about a
// second per record: the run goes ahead and says which records were left out.
TEST(HistoryCommand, ALockedHistoryDelaysTheCleanOnlyBriefly) {
  const FixtureHome fixture;
  ASSERT_EQ(fixture.runner().run({"history"}).exitCode, 0);  // the database, made
  const fs::path file = fixture.home() / ".local/state/vorn/history.sqlite";
  int ready[2];
  int release[2];
  ASSERT_EQ(::pipe2(ready, O_CLOEXEC), 0);
  ASSERT_EQ(::pipe2(release, O_CLOEXEC), 0);
  const pid_t holder = ::fork();
  ASSERT_GE(holder, 0);
  if (holder == 0) {
    ::close(release[1]);
    sqlite3* db = nullptr;
    if (sqlite3_open(file.c_str(), &db) != SQLITE_OK ||
        sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) {
      ::_exit(1);
    }
    (void)!::write(ready[1], "x", 1);
    // Held until the test lets go (at most a minute, which no patient tool
    // would outlast on however slow a machine): the clean must end without
    // the history, not wait for it.
    pollfd p{release[0], POLLIN, 0};
    ::poll(&p, 1, 60000);
    ::_exit(0);
  }
  ::close(ready[1]);
  ::close(release[0]);
  char byte = 0;
  ASSERT_EQ(::read(ready[0], &byte, 1), 1) << "the holder took the lock";

  const CliRun run = fixture.runner().run({"clean", "--ids", "npm-cache", "--yes"});
  ::close(release[1]);
  int status = 0;
  ::waitpid(holder, &status, 0);
  ::close(ready[0]);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_FALSE(fs::exists(fixture.npmCache()));
  EXPECT_NE(run.err.find("the scan was not added to the history"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("the clean run was not added to the history"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("locked"), std::string::npos) << run.err;
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

}  // namespace
}  // namespace vorn::test
