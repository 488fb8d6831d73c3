/*
 * Fills three target folders with enough small files to make a removal slow, then checks that the
 * run after an interrupted one leaves nothing behind. The check scans first, because the ids the
 * scan still lists are the ones its clean run is given. It then walks the fixture's home folder
 * itself instead of relying on the tool's report.
 */
#include "cli/interrupted_run.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "journal/removal_journal.hpp"

namespace vorn::test {
namespace fs = std::filesystem;

void fillForSlowRemoval(const FixtureHome& fixture) {
  for (const fs::path& folder : {fixture.cargoRegistry(), fixture.npmCache(), fixture.konan()}) {
    for (int d = 0; d < 20; ++d) {
      for (int f = 0; f < 150; ++f) {
        // Each folder gets 20 x 150 = 3000 files, the number kSlowRemovalFiles states, so a
        // changed loop bound must be changed there too.
        fixture.file(fs::relative(folder, fixture.home()) / ("d" + std::to_string(d)) / ("f" + std::to_string(f)), 16);
      }
    }
  }
}

fs::path removalJournalOf(const FixtureHome& fixture) { return fixture.home() / ".local/state/vorn/removals.json"; }

bool wholeOrGone(const fs::path& folder) {
  if (!fs::exists(folder)) return true;
  int files = 0;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) files += entry.is_regular_file() ? 1 : 0;
  // With 2999 files left the folder counts as half-removed; files beyond the 3000 do no harm.
  return files >= kSlowRemovalFiles;
}

void expectTheNextRunFinishes(const FixtureHome& fixture) {
  using nlohmann::json;
  bool setAside = false;
  for (const auto& entry : fs::directory_iterator(fixture.home())) {
    setAside = setAside || RemovalJournal::isTombstoneName(entry.path().filename().native());
  }
  const json plan = json::parse(fixture.runner().run({"scan", "--json", "--paths"}).out);
  std::string ids;
  bool pending = false;
  for (const auto& t : plan["targets"]) {
    const std::string id = t["id"];
    pending = pending || id == "unfinished-removals";
    // What was set aside is that target's alone: no cleaner or artefact rule takes it.
    for (const auto& p : t["paths"]) {
      const bool tombstone =
          RemovalJournal::isTombstoneName(fs::path(p["path"].get<std::string>()).filename().native());
      EXPECT_EQ(tombstone, id == "unfinished-removals") << id << ": " << p["path"];
    }
    // Only ids this scan listed are passed on: a clean run given an id its scan does not find
    // exits with 2 and removes nothing.
    if (id == "unfinished-removals" || kSlowRemovalIds.find(id) != std::string::npos) {
      ids += (ids.empty() ? "" : ",") + id;
    }
  }
  EXPECT_EQ(pending, setAside) << plan.dump();
  if (!ids.empty()) {
    const CliRun next = fixture.runner().run({"clean", "--yes", "--ids", ids, "--json"});
    EXPECT_EQ(next.exitCode, 0) << next.err;
  }
  EXPECT_FALSE(fs::exists(removalJournalOf(fixture)));
  for (const auto& entry : fs::recursive_directory_iterator(fixture.home())) {
    EXPECT_FALSE(RemovalJournal::isTombstoneName(entry.path().filename().native())) << entry.path();
  }
  EXPECT_FALSE(fs::exists(fixture.cargoRegistry()) || fs::exists(fixture.npmCache()) || fs::exists(fixture.konan()));
}

}  // namespace vorn::test
