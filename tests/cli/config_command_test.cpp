/*
 * Runs the real `vorn config` setters, `scan` and `clean` against a temporary fixture home and
 * checks the exit code, the text on both streams and the config file left on disk. The first test
 * is one long sequence on a single home, where each command starts from the file the previous one
 * left. The other two begin with a config that does not decode: a setter must put it aside and
 * write a new one, while a scan must warn and a clean must refuse. The expected problem texts
 * carry a line and column, so the input literals and the messages have to be changed together.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <nlohmann/json.hpp>

#include "cli/fixture_home.hpp"
#include "model/config.hpp"

namespace vorn::test {
namespace {

using nlohmann::json;
namespace fs = std::filesystem;

// Finds the copies of a config that did not decode by their name prefix, because the rest of the
// name is not fixed. Directory order is unspecified, so callers should rely on the count, or on
// the name only when there is exactly one.
std::vector<std::string> keptBeside(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().filename();
    if (name.starts_with("config.json.invalid-")) names.push_back(name);
  }
  return names;
}

// Each setter in turn, from the fixture's file: the file it leaves, byte for
// byte (sorted keys, two spaces, "enabledFamilies" only when some are off),
// what it says, and a refusal that leaves the file as it was.
TEST(ConfigCommand, SettersWriteTheFileInItsFormat) {
  const FixtureHome fixture;
  // add-root accepts only a folder that exists, so ~/code has to be there before the first case
  // adds it.
  fs::create_directories(fixture.home() / "code");
  fixture.writeConfig(
      R"({"projectRoots": ["~/work"], "extraExclusions": [], "defaultLevel": "moderate", "keepRecentDays": 3,)"
      R"( "enabledFamilies": ["jsPackages"]})");
  const fs::path file = fixture.home() / ".config/vorn/config.json";
  const std::string home = fixture.home().string();
  // Builds the exact text of a written file. The level is quoted here, but the other arguments are
  // pasted in as ready JSON, so arrays must come with their own line breaks and indentation. Empty
  // families leave the whole "enabledFamilies" line out, as the reset case expects.
  const auto document = [](std::string_view families, std::string_view exclusions, std::string_view days,
                           std::string_view level, std::string_view roots) {
    std::string text = "{\n  \"defaultLevel\": \"" + std::string(level) + "\",\n";
    if (!families.empty()) text += "  \"enabledFamilies\": " + std::string(families) + ",\n";
    return text + "  \"extraExclusions\": " + std::string(exclusions) +
           ",\n  \"keepRecentDays\": " + std::string(days) + ",\n  \"projectRoots\": " + std::string(roots) + "\n}\n";
  };
  const std::string js = "[\n    \"jsPackages\"\n  ]";
  // Roots stay in the order they were added and are not sorted: ~/work from the starting file,
  // then ~/code.
  const std::string roots = "[\n    \"~/work\",\n    \"~/code\"\n  ]";
  // The exclusion is given as an absolute path and is expected in the file in that spelling, not
  // shortened to ~.
  const std::string keep = "[\n    \"" + home + "/keep\"\n  ]";
  // An empty `said` skips the check of the message, as for "JS,nope". An empty `file` goes with
  // refusals, but also with a success that changes nothing, such as adding a root that is already
  // there.
  struct Case {
    std::vector<std::string> args;
    int exitCode;
    std::string said;  // the first line of standard output, or of standard error when refused
    std::string file;  // empty: as it was before
  };
  // The order matters, since each expected document includes the earlier changes: keepRecentDays
  // becomes 0 in one case and stays 0 until reset brings back 3. Several cases name one folder in
  // two spellings: ~/code is added, then home + "/code/" counts as present already, and ~/keep
  // takes out the exclusion written as home + "/keep". "JS,nope" is refused as a whole, so
  // jsPackages is still on until "JS" alone switches it off.
  const std::vector<Case> cases{
      {{"add-root", "~/code"}, 0, "Added the project folder \"~/code\".", document(js, "[]", "3", "moderate", roots)},
      {{"add-root", home + "/code/"}, 0, "\"" + home + "/code/\" is a project folder already; nothing changed.", ""},
      {{"add-root", "code"},
       2,
       "vorn: \"code\" is a relative path; give the folder from / or ~, such as \"" + fs::current_path().string() +
           "/code\"",
       ""},
      {{"add-root", "/"},
       2,
       "vorn: \"/\" is the file-system root, which would make every folder a project folder; give a folder below it",
       ""},
      {{"add-root", "~"},
       2,
       "vorn: \"~\" is the home folder itself, which is never a project folder; give a folder inside it, such as "
       "~/code",
       ""},
      {{"add-root", "~/nowhere"},
       2,
       "vorn: \"~/nowhere\" cannot be a project folder: No such file or directory; add-root takes an existing folder",
       ""},
      {{"add-root", "~/work/app/package.json"},
       2,
       "vorn: \"~/work/app/package.json\" is not a folder; add-root takes an existing folder",
       ""},
      {{"add-root"}, 2, "vorn: add-root takes one folder: vorn config add-root PATH", ""},
      {{"add-root", "~/code", "~/work"}, 2, "vorn: add-root takes one folder: vorn config add-root PATH", ""},
      {{"set", "keepRecentDays"},
       2,
       "vorn: set takes a setting and its value: vorn config set keepRecentDays DAYS, or vorn config set "
       "defaultLevel safe|moderate|aggressive",
       ""},
      {{"exclude", home + "/keep"},
       0,
       "Excluded \"" + home + "/keep\": nothing in it or at it is ever removed.",
       document(js, keep, "3", "moderate", roots)},
      {{"set", "keepRecentDays", "0"},
       0,
       "Project artefacts changed within the last 0 days are kept.",
       document(js, keep, "0", "moderate", roots)},
      {{"set", "keepRecentDays", "-1"}, 2, "vorn: keepRecentDays takes a whole number of days from 0, not \"-1\"", ""},
      {{"set", "keepRecentDays", "3.5"},
       2,
       "vorn: keepRecentDays takes a whole number of days from 0, not \"3.5\"",
       ""},
      {{"set", "defaultLevel", "safe"}, 0, "The default level is safe.", document(js, keep, "0", "safe", roots)},
      {{"set", "defaultLevel", "risky"}, 2, "vorn: defaultLevel takes safe, moderate or aggressive, not \"risky\"", ""},
      {{"set", "projectRoots", "x"},
       2,
       "vorn: \"projectRoots\" is no setting of 'vorn config set'; the settings are keepRecentDays and defaultLevel "
       "(the others have commands of their own: see 'vorn config --help')",
       ""},
      {{"enable", "docker"},
       0,
       "Switched on: docker.",
       document("[\n    \"docker\",\n    \"jsPackages\"\n  ]", keep, "0", "safe", roots)},
      {{"disable", "JS,nope"}, 2, "", ""},
      {{"disable", "JS"}, 0, "Switched off: js.", document("[\n    \"docker\"\n  ]", keep, "0", "safe", roots)},
      {{"include", "~/keep"},
       0,
       "\"~/keep\" is no longer excluded.",
       document("[\n    \"docker\"\n  ]", "[]", "0", "safe", roots)},
      {{"include", "~/keep"}, 2, "vorn: \"~/keep\" is not among the exclusions (there are none); nothing changed", ""},
      {{"remove-root", home + "/work"},
       0,
       "Removed the project folder \"" + home + "/work\".",
       document("[\n    \"docker\"\n  ]", "[]", "0", "safe", "[\n    \"~/code\"\n  ]")},
      {{"remove-root", "~/work"},
       2,
       "vorn: \"~/work\" is not among the project folders (\"~/code\"); nothing changed",
       ""},
      {{"reset"},
       0,
       "The settings are the defaults again.",
       document("", "[]", "3", "moderate", "[\n    \"~/workspace\"\n  ]")},
  };
  // Starts as the fixture's own compact text, and changes only when a case names a new document. A
  // refusal is therefore compared with whatever the last successful write left.
  std::string expected = readFile(file);
  for (const auto& c : cases) {
    std::vector<std::string> args{"config"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const CliRun run = fixture.runner().run(args);
    const std::string what = fmt::format("vorn {}", fmt::join(args, " "));
    EXPECT_EQ(run.exitCode, c.exitCode) << what << ": " << run.err;
    const std::string& said = c.exitCode == 0 ? run.out : run.err;
    if (!c.said.empty()) {
      EXPECT_EQ(said.substr(0, said.find('\n')), c.said) << what;
    }
    // The + 2 steps over the line break ending the message and the one character after it, so that
    // the rest can be compared with a separate `vorn config` run.
    if (c.exitCode == 0) {
      // Then the settings now in force, as 'vorn config' shows them.
      EXPECT_EQ(run.out.substr(run.out.find('\n') + 2), fixture.runner().run({"config"}).out) << what;
    } else {
      // One line, naming what is accepted.
      EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << what << ": " << run.err;
      EXPECT_EQ(run.out, "") << what;
    }
    if (!c.file.empty()) expected = c.file;
    EXPECT_EQ(readFile(file), expected) << what;
  }
  EXPECT_NE(fixture.runner().run({"config", "disable", "nope"}).err.find("accepted names: xcode, "), std::string::npos);
  // --json after the setter's words prints the document of 'vorn config --json'.
  const CliRun asJson = fixture.runner().run({"config", "set", "keepRecentDays", "5", "--json"});
  ASSERT_EQ(asJson.exitCode, 0) << asJson.err;
  EXPECT_EQ(json::parse(asJson.out)["config"]["keepRecentDays"], 5);
  // All the writes above started from a file that decodes, so none of them may leave a copy beside
  // it.
  EXPECT_TRUE(keptBeside(file.parent_path()).empty());
}

// A setter on a file that does not decode starts from the defaults, and keeps
// the user's file beside the new one, saying so.
TEST(ConfigCommand, ASetterKeepsAFileThatDoesNotDecodeBeside) {
  const FixtureHome fixture;
  // The number of days is a string here. Column 107, counted from 1, is the opening quote of "3",
  // so any edit before it in this text shifts the expected column.
  const std::string broken =
      "{\"projectRoots\": [\"~/work\"], \"extraExclusions\": [\"~/.npm\"], \"defaultLevel\": \"moderate\", "
      "\"keepRecentDays\": \"3\"}";
  fixture.writeConfig(broken);
  const fs::path folder = fixture.home() / ".config/vorn";
  const CliRun shown = fixture.runner().run({"config"});
  EXPECT_NE(shown.out.find("ignored: line 1, column 107: \"keepRecentDays\" must be an integer, not a string"),
            std::string::npos)
      << shown.out;
  const CliRun asJson = fixture.runner().run({"config", "--json"});
  EXPECT_EQ(json::parse(asJson.out)["problem"],
            "line 1, column 107: \"keepRecentDays\" must be an integer, not a string");

  const CliRun run = fixture.runner().run({"config", "set", "keepRecentDays", "3"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const auto kept = keptBeside(folder);
  // Exactly one copy: the two runs that only show the config must not add one of their own.
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(readFile(folder / kept[0]), broken);
  EXPECT_NE(run.err.find("does not decode (line 1, column 107: \"keepRecentDays\" must be an integer"),
            std::string::npos)
      << run.err;
  EXPECT_NE(run.err.find("was kept as " + (folder / kept[0]).string()), std::string::npos) << run.err;
  // Setting keepRecentDays to 3, which is its default, makes the new file equal to the defaults.
  // The ~/.npm exclusion of the broken file is thus not carried over and survives only in the kept
  // copy.
  EXPECT_EQ(json::parse(readFile(folder / "config.json")), json::parse(Config::defaults().encoded()));
}

// One wrong type, or a missing comma, in a hand-edited file: the scan warns
// with the member and the line, the clean removes nothing (the defaults in
// force lack the user's exclusion), whatever picks the targets.
TEST(ConfigCommand, AFileThatDoesNotDecodeStopsEveryCleanAndTheScanSaysWhy) {
  struct Case {
    std::string text;
    std::string problem;
  };
  const std::vector<Case> cases{
      {R"({
  "defaultLevel": "moderate",
  "extraExclusions": ["~/.npm"],
  "keepRecentDays": "3",
  "projectRoots": ["~/work"]
})",
       "line 4, column 21: \"keepRecentDays\" must be an integer, not a string"},
      {R"({
  "defaultLevel": "moderate",
  "extraExclusions": ["~/.npm"]
  "keepRecentDays": 3,
  "projectRoots": ["~/work"]
})",
       "line 4, column 3: not valid JSON (syntax error while parsing object - unexpected string literal; expected "
       "'}'): is a comma missing before this member?"},
  };
  for (const auto& c : cases) {
    const FixtureHome fixture;
    fixture.writeConfig(c.text);
    const std::string file = (fixture.home() / ".config/vorn/config.json").string();
    const CliRun scan = fixture.runner().run({"scan", "--json"});
    ASSERT_EQ(scan.exitCode, 0) << scan.err;
    // The whole of standard error is compared, so a second warning would fail the test too.
    EXPECT_EQ(scan.err, "vorn: warning: " + file +
                            " is not in force, so the defaults apply and 'vorn clean' removes nothing until it is "
                            "fixed or removed: " +
                            c.problem + "\n");
    // The warning must stay out of standard output, which a script still has to be able to parse.
    EXPECT_TRUE(json::accept(scan.out));

    const auto before = snapshot(fixture.root());
    // Covers the default choice of targets, a choice by id, a free-space budget and a dry run.
    // Even the dry run is refused, although it would remove nothing.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"clean", "--yes"}, std::vector<std::string>{"clean", "--ids", "npm-cache", "--yes"},
          std::vector<std::string>{"clean", "--until-free", "99%", "--yes", "--json"},
          std::vector<std::string>{"clean", "--dry-run"}}) {
      const CliRun clean = fixture.runner().run(args);
      EXPECT_EQ(clean.exitCode, 2) << args[1];
      EXPECT_EQ(clean.out, "") << args[1];
      EXPECT_EQ(clean.err, "vorn: " + file + " does not decode (" + c.problem +
                               "), so nothing was removed: without it your exclusions and project folders do not "
                               "apply; fix the file or remove it (see 'vorn config')\n");
    }
    // Equal snapshots would also pass if the cache had been missing from the start, so its
    // presence is checked separately.
    EXPECT_TRUE(fs::exists(fixture.npmCache()));
    EXPECT_EQ(snapshot(fixture.root()), before);
  }
}

}  // namespace
}  // namespace vorn::test
