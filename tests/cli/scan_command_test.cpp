/*
 * Runs the command-line tool against a fixture home directory and checks its exit code, standard
 * output and standard error, mostly for scan and in places for clean. Expected values come from
 * two sides: the engine called inside the test process on the same tree, and facts about the
 * fixture written out by hand. The helpers turn both results into parsed JSON and remove
 * differences that carry no meaning, such as the order of equal sizes. An engine call in this
 * process needs the fixture's environment in place before Environment::live() is called and until
 * the scan has returned.
 */
#include <algorithm>
#include <memory>
#include <set>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "cli/fixture_home.hpp"
#include "engine/clean_service.hpp"
#include "engine/process_probe.hpp"
#include "engine/scan_plan_json.hpp"
#include "model/environment.hpp"
#include "support/scoped_env.hpp"
#include "util/format.hpp"
#include "util/l10n.hpp"

namespace vorn::test {
namespace {

using nlohmann::json;
namespace fs = std::filesystem;

// The library's answer for the fixture: the clean service's scan of the
// environment the tool resolves, sorted as the tool promises.
json libraryPlan(const FixtureHome& fixture) {
  std::vector<CleanTarget> targets;
  {
    // The override has to outlive the scan, not just the construction of the service. The inner
    // block ends it right afterwards, which is why targets is declared outside.
    const ScopedEnvironment scoped(fixture.home(), fixture.tmpDir(), fixture.bin().string());
    targets = CleanService(Environment::live(), std::make_shared<LiveProcessProbe>()).scan();
  }
  // Largest first. Equal sizes keep the order the scan gave them, so two plans can still differ
  // there and need canonicalTargets before being compared.
  std::ranges::stable_sort(targets, std::ranges::greater{}, &CleanTarget::sizeBytes);
  // Encoding and parsing again gives the same kind of value as parsing the tool's output, so the
  // two can be compared member by member.
  return json::parse(ScanPlanJSON(targets).encoded());
}

// Targets of equal size may come in either order (cleaners finish in any
// order); this puts them in one.
json canonicalTargets(json targets) {
  // Size descending, then id ascending: with 8192 bytes each, konan comes before npm-cache. The
  // array is taken by value, so the caller's own order survives for later checks. Each element
  // must have both members, since operator[] on a const json does not add a missing one.
  std::stable_sort(targets.begin(), targets.end(), [](const json& a, const json& b) {
    if (a["sizeBytes"] != b["sizeBytes"]) return a["sizeBytes"] > b["sizeBytes"];
    return a["id"] < b["id"];
  });
  return targets;
}

// Order and repeats are lost in the set, so comparing two results checks membership alone.
std::set<std::string> ids(const json& plan) {
  std::set<std::string> set;
  for (const auto& t : plan["targets"]) set.insert(t["id"].get<std::string>());
  return set;
}

// Every object's members in sorted order, at every depth.
bool keysSorted(const nlohmann::ordered_json& value) {
  // This needs ordered_json, which keeps members as they stood in the text; plain json sorts them
  // itself and would make the check pass for every input. For members a, c, b it fails at b,
  // because previous is then c. The empty starting string sorts before every key, so the first
  // member passes.
  if (value.is_object()) {
    std::string previous;
    for (const auto& [key, member] : value.items()) {
      if (key < previous || !keysSorted(member)) return false;
      previous = key;
    }
  }
  // The order of array elements is not judged, only the objects inside them. Scalars and empty
  // containers count as sorted.
  if (value.is_array()) return std::ranges::all_of(value, [](const auto& e) { return keysSorted(e); });
  return true;
}

TEST(ScanCommand, JsonIsTheLibrarysPlanForTheSameTree) {
  const FixtureHome fixture;
  const CliRun run = fixture.runner().run({"scan", "--json"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.err, "");  // no terminal: no progress line

  // The output is parsed twice: once keeping the text's member order for keysSorted, once as plain
  // json to match the type libraryPlan returns.
  const auto ordered = nlohmann::ordered_json::parse(run.out);
  EXPECT_TRUE(keysSorted(ordered)) << run.out;
  json plan = json::parse(run.out);
  const json expected = libraryPlan(fixture);
  EXPECT_EQ(plan["totalBytes"], expected["totalBytes"]);
  EXPECT_EQ(plan["byFamily"], expected["byFamily"]);
  EXPECT_EQ(plan["byLevel"], expected["byLevel"]);
  // Whole target objects are compared, so a difference in one member of one target fails here.
  EXPECT_EQ(canonicalTargets(plan["targets"]), canonicalTargets(expected["targets"]));

  // Largest first.
  const auto& targets = plan["targets"];
  // Starting at 1 keeps i - 1 from wrapping below zero and lets an empty or single-element list
  // through without a comparison.
  for (std::size_t i = 1; i < targets.size(); ++i) {
    EXPECT_GE(targets[i - 1]["sizeBytes"].get<std::int64_t>(), targets[i]["sizeBytes"].get<std::int64_t>());
  }

  // The fixture's own facts, independent of the library.
  EXPECT_EQ(ids(plan), (std::set<std::string>{"cargo-registry", "npm-cache", "konan", "per-project-node_modules"}));
  for (const auto& t : targets) {
    const std::string id = t["id"];
    EXPECT_EQ(t["preselected"], id != "konan") << id;
    // Pins the number of members per target; adding one to the encoding means changing this number
    // too.
    EXPECT_EQ(t.size(), 9u) << id;
  }
  const auto cargo = std::ranges::find_if(targets, [](const json& t) { return t["id"] == "cargo-registry"; });
  ASSERT_NE(cargo, targets.end());
  // The expected size counts the cache directory's own allocation as well as the file in it, but
  // not the registry directory above them.
  EXPECT_EQ(
      (*cargo)["sizeBytes"].get<std::int64_t>(),
      allocatedSize(fixture.cargoRegistry() / "cache") + allocatedSize(fixture.cargoRegistry() / "cache/serde.crate"));
  EXPECT_EQ((*cargo)["family"], "devMisc");
}

TEST(ScanCommand, TableGroupsByFamilyInFamilyOrderWithoutColourOffTerminal) {
  const FixtureHome fixture;
  const CliRun run = fixture.runner().run({"scan"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_FALSE(hasColour(run.out)) << run.out;

  // Families appear in allFamilies() order: androidGradle, jsPackages, devMisc, perProject.
  const std::string screen = "\n" + run.out;
  // Headings are searched for with a newline before and a space after, so a family name inside a
  // row does not count. The newline put in front of the output lets a heading on the very first
  // line match too.
  std::vector<std::size_t> positions;
  for (const Family f : {Family::androidGradle, Family::jsPackages, Family::devMisc, Family::perProject}) {
    const auto at = screen.find("\n" + displayName(f) + " ");
    ASSERT_NE(at, std::string::npos) << displayName(f) << "\n" << run.out;
    positions.push_back(at);
  }
  EXPECT_TRUE(std::ranges::is_sorted(positions)) << run.out;

  // A second run over the unchanged tree supplies the values that each table row must show.
  const json plan = json::parse(fixture.runner().run({"scan", "--json"}).out);
  std::int64_t preselected = 0;
  for (const auto& t : plan["targets"]) {
    // The row: mark, name, size, level, regeneration cost, id.
    const std::string mark = t["preselected"] ? "[x] " : "[ ] ";
    const auto row = run.out.find(mark + t["name"].get<std::string>());
    ASSERT_NE(row, std::string::npos) << t["id"] << "\n" << run.out;
    // Cuts out one row, so that a size or id from a neighbouring row cannot satisfy the checks. If
    // no newline follows, the length is larger than what remains and substr stops at the end.
    const std::string line = run.out.substr(row, run.out.find('\n', row) - row);
    for (const std::string& part : {Format::bytes(t["sizeBytes"]), t["level"].get<std::string>(),
                                    t["regenCost"].get<std::string>(), t["id"].get<std::string>()}) {
      EXPECT_NE(line.find(part), std::string::npos) << part << " in " << line;
    }
    if (t["preselected"]) preselected += t["sizeBytes"].get<std::int64_t>();
  }
  EXPECT_NE(run.out.find("Total"), std::string::npos);
  const auto preselectedLine = run.out.find("Preselected");
  ASSERT_NE(preselectedLine, std::string::npos);
  // The search starts at the label, so the same figure printed earlier in the table does not
  // count.
  EXPECT_NE(run.out.find(Format::bytes(preselected), preselectedLine), std::string::npos) << run.out;
}

TEST(ScanCommand, OnlyTakesAliasesAndRawNamesInAnyLetterCase) {
  const FixtureHome fixture;
  const std::set<std::string> jsAndProjects{"npm-cache", "per-project-node_modules"};
  // Aliases and raw names must select alike, also with a space after the comma. The docker case is
  // a known family without targets in the fixture: it succeeds with an empty list, unlike an
  // unknown name, which is a usage error.
  const std::vector<std::pair<std::string, std::set<std::string>>> cases{
      {"js,projects", jsAndProjects},
      {"JS,Projects", jsAndProjects},
      {"jS, PROJECTS", jsAndProjects},
      {"jsPackages,perProject", jsAndProjects},
      {"DevMisc", {"cargo-registry"}},
      {"GRADLE", {"konan"}},
      {"docker", {}},
  };
  for (const auto& [only, expected] : cases) {
    const CliRun run = fixture.runner().run({"scan", "--json", "--only", only});
    ASSERT_EQ(run.exitCode, 0) << only << ": " << run.err;
    EXPECT_EQ(ids(json::parse(run.out)), expected) << only;
  }
}

TEST(ScanCommand, UnknownFamilyIsAUsageErrorThatListsTheAcceptedNames) {
  const FixtureHome fixture;
  // One unknown name spoils the whole list, as in js,bogus, and an empty value is refused as well.
  // For the empty value the accepted names are not looked for in the message.
  for (const std::string only : {"bogus", "js,bogus", "xcodecore", ""}) {
    const CliRun run = fixture.runner().run({"scan", "--only", only});
    EXPECT_EQ(run.exitCode, 2) << only;
    EXPECT_EQ(run.out, "") << only;
    // Exactly one newline means the whole message stays on one line.
    EXPECT_EQ(std::ranges::count(run.err, '\n'), 1) << run.err;
    if (!only.empty()) {
      EXPECT_NE(run.err.find("xcode, gradle"), std::string::npos) << run.err;
      EXPECT_NE(run.err.find("xcodeCore"), std::string::npos) << run.err;
    }
  }
}

TEST(ScanCommand, OnATerminalShowsColourAndProgressUnlessNoColorIsSet) {
  const FixtureHome fixture;
  CliRunner runner(fixture.home(), fixture.tmpDir(), fixture.bin().string());
  runner.setVariable("TERM", "xterm");
  const TerminalRun coloured = runner.runOnTerminal({"scan"});
  EXPECT_EQ(coloured.exitCode, 0) << coloured.screen;
  EXPECT_TRUE(hasColour(coloured.screen)) << coloured.screen;
  EXPECT_NE(coloured.screen.find("Scanning"), std::string::npos) << coloured.screen;

  // Being set is what counts: the empty value must turn colour off just as 1 does. The runner
  // keeps its variables, so the coloured run has to come before this loop.
  for (const std::string value : {"1", ""}) {
    runner.setVariable("NO_COLOR", value);
    const TerminalRun plain = runner.runOnTerminal({"scan"});
    EXPECT_EQ(plain.exitCode, 0) << plain.screen;
    EXPECT_FALSE(hasColour(plain.screen)) << plain.screen;
    EXPECT_NE(plain.screen.find("[x] "), std::string::npos) << plain.screen;
  }
}

// Gives 0 when the plan has no pip cache. The test below first requires its reference sizes to be
// above zero, so two missing caches cannot pass as equal.
std::int64_t pipCacheSize(const json& plan) {
  for (const auto& t : plan["targets"]) {
    if (t["id"] == "pip-cache") return t["sizeBytes"];
  }
  return 0;
}

TEST(ScanCommand, PlatformChoosesWhoseFoldersAreScanned) {
  // pip's cache where each system keeps it, and in an XDG cache folder inside
  // and outside home; each of its own size.
  const FixtureHome fixture;
  // The three sizes differ so that the number reported tells which folder was read.
  fixture.file("Library/Caches/pip/wheels/a", 96 * 1024);
  fixture.file(".cache/pip/wheels/b", 16 * 1024);
  fixture.file("xdg/pip/wheels/c", 48 * 1024);
  const fs::path outside = fixture.tmpDir() / "xdg";
  // The folder exists but holds no file, so the later fallback to the default location is not
  // merely due to a missing path.
  fs::create_directories(outside / "pip");
  const auto library = [&](RegistryPlatform platform, const std::optional<std::string>& xdgCache) {
    const ScopedEnvironment scoped(fixture.home(), fixture.tmpDir(), fixture.bin().string());
    // Set on top of the scoped environment and, being declared later, destroyed before it.
    const ScopedEnv xdg("XDG_CACHE_HOME", xdgCache);
    return pipCacheSize(json::parse(
        ScanPlanJSON(
            CleanService(Environment::live(), std::make_shared<LiveProcessProbe>(), Executor::shell, platform).scan())
            .encoded()));
  };
  const auto cli = [&](const std::vector<std::string>& args, const std::optional<std::string>& xdgCache = {}) {
    // A runner of its own for each call keeps XDG_CACHE_HOME from one call out of the next.
    CliRunner runner = fixture.runner();
    if (xdgCache) runner.setVariable("XDG_CACHE_HOME", *xdgCache);
    const CliRun run = runner.run(args);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    return pipCacheSize(json::parse(run.out));
  };

  const auto mac = library(RegistryPlatform::macos, std::nullopt);
  const auto linux = library(RegistryPlatform::linux, std::nullopt);
  const auto moved = library(RegistryPlatform::linux, (fixture.home() / "xdg").string());
  // The file alone is 98304 bytes; the strict comparison leaves room for the space its directories
  // take up.
  EXPECT_GT(mac, 96 * 1024);
  EXPECT_GT(linux, 16 * 1024);
  EXPECT_GT(moved, 48 * 1024);
  EXPECT_TRUE(mac != linux && linux != moved && moved != mac) << mac << " " << linux << " " << moved;

  EXPECT_EQ(cli({"scan", "--json", "--platform", "macos"}), mac);
  EXPECT_EQ(cli({"scan", "--json", "--platform", "linux"}), linux);
  // Without --platform the tool must use the system it runs on, so the expected size depends on
  // the host.
  EXPECT_EQ(cli({"scan", "--json"}), currentPlatform() == RegistryPlatform::linux ? linux : mac);
  EXPECT_EQ(cli({"scan", "--json", "--platform", "linux"}, (fixture.home() / "xdg").string()), moved);
  // Outside home the variable is ignored; the macOS table takes none.
  EXPECT_EQ(cli({"scan", "--json", "--platform", "linux"}, outside.string()), linux);
  EXPECT_EQ(cli({"scan", "--json", "--platform", "macos"}, (fixture.home() / "xdg").string()), mac);
}

TEST(ScanCommand, NamesFromTheFileSystemReachTheTerminalEscaped) {
  const FixtureHome fixture;
  // Any user can make such folders; ESC [2J would clear the screen.
  fixture.file(".cache/JetBrains/Idea\x1b[2J/index/a", 8192);
  fixture.file(".cache/JetBrains/Two\nLines\r\tX/index/a", 8192);
  const CliRun run = fixture.runner().run({"scan", "--platform", "linux"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out.find('\x1b'), std::string::npos) << run.out;
  EXPECT_EQ(run.out.find('\r'), std::string::npos) << run.out;
  EXPECT_EQ(run.out.find('\t'), std::string::npos) << run.out;
  // The doubled backslash searches for four visible characters, a backslash and x1b, in place of
  // the single escape byte.
  EXPECT_NE(run.out.find("jetbrains-caches/Idea\\x1b[2J"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("jetbrains-caches/Two\\nLines\\r\\tX"), std::string::npos) << run.out;
  // Every line is one row: no name broke a line.
  for (std::size_t at = 0; (at = run.out.find("Two", at)) != std::string::npos; ++at) {
    // In the escaped name the backslash and n directly follow Two, well inside the 20 characters
    // examined.
    EXPECT_NE(run.out.substr(at, 20).find("\\n"), std::string::npos) << run.out;
  }
  // The JSON keeps the names as they are (JSON escapes them itself).
  const json plan = json::parse(fixture.runner().run({"scan", "--platform", "linux", "--json"}).out);
  EXPECT_TRUE(ids(plan).contains("jetbrains-caches/Idea\x1b[2J")) << plan.dump();

  // So do the removal list and report, and errors naming what was typed.
  const CliRun dry =
      fixture.runner().run({"clean", "--platform", "linux", "--ids", "jetbrains-caches/Idea\x1b[2J", "--dry-run"});
  ASSERT_EQ(dry.exitCode, 0) << dry.err;
  EXPECT_EQ(dry.out.find('\x1b'), std::string::npos) << dry.out;
  EXPECT_NE(dry.out.find("Idea\\x1b[2J"), std::string::npos) << dry.out;
  const CliRun typed = fixture.runner().run({"clean", "--ids", "no\x1b[2Jsuch", "--dry-run"});
  EXPECT_EQ(typed.exitCode, 2);
  EXPECT_EQ(typed.err.find('\x1b'), std::string::npos) << typed.err;
}

TEST(ScanCommand, EveryCategorySwitchedOffIsSaidWithHowToTurnThemOn) {
  const FixtureHome fixture;
  // No family at all, or only families the clean domain never looks at.
  for (const std::string families : {"[]", R"(["appLeftovers", "nope"])"}) {
    // Rewritten on each pass; the list of families is spliced in last, followed by the closing
    // brace.
    fixture.writeConfig(R"({"projectRoots": ["~/work"], "extraExclusions": [], "defaultLevel": "moderate",
                            "keepRecentDays": 3, "enabledFamilies": )" +
                        families + "}");
    const CliRun run = fixture.runner().run({"scan"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find("Every category is switched off"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("enabledFamilies"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("--only"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("Nothing to reclaim"), std::string::npos) << run.out;

    // The document stays the document; the note goes to standard error.
    const CliRun doc = fixture.runner().run({"scan", "--json"});
    ASSERT_EQ(doc.exitCode, 0);
    // The list must be present and empty; a null or absent one would not compare equal.
    EXPECT_EQ(json::parse(doc.out)["targets"], json::array());
    EXPECT_NE(doc.err.find("Every category is switched off"), std::string::npos) << doc.err;

    // This must leave the tree alone, because the --only run below still expects npm-cache and the
    // next pass uses the same fixture.
    const CliRun clean = fixture.runner().run({"clean", "--yes"});
    EXPECT_EQ(clean.exitCode, 0);
    EXPECT_NE(clean.out.find("Every category is switched off"), std::string::npos) << clean.out;

    // --only turns categories on for one run.
    const CliRun only = fixture.runner().run({"scan", "--only", "js", "--json"});
    EXPECT_EQ(ids(json::parse(only.out)), std::set<std::string>{"npm-cache"});
    // The config still switches everything off, yet the note must be gone once --only has picked a
    // family.
    EXPECT_EQ(only.err, "");
  }
}

// A worker thread whose work throws (here an open deep in it, made to throw)
// neither ends the tool nor goes unsaid: in the per-project walk it is that
// cleaner's failure, a line of the scan's output; in a measuring walker it is
// that target's, whose size is then a lower bound.
TEST(ScanCommand, AWorkerThatThrowsIsReportedNotFatal) {
  const FixtureHome fixture;
  // An empty said or partialId skips that check; each case fills in one of them.
  struct Case {
    std::filesystem::path below;
    std::string said;  // on standard error
    std::string partialId;
  };
  const std::vector<Case> cases{
      {fixture.home() / "work/app/src", "could not look for", ""},
      {fixture.npmCache() / "index-v5/ab", "", "npm-cache"},
  };
  for (const auto& c : cases) {
    CliRunner runner = fixture.runner();
    // The dynamic linker loads this library ahead of the others, which lets it step in on the
    // tool's system calls.
    runner.setVariable("LD_PRELOAD", VORN_SYSTEM_CALL_FAULTS);
    runner.setVariable("VORN_THROW_BELOW", c.below.string());
    const char* asan = std::getenv("ASAN_OPTIONS");
    // AddressSanitizer stops a program at startup when another library is loaded before its
    // runtime, as the preload causes; this option turns that check off. Options already set are
    // kept in front, and the null test is needed because a std::string cannot be built from a null
    // pointer.
    runner.setVariable("ASAN_OPTIONS", std::string(asan != nullptr ? asan : "") + ":verify_asan_link_order=0");
    const CliRun run = runner.run({"scan", "--json"});
    ASSERT_EQ(run.exitCode, 0) << c.below << "\n" << run.err;
    const json plan = json::parse(run.out);
    if (!c.said.empty()) {
      EXPECT_NE(run.err.find(c.said), std::string::npos) << run.err;
      EXPECT_NE(run.err.find("injected failure"), std::string::npos) << run.err;
    }
    if (!c.partialId.empty()) {
      // Without this flag a plan lacking the target would pass, as the loop would have checked
      // nothing.
      bool found = false;
      for (const auto& t : plan["targets"]) {
        if (t["id"] != c.partialId) continue;
        found = true;
        EXPECT_NE(t.dump().find(L10n::t("cleaner.note.partialSize")), std::string::npos) << t.dump();
      }
      EXPECT_TRUE(found) << run.out;
    }
  }
}

}  // namespace
}  // namespace vorn::test
