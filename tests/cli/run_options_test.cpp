// The options that change one run (its project folders, the keep-recent
// period, a size threshold, the order, quiet output, the short options), what
// a scan says it held back, and usage errors in plain words.
#include <sys/stat.h>

#include <algorithm>
#include <functional>
#include <sstream>

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "cli/fixture_home.hpp"
#include "model/risk.hpp"
#include "util/format.hpp"

namespace vorn::test {
namespace {

using nlohmann::json;
namespace fs = std::filesystem;

std::vector<std::string> orderedIds(const json& plan) {
  std::vector<std::string> out;
  for (const auto& t : plan["targets"]) out.push_back(t["id"]);
  return out;
}

bool has(const std::vector<std::string>& list, const std::string& item) {
  return std::ranges::find(list, item) != list.end();
}

// The folders of a target, from `vorn scan --json --paths`.
std::vector<std::string> pathsOf(const json& plan, const std::string& id) {
  // The plan must come from a scan with --paths, since indexing a const json object with a key it
  // lacks is undefined. An id that is not in the plan gives an empty list, which lets callers
  // count the folders of a target that may be absent.
  std::vector<std::string> out;
  for (const auto& t : plan["targets"]) {
    if (t["id"] != id) continue;
    for (const auto& p : t["paths"]) out.push_back(p["path"]);
  }
  return out;
}

std::vector<std::string> lines(const std::string& text) {
  // std::getline drops the line ends, and a newline at the very end starts no further line: "Freed
  // 1\n" gives one element, not two. The checks that count the lines of an output depend on this.
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

// A project folder outside the configured ~/work: one old node_modules.
fs::path addCodeFolder(const FixtureHome& fixture) {
  fixture.file("code/site/node_modules/react/index.js", 16 * 1024);
  fixture.file("code/site/package.json", 10);
  // The age is set last because creating an entry in a folder renews that folder's modification
  // time. 20 days lies well beyond the 3 days that the configurations written in these tests hold
  // back, so the folder is old enough to be offered.
  setModifiedSecondsAgo(fixture.home() / "code/site/node_modules", 20 * 86400);
  return fixture.home() / "code";
}

TEST(RunOptions, GivenFoldersAreThisRunsProjectFoldersAndTheCatalogueStillComesFromHome) {
  const FixtureHome fixture;
  const fs::path code = addCodeFolder(fixture);
  const auto runner = fixture.runner();
  struct Case {
    std::string label;
    std::vector<std::string> args;
    std::vector<std::string> nodeModules;  // the folders of per-project-node_modules
    bool catalogue;                        // npm-cache and the other home rows are there
  };
  const std::string site = (code / "site/node_modules").string();
  const std::string app = fixture.nodeModules().string();
  // Folders on the command line replace the configured ones: with only code given, the fixture's
  // own node_modules is not listed, and it returns once ~/work is given as well. The home rows
  // such as npm-cache stay in each case except the last, where --only projects leaves them out.
  const std::vector<Case> cases{
      {"configured", {"scan", "--json", "--paths"}, {app}, true},
      {"a folder given", {"scan", "--json", "--paths", code.string()}, {site}, true},
      {"two folders given",
       {"scan", "--json", "--paths", code.string(), (fixture.home() / "work").string()},
       {site, app},
       true},
      {"written relative, with a slash", {"scan", "--json", "--paths", "code/"}, {site}, true},
      {"only projects", {"scan", "--json", "--paths", "--only", "projects", code.string()}, {site}, false},
  };
  for (const auto& c : cases) {
    CliRunner inHome = runner;
    const CliRun run = [&] {
      // A relative PATH is taken from the working folder, as any tool takes it.
      const fs::path before = fs::current_path();
      // The working folder belongs to the whole test process, so it is put back inside the lambda,
      // before the assertions below: a failing ASSERT_EQ leaves the test at once and would
      // otherwise leave later tests running from the fixture's home.
      fs::current_path(fixture.home());
      CliRun r = inHome.run(c.args);
      fs::current_path(before);
      return r;
    }();
    ASSERT_EQ(run.exitCode, 0) << c.label << ": " << run.err;
    const json plan = json::parse(run.out);
    // The vectors are compared in order, so with two folders given the plan must list site before
    // app, as the command line does.
    EXPECT_EQ(pathsOf(plan, "per-project-node_modules"), c.nodeModules) << c.label;
    EXPECT_EQ(has(orderedIds(plan), "npm-cache"), c.catalogue) << c.label;
    EXPECT_EQ(run.err, "") << c.label;
  }

  // vorn show takes them as --root; a clean run takes only their artefacts.
  const CliRun shown = runner.run({"show", "per-project-node_modules", "--root", code.string()});
  ASSERT_EQ(shown.exitCode, 0) << shown.err;
  EXPECT_NE(shown.out.find("node_modules  (project site in " + code.string() + ")"), std::string::npos) << shown.out;
  EXPECT_EQ(shown.out.find("project app"), std::string::npos) << shown.out;
  // Both node_modules folders belong to the same target id, so the id alone does not tell them
  // apart. The folder argument has to narrow the removal to site, and app has to survive although
  // its project is in a configured folder.
  const CliRun cleaned = runner.run({"clean", "-y", "--ids", "per-project-node_modules", code.string()});
  ASSERT_EQ(cleaned.exitCode, 0) << cleaned.err;
  EXPECT_FALSE(fs::exists(site));
  EXPECT_TRUE(fs::exists(app));
}

TEST(RunOptions, AFolderThatCannotBeAProjectFolderIsRefused) {
  const FixtureHome fixture;
  const auto runner = fixture.runner();
  fixture.file("notes.txt", 10);
  TempTree elsewhere;
  // The path of this link is not "/", but what it points to is. Comparing the text of the argument
  // would let it through, so the refusal shows that the link is followed, while the message still
  // quotes the path as it was given.
  elsewhere.link("to-root", "/");
  struct Case {
    std::vector<std::string> args;
    std::string error;  // the whole line on standard error
  };
  const std::string home = fixture.home().string();
  // The cases cover the root written in several ways, a missing path, a plain file, the home
  // folder and a folder above it. The wording follows the way the folder was given: PATH for an
  // argument, --root for the option of show.
  const std::vector<Case> cases{
      {{"scan", "/"},
       "vorn: PATH \"/\" is the file-system root, never a project folder; give the folders that hold "
       "projects\n"},
      {{"clean", "-y", "//"},
       "vorn: PATH \"//\" is the file-system root, never a project folder; give the folders "
       "that hold projects\n"},
      {{"scan", (elsewhere / "to-root").string()},
       "vorn: PATH \"" + (elsewhere / "to-root").string() +
           "\" is the file-system root, never a project folder; give the folders that hold projects\n"},
      {{"show", "npm-cache", "--root", "/"},
       "vorn: --root \"/\" is the file-system root, never a project folder; give the folders that hold projects\n"},
      {{"scan", home + "/missing"}, "vorn: PATH \"" + home + "/missing\" does not exist\n"},
      {{"scan", home + "/notes.txt"}, "vorn: PATH \"" + home + "/notes.txt\" is not a folder\n"},
      {{"scan", home},
       "vorn: PATH \"" + home +
           "\" is your home folder, never a project folder; give the folders that hold your projects "
           "(~/code)\n"},
      {{"scan", fixture.root().string()},
       "vorn: PATH \"" + fixture.root().string() +
           "\" holds your home folder; give the folders that hold your "
           "projects\n"},
  };
  // The snapshot spans the whole fixture, the home folder included. Comparing it after the loop
  // shows that the refused runs, among them a clean with -y, neither removed anything nor wrote
  // any state of their own.
  const auto before = snapshot(fixture.root());
  for (const auto& c : cases) {
    const CliRun run = runner.run(c.args);
    EXPECT_EQ(run.exitCode, 2) << c.args.back();
    EXPECT_EQ(run.err, c.error) << c.args.back();
    EXPECT_EQ(run.out, "") << c.args.back();
  }
  EXPECT_EQ(snapshot(fixture.root()), before);
}

TEST(RunOptions, AFolderOfAnotherUserIsRefused) {
  const FixtureHome fixture;
  // The run below has no privileges, so it must be able to get through the home folder to work.
  // Otherwise it would stop at a permission error and never reach the check of who owns the
  // folder.
  openPathForEveryone(fixture.home() / "work");
  ::chmod(fixture.home().c_str(), 0755);
  const auto runner = fixture.runner();
  const std::string work = (fixture.home() / "work").string();
  std::string err;
  // The lambda folds its checks into one number, 0 when they hold and 1 when they do not. The
  // value -1 means that privileges could not be dropped, and the test is then skipped. The
  // expected message names uid 0, so the case needs a fixture made by root.
  const int rc = runUnprivileged([&] {
    // The home folder is root's too, but a scan only reads it; the project
    // folder would be cleaned in, so it must be the user's own.
    const CliRun run = runner.run({"scan", work});
    return run.exitCode == 2 && run.err.starts_with("vorn: PATH \"" + work +
                                                    "\" belongs to another user (uid 0); "
                                                    "only your own folders are project folders\n")
               ? 0
               : 1;
  });
  if (rc == -1) GTEST_SKIP() << "cannot drop privileges here";
  EXPECT_EQ(rc, 0);
}

TEST(RunOptions, WhatWasHeldBackIsSaidUnderTheTableExactly) {
  const FixtureHome fixture;
  const auto runner = fixture.runner();
  // Three recent artefact folders beside the fixture's old one, and one that
  // is recent but would not be offered anyway (bin needs a .NET project).
  for (const char* p : {"work/a/node_modules/x", "work/b/node_modules/x", "work/c/.turbo/x", "work/d/bin/x"}) {
    // The files are written just now, so their folders count as recent under any period of at
    // least one day. That makes three folders held back: the node_modules of a and b, and the
    // .turbo of c.
    fixture.file(p, 8192);
  }
  // Builds the expected note word for word. recent(1, "3 folders") gives "3 folders changed within
  // the last day held back (--keep-recent 0 to include them)", and with 3 days the middle part
  // reads "the last 3 days".
  const auto recent = [&](std::int64_t days, std::string_view count) {
    return std::string(count) + " changed within the last " + (days == 1 ? "day" : std::to_string(days) + " days") +
           " held back (--keep-recent 0 to include " + (count == "1 folder" ? "it" : "them") + ")\n";
  };
  struct Case {
    std::string label;
    std::string config;  // the configuration file's members after projectRoots
    std::vector<std::string> args;
    std::string notes;  // standard error, whole
  };
  // This is only the tail of a JSON object: the opening brace and projectRoots are put in front of
  // it when the configuration is written, so each config member has to end with the closing brace.
  const std::string plain = R"("extraExclusions": [], "defaultLevel": "moderate", "keepRecentDays": 3})";
  // In the case with one exclusion, ~/work/a takes its recent node_modules out of the count, so
  // the note falls from 3 folders to 2. That folder does not raise the number of excluded targets,
  // which stays at 1 for ~/.npm. With two whole targets excluded and a period of 0 days, only the
  // second note is left. The --json case expects its note on standard error too, which leaves
  // standard output to the JSON.
  const std::vector<Case> cases{
      {"recent folders", plain, {"scan"}, recent(3, "3 folders")},
      {"the same with JSON", plain, {"scan", "--json"}, recent(3, "3 folders")},
      {"one day",
       R"("extraExclusions": [], "defaultLevel": "moderate", "keepRecentDays": 1})",
       {"scan"},
       recent(1, "3 folders")},
      {"for this run", plain, {"scan", "--keep-recent", "7"}, recent(7, "3 folders")},
      {"none held back", plain, {"scan", "--keep-recent", "0"}, ""},
      {"quiet", plain, {"scan", "-q"}, ""},
      {"an exclusion",
       R"("extraExclusions": ["~/.npm", "~/work/a"], "defaultLevel": "moderate", "keepRecentDays": 3})",
       {"scan"},
       recent(3, "2 folders") + "excluded: 1 target (see vorn config)\n"},
      {"two exclusions",
       R"("extraExclusions": ["~/.npm", "~/.konan"], "defaultLevel": "moderate", "keepRecentDays": 0})",
       {"scan"},
       "excluded: 2 targets (see vorn config)\n"},
      {"in show", plain, {"show", "npm-cache"}, recent(3, "3 folders")},
      {"in a clean run", plain, {"clean", "-n", "--only", "projects"}, recent(3, "3 folders")},
  };
  for (const auto& c : cases) {
    // The configuration is written anew for each case, so no period or exclusion carries over from
    // the case before.
    fixture.writeConfig(R"({"projectRoots": ["~/work"], )" + c.config);
    const CliRun run = runner.run(c.args);
    ASSERT_EQ(run.exitCode, 0) << c.label << ": " << run.err;
    EXPECT_EQ(run.err, c.notes) << c.label;
  }

  // What is held back is what a period of 0 days adds: the three folders.
  fixture.writeConfig(R"({"projectRoots": ["~/work"], )" + plain);
  // Takes its arguments by value, because it appends the two options that pathsOf needs. It counts
  // folders and not targets, since a recent node_modules joins a target that is listed anyway and
  // would not change the number of rows.
  const auto folders = [&](std::vector<std::string> args) {
    args.insert(args.end(), {"--json", "--paths"});
    const json plan = json::parse(runner.run(args).out);
    return pathsOf(plan, "per-project-node_modules").size() + pathsOf(plan, "per-project-.turbo").size();
  };
  // The fixture's old node_modules is in both counts and cancels out, which leaves the two recent
  // node_modules and the .turbo. The counts are unsigned, so a result below zero would wrap to a
  // huge number and still fail.
  EXPECT_EQ(folders({"scan", "--keep-recent", "0"}) - folders({"scan"}), 3u);
  // Four is also the number of targets the untouched fixture gives. The .turbo target, whose one
  // folder is held back, must not appear as an empty fifth row.
  EXPECT_EQ(json::parse(runner.run({"scan", "--json"}).out)["targets"].size(), 4u);

  // An excluded target is listed, never preselected, and told apart.
  fixture.writeConfig(R"({"projectRoots": ["~/work"], "extraExclusions": ["~/.npm"], "defaultLevel": "moderate",
                          "keepRecentDays": 0})");
  const CliRun listed = runner.run({"scan", "--json"});
  EXPECT_EQ(listed.err, "excluded: 1 target (see vorn config)\n");
  const json listedPlan = json::parse(listed.out);
  for (const auto& t : listedPlan["targets"]) {
    if (t["id"] == "npm-cache") {
      EXPECT_FALSE(t["preselected"].get<bool>());
    }
  }
  // Asking about an excluded target is no error: show exits with 0 and says that a clean run would
  // pass it over.
  const CliRun shown = runner.run({"show", "npm-cache"});
  EXPECT_EQ(shown.exitCode, 0) << shown.err;
  EXPECT_NE(shown.out.find("would be skipped"), std::string::npos) << shown.out;
}

TEST(RunOptions, AConfiguredProjectFolderThatDoesNotExistIsSaid) {
  const FixtureHome fixture;
  const auto runner = fixture.runner();
  const std::string missing = "project folder ~/workspace does not exist (vorn config add-root PATH)\n";
  struct Case {
    std::vector<std::string> args;
    std::string notes;
  };
  // The note belongs to runs that really look in the configured folders. It is not expected when
  // --only js leaves projects out, when a folder on the command line replaces the configured ones,
  // or when output is quiet. With --json it is still given.
  const std::vector<Case> cases{
      {{"scan"}, missing},
      {{"scan", "--json"}, missing},
      {{"scan", "--only", "js"}, ""},  // no project folder is looked in
      {{"scan", (fixture.home() / "work").string()}, ""},
      {{"scan", "--quiet"}, ""},
  };
  // The home folder itself is among the roots. As an argument to scan it would end the run with
  // status 2, but from the configuration it neither stops the run nor adds a note: the only text
  // expected is the one about ~/workspace.
  fixture.writeConfig(
      R"({"projectRoots": ["~/workspace", "~", "~/work"], "extraExclusions": [], "defaultLevel": "moderate",
          "keepRecentDays": 3})");
  for (const auto& c : cases) {
    const CliRun run = runner.run(c.args);
    ASSERT_EQ(run.exitCode, 0) << c.args.back() << run.err;
    EXPECT_EQ(run.err, c.notes) << c.args.back();
  }
}

TEST(RunOptions, MinSizeLeavesSmallerTargetsOutOfTheListAndTheRun) {
  const FixtureHome fixture;
  const auto runner = fixture.runner();
  const json all = json::parse(runner.run({"scan", "--json"}).out);
  // Between the second and third largest target.
  std::vector<std::int64_t> sizes;
  for (const auto& t : all["targets"]) sizes.push_back(t["sizeBytes"]);
  ASSERT_GE(sizes.size(), 3u);
  // This relies on the scan listing the largest target first, so that sizes[1] is the second
  // largest. Using exactly its size shows that the limit is inclusive: that target stays, and two
  // remain as long as the third is smaller.
  const std::int64_t threshold = sizes[1];
  const CliRun run = runner.run({"scan", "--json", "--min-size", std::to_string(threshold)});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const json plan = json::parse(run.out);
  EXPECT_EQ(plan["targets"].size(), 2u);
  for (const auto& t : plan["targets"]) EXPECT_GE(t["sizeBytes"].get<std::int64_t>(), threshold);
  // The total must be that of the filtered list, not of everything the scan found.
  EXPECT_EQ(plan["totalBytes"].get<std::int64_t>(), sizes[0] + sizes[1]);

  // The same threshold written in KB; a clean run takes only what is listed.
  const std::string inKb = fmt::format("{}KB", static_cast<double>(threshold) / 1024.0);
  // Dividing by 1024 only shifts the binary exponent, and fmt prints enough digits to read the
  // same double back, so inKb stands for exactly the same number of bytes: 1536 becomes "1.5KB". A
  // rounded value could push the second target below the limit.
  const json report = json::parse(runner.run({"clean", "-n", "-j", "--min-size", inKb}).out);
  for (const auto& id : report["deleted"]) EXPECT_TRUE(has(orderedIds(plan), id.get<std::string>())) << id;
  const CliRun none = runner.run({"scan", "--min-size", "1TiB"});
  EXPECT_NE(none.out.find("Nothing to reclaim was found."), std::string::npos) << none.out;
}

TEST(RunOptions, SortListsEveryTargetInOneListInTheOrderAsked) {
  const FixtureHome fixture;
  const auto runner = fixture.runner();
  struct Case {
    std::string order;
    // Called with two neighbouring targets, a before b. The comparisons accept equal values, so
    // ties may come in either order, and since they are transitive, checking neighbours is enough
    // to prove the whole list sorted.
    std::function<bool(const json&, const json&)> inOrder;  // for neighbours a, b
  };
  // Levels are compared by the numeric value of the enum, not by their names, which would sort
  // alphabetically. The optional is dereferenced unchecked, so the name in the JSON has to be one
  // that fromRawValue knows.
  const auto rank = [](const json& t) { return static_cast<int>(*fromRawValue<Level>(t["level"].get<std::string>())); };
  const std::vector<Case> cases{
      {"size", [](const json& a, const json& b) { return a["sizeBytes"] >= b["sizeBytes"]; }},
      {"name", [](const json& a, const json& b) { return a["name"] <= b["name"]; }},
      {"level", [&](const json& a, const json& b) { return rank(a) <= rank(b); }},
  };
  for (const auto& c : cases) {
    const json plan = json::parse(runner.run({"scan", "--json", "--sort", c.order}).out);
    const auto& targets = plan["targets"];
    ASSERT_EQ(targets.size(), 4u);
    for (std::size_t i = 1; i < targets.size(); ++i) EXPECT_TRUE(c.inOrder(targets[i - 1], targets[i])) << c.order;
    // The table: no family headings, the rows in the same order.
    const CliRun table = runner.run({"scan", "--sort", c.order});
    ASSERT_EQ(table.exitCode, 0) << table.err;
    const auto rows = lines(table.out);
    for (std::size_t i = 0; i < targets.size(); ++i) {
      // Stops the test before rows[i] would read past the end of a table that is too short.
      ASSERT_GT(rows.size(), i);
      // The first lines of the output must already be target rows. A family heading above or
      // between them would shift the rows, so this check or the id check after it would fail.
      EXPECT_TRUE(rows[i].starts_with("  [")) << c.order << ": " << table.out;
      EXPECT_NE(rows[i].find(targets[i]["id"].get<std::string>()), std::string::npos) << c.order << ": " << rows[i];
    }
  }
}

TEST(RunOptions, QuietPrintsOnlyTheFinalLine) {
  const FixtureHome fixture;
  const auto runner = fixture.runner();
  fixture.file("work/new/node_modules/x", 8192);  // a note that quiet keeps back
  // The expected sums are taken from the JSON before anything is removed, and are then put through
  // Format::bytes, so the quiet lines are checked against the same figures. Only the last run
  // below really removes something, which is why it comes last.
  const json plan = json::parse(runner.run({"scan", "--json"}).out);
  std::int64_t total = 0;
  std::int64_t preselected = 0;
  for (const auto& t : plan["targets"]) {
    total += t["sizeBytes"].get<std::int64_t>();
    if (t["preselected"]) preselected += t["sizeBytes"].get<std::int64_t>();
  }
  const CliRun scan = runner.run({"scan", "-q"});
  EXPECT_EQ(scan.out,
            fmt::format("Total {}, preselected {} (4 targets)\n", Format::bytes(total), Format::bytes(preselected)));
  EXPECT_EQ(scan.err, "");
  // Without --ids, a clean run takes the preselected targets, so the amount it promises is the
  // preselected sum and not the total.
  const CliRun dry = runner.run({"clean", "--quiet", "-n"});
  EXPECT_EQ(dry.out,
            fmt::format("Dry run: nothing was removed. A real run would free {}.\n", Format::bytes(preselected)));
  EXPECT_EQ(dry.err, "");
  const CliRun real = runner.run({"clean", "-q", "-y", "--ids", "npm-cache"});
  EXPECT_EQ(lines(real.out).size(), 1u) << real.out;
  EXPECT_TRUE(real.out.starts_with("Freed ")) << real.out;
}

TEST(RunOptions, ShortOptionsAreTheLongOnes) {
  const FixtureHome fixture;
  const auto runner = fixture.runner();
  // None of these commands removes anything, so the short and the long form meet the same files
  // and their outputs can be compared whole. "-nj" covers two short options joined in one word.
  // The -y option is left to a separate run below, because a second real clean would no longer
  // find what the first one removed.
  const std::vector<std::pair<std::vector<std::string>, std::vector<std::string>>> pairs{
      {{"scan", "-j"}, {"scan", "--json"}},
      {{"scan", "-q"}, {"scan", "--quiet"}},
      {{"clean", "-n", "-j"}, {"clean", "--dry-run", "--json"}},
      {{"clean", "-nj", "--only", "js"}, {"clean", "--dry-run", "--json", "--only", "js"}},
      {{"detect", "-j"}, {"detect", "--json"}},
      {{"config", "-j"}, {"config", "--json"}},
      {{"history", "-j"}, {"history", "--json"}},
  };
  for (const auto& [shortForm, longForm] : pairs) {
    const CliRun a = runner.run(shortForm);
    const CliRun b = runner.run(longForm);
    EXPECT_EQ(a.exitCode, 0) << a.err;
    EXPECT_EQ(a.exitCode, b.exitCode) << longForm[1];
    EXPECT_EQ(a.out, b.out) << longForm[1];
    EXPECT_EQ(a.err, b.err) << longForm[1];
  }
  // -y removes, as --yes does.
  const CliRun removed = runner.run({"clean", "-y", "--ids", "npm-cache"});
  EXPECT_EQ(removed.exitCode, 0) << removed.err;
  EXPECT_FALSE(fs::exists(fixture.npmCache()));
}

TEST(UsageErrors, AreOneReadableLineNamingTheOptionAndWhatItTakes) {
  const FixtureHome fixture;
  const auto runner = fixture.runner();
  struct Case {
    std::vector<std::string> args;
    std::string error;  // the whole of standard error
  };
  // The value is quoted back as typed, even "-3", which is read as the value of --since and not as
  // an option of its own. The lowest value differs by option: --since starts at 1, while
  // --keep-recent accepts 0. In the last two cases the id differs from a real one only in case; it
  // is suggested but not used, and just the clean run adds that nothing was removed.
  const std::vector<Case> cases{
      {{"history", "--since", "0"},
       "vorn: --since takes a whole number of days from 1, not \"0\" (see 'vorn history --help')\n"},
      {{"history", "--since", "-3"},
       "vorn: --since takes a whole number of days from 1, not \"-3\" (see 'vorn history --help')\n"},
      {{"history", "--since", "abc"},
       "vorn: --since takes a whole number of days from 1, not \"abc\" (see 'vorn history --help')\n"},
      {{"history", "--since"}, "vorn: --since needs a value: DAYS (see 'vorn history --help')\n"},
      {{"history", "size"}, "vorn: 'vorn history' takes no word \"size\" here (see 'vorn history --help')\n"},
      {{"scan", "--sort", "biggest"},
       "vorn: --sort takes size, name or level, not \"biggest\" (see 'vorn scan --help')\n"},
      {{"scan", "--srot", "size"},
       "vorn: 'vorn scan' has no option \"--srot\" (did you mean --sort?) (see 'vorn scan --help')\n"},
      {{"scan", "--keep-recent", "3.5"},
       "vorn: --keep-recent takes a whole number of days from 0 (0 holds nothing back), not \"3.5\" (see 'vorn "
       "scan --help')\n"},
      {{"scan", "--min-size", "big"},
       "vorn: --min-size takes a size such as 100MB, 1.5GiB or 4096 (powers of 1024), not \"big\" (see 'vorn scan "
       "--help')\n"},
      {{"scan", "--domain", "apps"}, "vorn: --domain takes clean or prepare, not \"apps\" (see 'vorn scan --help')\n"},
      {{"clean", "--until-free", "lots"},
       "vorn: --until-free takes a size such as 20GiB or 500MB, or a share such as 15%, not \"lots\" (see 'vorn "
       "clean --help')\n"},
      {{"clean", "--ids", "npm-cache", "--until-free", "5GiB"},
       "vorn: --ids and --until-free cannot be combined (see 'vorn clean --help')\n"},
      {{"show"}, "vorn: 'vorn show' needs ID... (see 'vorn show --help')\n"},
      {{"completion", "tcsh"}, "vorn: the shell is bash, zsh or fish, not \"tcsh\" (see 'vorn completion --help')\n"},
      {{"clean", "-n", "--ids", "NPM-CACHE"},
       "vorn: this scan found no target with the id \"NPM-CACHE\" (did you mean \"npm-cache\"?), so nothing was "
       "removed (the ids are in the output of 'vorn scan')\n"},
      {{"show", "Per-Project-Node_Modules"},
       "vorn: this scan found no target with the id \"Per-Project-Node_Modules\" (did you mean "
       "\"per-project-node_modules\"?) (the ids are in the output of 'vorn scan')\n"},
  };
  for (const auto& c : cases) {
    const CliRun run = runner.run(c.args);
    // Status 2 sets a usage error apart from a run that went through, which exits with 0.
    // Comparing the whole of standard error also rules out a second line, such as a usage text.
    EXPECT_EQ(run.exitCode, 2) << c.args[0] << " " << c.args.back();
    EXPECT_EQ(run.err, c.error) << c.args[0] << " " << c.args.back();
  }
  // Help shows each option's value, not its checks' names or the options it excludes.
  const CliRun help = runner.run({"clean", "--help"});
  // The space after GOAL is part of the check: the name of the value has to end there, with
  // nothing attached to it.
  EXPECT_NE(help.out.find("--until-free GOAL "), std::string::npos) << help.out;
  EXPECT_EQ(help.out.find("Excludes"), std::string::npos) << help.out;
  EXPECT_EQ(help.out.find("GOAL:"), std::string::npos) << help.out;
  EXPECT_NE(help.out.find("--domain clean|prepare "), std::string::npos) << help.out;
}

TEST(UsageErrors, AMissingOrUnreadableHomeIsSaidAsSuch) {
  const FixtureHome fixture;
  const fs::path missing = fixture.root() / "nonexistent";
  CliRunner runner = fixture.runner();
  runner.setVariable("HOME", missing.string());
  for (const std::string command : {"scan", "clean", "show", "detect", "history"}) {
    std::vector<std::string> args{command};
    // Without an id, show would be refused for the missing argument, and that message would take
    // the place of the one about the home folder.
    if (command == "show") args.emplace_back("npm-cache");
    const CliRun run = runner.run(args);
    EXPECT_EQ(run.exitCode, 2) << command;
    EXPECT_EQ(run.err, "vorn: the home folder \"" + missing.string() +
                           "\" does not exist; nothing was looked at (set HOME to your home folder)\n")
        << command;
  }
  EXPECT_FALSE(fs::exists(missing));  // nothing was made there (no history, no state)

  ::chmod(fixture.home().c_str(), 0700);
  // The home folder was just closed to everyone but its owner, while the folder above it is opened
  // here. The unprivileged run therefore gets as far as the home folder and fails there, which is
  // the case the message describes.
  openPathForEveryone(fixture.root());
  // A fresh runner is needed, because the HOME of the first one still points to the missing
  // folder.
  const auto readable = fixture.runner();
  const std::string home = fixture.home().string();
  // As in the ownership test, the result is 0 when status and message both match, 1 when either
  // differs, and -1 when privileges could not be dropped. Here the message must match to its end,
  // so no further note may follow it.
  const int rc = runUnprivileged([&] {
    const CliRun run = readable.run({"scan"});
    return run.exitCode == 2 && run.err == "vorn: the home folder \"" + home +
                                               "\" cannot be read: Permission denied; nothing was "
                                               "looked at\n"
               ? 0
               : 1;
  });
  if (rc == -1) GTEST_SKIP() << "cannot drop privileges here";
  EXPECT_EQ(rc, 0);
}

}  // namespace
}  // namespace vorn::test
