#include <algorithm>
#include <chrono>
#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <nlohmann/json.hpp>

#include "cli/fixture_home.hpp"
#include "engine/plan_selection.hpp"
#include "history/history_store.hpp"
#include "platform/directory_sizer.hpp"
#include "support/sleeping_copy.hpp"
#include "util/format.hpp"
#include "util/l10n.hpp"

namespace vorn::test {
namespace {

using nlohmann::json;
namespace fs = std::filesystem;

// The fixture with a second old project and a cache kept in two folders.
class ExplainedHome : public FixtureHome {
 public:
  ExplainedHome() {
    // A size no other target of the fixture has: targets of equal size are
    // listed in the order their cleaners finish, which two runs need not share.
    file("work/lib/node_modules/q/index.js", 24 * 1024);
    file("work/lib/package.json", 10);
    setModifiedSecondsAgo(home() / "work/lib/node_modules", 10 * 86400);
    file(".ccache/a/b", 12 * 1024);
    file(".cache/ccache/c/d", 28 * 1024);
    file(".pub-cache/hosted/pub.dev/http-1.0/lib/a.dart", 8192);
  }
};

const json* targetOf(const json& plan, std::string_view id) {
  for (const auto& t : plan["targets"]) {
    if (t["id"] == id) return &t;
  }
  return nullptr;
}

TEST(ScanPaths, EachPathHasTheSizeMeasuredAndTheyAddUpToTheTarget) {
  const ExplainedHome fixture;
  const CliRun withPaths = fixture.runner().run({"scan", "--platform", "linux", "--json", "--paths"});
  ASSERT_EQ(withPaths.exitCode, 0) << withPaths.err;
  const json plan = json::parse(withPaths.out);

  const std::vector<std::pair<std::string, std::vector<fs::path>>> expected{
      {"per-project-node_modules", {fixture.nodeModules(), fixture.home() / "work/lib/node_modules"}},
      {"ccache", {fixture.home() / ".ccache", fixture.home() / ".cache/ccache"}},
      {"npm-cache", {fixture.npmCache()}},
  };
  for (const auto& [id, paths] : expected) {
    const json* t = targetOf(plan, id);
    ASSERT_NE(t, nullptr) << id;
    ASSERT_EQ((*t)["paths"].size(), paths.size()) << id;
    std::int64_t sum = 0;
    for (std::size_t i = 0; i < paths.size(); ++i) {
      const json& p = (*t)["paths"][i];
      EXPECT_EQ(p["path"], paths[i].string()) << id;
      EXPECT_EQ(p["sizeBytes"].get<std::int64_t>(), DirectorySizer::measure(paths[i]).bytes) << paths[i];
      EXPECT_EQ(p.size(), 2u) << p.dump();
      sum += p["sizeBytes"].get<std::int64_t>();
    }
    EXPECT_EQ(sum, (*t)["sizeBytes"].get<std::int64_t>()) << id;
  }

  // Without --paths the document is exactly what it was: the same text less
  // the one member per target.
  const CliRun plain = fixture.runner().run({"scan", "--platform", "linux", "--json"});
  json stripped = plan;
  for (auto& t : stripped["targets"]) t.erase("paths");
  EXPECT_EQ(plain.out, stripped.dump(2) + "\n");
  EXPECT_EQ(plain.out.find("\"paths\""), std::string::npos);

  // The table shows the same paths under their rows.
  const CliRun table = fixture.runner().run({"scan", "--platform", "linux", "--paths"});
  ASSERT_EQ(table.exitCode, 0) << table.err;
  const auto row = table.out.find("ccache\n");
  ASSERT_NE(row, std::string::npos) << table.out;
  const auto first = table.out.find((fixture.home() / ".ccache").string(), row);
  const auto second = table.out.find((fixture.home() / ".cache/ccache").string(), row);
  EXPECT_LT(first, second) << table.out;
  EXPECT_EQ(table.out.find('\n', row + 7), table.out.find('\n', first)) << "the first path is the next line";
}

TEST(ShowCommand, TellsPathsWithSizesWhyAndWhatWouldStopIt) {
  const ExplainedHome fixture;
  const json plan = json::parse(fixture.runner().run({"scan", "--json", "--paths"}).out);
  const SleepingCopy dart(fixture.root() / "running/dart");  // guards pub-cache's family
  ASSERT_TRUE(dart.started());

  const CliRun run = fixture.runner().run({"show", "per-project-node_modules", "konan", "pub-cache", "ccache"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const std::string& out = run.out;

  // Per-project folders below their project folder, with the project's name and size.
  const json* nm = targetOf(plan, "per-project-node_modules");
  ASSERT_NE(nm, nullptr);
  for (const auto& [rel, project, index] : {std::tuple{"app/node_modules", "app", 0}, {"lib/node_modules", "lib", 1}}) {
    const auto line =
        out.find(std::string(rel) + "  (project " + project + " in " + (fixture.home() / "work").string());
    ASSERT_NE(line, std::string::npos) << rel << "\n" << out;
    const std::string size = Format::bytes((*nm)["paths"][index]["sizeBytes"].get<std::int64_t>());
    EXPECT_NE(out.rfind(size, line), std::string::npos) << out;
  }
  EXPECT_LT(out.find("app/node_modules"), out.find("lib/node_modules"));
  EXPECT_NE(out.find(L10n::t("target.origin.artefact", "node_modules")), std::string::npos) << out;
  EXPECT_NE(out.find(L10n::t("target.origin.row", "konan")), std::string::npos) << out;
  EXPECT_NE(out.find(L10n::t("target.preselect.aggressive")), std::string::npos) << out;
  EXPECT_NE(out.find((fixture.home() / ".cache/ccache").string()), std::string::npos) << out;
  // What a dry run says would stop it, and only for the target it concerns.
  const std::string stop = "would be skipped: " + L10n::t("exec.skip.processRunning", "dart");
  ASSERT_NE(out.find(stop), std::string::npos) << out;
  EXPECT_GT(out.find(stop), out.find("(pub-cache)"));
  EXPECT_LT(out.find(stop), out.find("(ccache)"));
  EXPECT_NE(out.find("nothing stops it"), std::string::npos) << out;
}

// A build folder whose link leads where the search for a release archive
// does not go is kept, and show says so and why.
TEST(ShowCommand, TellsWhyABuildFolderIsKept) {
  const FixtureHome fixture;
  fixture.file("work/game/build/out.o", 8192);
  std::filesystem::create_directory_symlink("/usr", fixture.home() / "work/game/build/system");
  setModifiedSecondsAgo(fixture.home() / "work/game/build", 10 * 86400);

  const CliRun run = fixture.runner().run({"show", "per-project-build"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const std::string reason = L10n::t("cleaner.perProject.kept.outside", (fixture.home() / "work/game/build").string());
  EXPECT_NE(run.out.find("Left out (1)"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("game/build  a clean run would skip it: " + reason), std::string::npos) << run.out;
  EXPECT_NE(run.out.find(L10n::t("target.preselect.refused", reason)), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("Paths (0)"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("would be skipped: " + reason), std::string::npos) << run.out;
  EXPECT_EQ(run.out.find("nothing stops it"), std::string::npos) << run.out;
}

// Space held by files with hard links outside the target stays in use after
// its removal: show says how much, and only where there is some.
TEST(ShowCommand, TellsWhatATargetSharesThroughHardLinks) {
  const FixtureHome fixture;
  const auto inside = fixture.file(".npm/_cacache/content-v2/linked.blob", 256 * 1024);
  std::filesystem::create_directories(fixture.root() / "store");
  std::filesystem::create_hard_link(inside, fixture.root() / "store/linked.blob");
  struct stat st {};
  ASSERT_EQ(::stat(inside.c_str(), &st), 0);
  const std::string shared =
      L10n::t("target.detail.shared", Format::bytes(static_cast<std::int64_t>(st.st_blocks) * 512));

  const CliRun run = fixture.runner().run({"show", "npm-cache", "konan"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const auto line = run.out.find(shared);
  ASSERT_NE(line, std::string::npos) << run.out;
  EXPECT_LT(line, run.out.find("(konan)")) << "said for the npm cache, not for konan";
  EXPECT_EQ(run.out.find(shared, line + 1), std::string::npos);
}

TEST(ShowCommand, TellsHowFastATargetGrewBackBetweenEarlierScans) {
  const FixtureHome fixture;
  // Two earlier scans a day apart: the npm cache grew by 1 MiB, konan did not change.
  const HistoryStore store(fixture.home() / ".local/state/vorn/history.sqlite");
  const auto at = std::chrono::system_clock::now() - std::chrono::hours(48);
  const auto target = [](const std::string& id, std::int64_t size) {
    return CleanTarget(id, id, Family::jsPackages, CleanKind::path({"/nonexistent/" + id}), size,
                       Reversibility::regenerable, RegenCost::redownload, Level::safe, "");
  };
  ASSERT_FALSE(store.recordScan({target("npm-cache", 1 << 20), target("konan", 4096)}, at));
  ASSERT_FALSE(store.recordScan({target("npm-cache", 2 << 20), target("konan", 4096)}, at + std::chrono::hours(24)));

  const CliRun run = fixture.runner().run({"show", "npm-cache", "konan"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const auto growth = run.out.find("Growth");
  ASSERT_NE(growth, std::string::npos) << run.out;
  EXPECT_LT(growth, run.out.find("(konan)")) << "said for the npm cache only: " << run.out;
  EXPECT_NE(run.out.find(L10n::t("target.detail.growth", Format::bytes(1 << 20))), std::string::npos) << run.out;
  EXPECT_EQ(run.out.find("Growth", growth + 1), std::string::npos) << run.out;
}

TEST(ShowCommand, UnknownIdsAreAnErrorThatNamesCloseMatches) {
  const FixtureHome fixture;
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases{
      {{"show", "npm-cach"}, "\"npm-cache\""},
      {{"show", "NODE"}, "\"per-project-node_modules\""},
      {{"show", "npm-cache", "cargo"}, "\"cargo-registry\""},
      {{"show", "zzzzzzzzzzzzzz"}, "nothing close"},
  };
  for (const auto& [args, near] : cases) {
    const CliRun run = fixture.runner().run(args);
    EXPECT_EQ(run.exitCode, 2) << args.back();
    EXPECT_EQ(run.out, "") << args.back();
    EXPECT_NE(run.err.find(near), std::string::npos) << run.err;
    EXPECT_EQ(std::ranges::count(run.err, '\n'), 1) << run.err;
  }
  EXPECT_EQ(fixture.runner().run({"show"}).exitCode, 2);
}

// An id with a control character is shown escaped, and that shown form is
// what a user types back.
TEST(ShowCommand, AnIdIsTypedTheWayItIsShown) {
  const FixtureHome fixture;
  fixture.file(".cache/bad\nname\\x/blob", 2 * 1024 * 1024);
  setModifiedSecondsAgo(fixture.home() / ".cache/bad\nname\\x/blob", 30 * 86400);
  setModifiedSecondsAgo(fixture.home() / ".cache/bad\nname\\x", 30 * 86400);
  const std::string shown = "other-caches/bad\\nname\\\\x";
  const CliRun scan = fixture.runner().run({"scan"});
  ASSERT_NE(scan.out.find(shown), std::string::npos) << scan.out;

  const CliRun show = fixture.runner().run({"show", shown});
  ASSERT_EQ(show.exitCode, 0) << show.err;
  EXPECT_NE(show.out.find(shown), std::string::npos) << show.out;
  const CliRun clean = fixture.runner().run({"clean", "--dry-run", "--json", "--ids", shown});
  ASSERT_EQ(clean.exitCode, 0) << clean.err;
  EXPECT_NE(clean.out.find("other-caches/bad\\nname"), std::string::npos) << clean.out;  // JSON's own escape
  EXPECT_EQ(fixture.runner().run({"show", "other-caches/bad\\qname"}).exitCode, 2);
}

}  // namespace
}  // namespace vorn::test
