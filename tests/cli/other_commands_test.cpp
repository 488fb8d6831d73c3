/*
 * Runs the command-line tool on a fixture home and checks detect, config, help, version and the
 * handling of bad arguments and failed writes. Each test builds its own FixtureHome, runs the tool
 * through the fixture's runner and judges the exit status and what was printed. Status 1 stands
 * for output that could not be written, 2 for a usage error. The detect and config tests take
 * expected values from the library in this process, and the config test also compares snapshots of
 * the tree around the runs.
 */
#include <sys/stat.h>

#include <algorithm>
#include <memory>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "cli/fixture_home.hpp"
#include "engine/clean_service.hpp"
#include "engine/process_probe.hpp"
#include "model/config.hpp"
#include "model/environment.hpp"
#include "util/version.hpp"

namespace vorn::test {
namespace {

using nlohmann::json;
namespace fs = std::filesystem;

TEST(DetectCommand, ListsTheLibrarysFamiliesInFamilyOrder) {
  const FixtureHome fixture;
  // Detection looks at every family, whatever the configuration enables.
  fixture.writeConfig(R"({"projectRoots": ["~/work"], "extraExclusions": [], "defaultLevel": "moderate",
                          "keepRecentDays": 3, "enabledFamilies": ["docker"]})");
  std::set<Family> expected;
  {
    // The block ends the life of scoped before the tool is run, so the library looks at the
    // fixture's home and PATH and the rest of the test does not depend on that setting.
    const ScopedEnvironment scoped(fixture.home(), fixture.tmpDir(), fixture.bin().string());
    expected = CleanService(Environment::live(), std::make_shared<LiveProcessProbe>()).detectFamilies();
  }
  json names = json::array();
  // Going through allFamilies() gives the names in family order; iterating over expected would
  // give the set's own order instead.
  for (const Family f : allFamilies()) {
    if (expected.contains(f)) names.push_back(rawValue(f));
  }
  // The literal list pins the library's answer as well, so a mistake shared by the library and the
  // tool does not pass. The configuration enables docker alone, yet four other families are
  // expected.
  EXPECT_EQ(names, json::parse(R"(["androidGradle", "jsPackages", "devMisc", "perProject"])"));

  const CliRun run = fixture.runner().run({"detect", "--json"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(json::parse(run.out), names);

  const CliRun human = fixture.runner().run({"detect"});
  ASSERT_EQ(human.exitCode, 0) << human.err;
  std::size_t last = 0;
  for (const auto& name : names) {
    const Family f = *fromRawValue<Family>(name.get<std::string>());
    const auto at = human.out.find(displayName(f));
    ASSERT_NE(at, std::string::npos) << human.out;
    // The comparison is strict and last starts at 0, so the names must come in rising order and
    // the first may not open the output. find returns the first occurrence of each display name.
    EXPECT_GT(at, last) << human.out;
    last = at;
  }
}

TEST(ConfigCommand, ShowsTheFileOrTheDefaultsAndNeverWritesIt) {
  const FixtureHome fixture;
  const fs::path file = fixture.home() / ".config/vorn/config.json";
  struct Case {
    std::string name;
    std::optional<std::string> content;  // nothing: no file
    bool exists;
    bool usingDefaults;
    json config;
  };
  const json defaults = json::parse(Config::defaults().encoded());
  const std::string custom =
      R"({"projectRoots": ["~/code"], "extraExclusions": ["~/keep"], "defaultLevel": "safe", "keepRecentDays": 7,
          "enabledFamilies": ["docker", "nope"]})";
  // The first flag is exists, the second usingDefaults: a file that is there but unusable gives
  // true for both. The custom file keeps its unknown family nope in the expected output, since the
  // content is compared as parsed, not as filtered.
  const std::vector<Case> cases{
      {"missing", std::nullopt, false, true, defaults},
      {"present", custom, true, false, json::parse(custom)},
      {"invalid", R"({"projectRoots": []})", true, true, defaults},
      {"not json", "{", true, true, defaults},
      // What the library would never read is not in force, and is never waited on.
      {"fifo", "", true, true, defaults},
      {"endless device", "", true, true, defaults},
      {"folder", "", true, true, defaults},
  };
  for (const auto& c : cases) {
    // A FIFO, a link to /dev/zero or a folder left by the case before would stand in the way of
    // writeConfig. remove_all deletes the link itself, not its target, and accepts a missing file.
    fs::remove_all(file);
    if (c.content) fixture.writeConfig(*c.content);
    if (c.name == "fifo") {
      fs::remove(file);
      ::mkfifo(file.c_str(), 0644);
    } else if (c.name == "endless device") {
      fs::remove(file);
      fs::create_symlink("/dev/zero", file);
    } else if (c.name == "folder") {
      fs::remove(file);
      fs::create_directory(file);
    }
    const auto before = snapshot(fixture.root());
    const CliRun run = fixture.runner().run({"config", "--json"});
    ASSERT_EQ(run.exitCode, 0) << c.name << ": " << run.err;
    const json doc = json::parse(run.out);
    EXPECT_EQ(doc["path"], file.string()) << c.name;
    EXPECT_EQ(doc["exists"], c.exists) << c.name;
    EXPECT_EQ(doc["usingDefaults"], c.usingDefaults) << c.name;
    EXPECT_EQ(doc["config"], c.config) << c.name;

    const CliRun human = fixture.runner().run({"config"});
    ASSERT_EQ(human.exitCode, 0) << c.name;
    EXPECT_NE(human.out.find(file.string()), std::string::npos) << human.out;
    EXPECT_NE(human.out.find(c.config["projectRoots"][0].get<std::string>()), std::string::npos) << human.out;
    EXPECT_EQ(snapshot(fixture.root()), before) << c.name;
  }
}

// Writes to /dev/full fail with no space left. Buffered output may meet that failure at the final
// flush, so the tool must notice it even after short output. The clean is a dry run, so the
// fixture serves all the runs.
TEST(CommandLine, OutputThatCannotBeWrittenIsAnError) {
  const FixtureHome fixture;
  for (const std::vector<std::string>& args : {std::vector<std::string>{"scan", "--json"},
                                               {"scan"},
                                               {"config"},
                                               {"detect", "--json"},
                                               {"clean", "--dry-run", "--json"}}) {
    const CliRun run = fixture.runner().runWithOutputTo(args, "/dev/full");
    EXPECT_EQ(run.exitCode, 1) << args[0] << ": " << run.err;
    EXPECT_NE(run.err.find("could not write the output"), std::string::npos) << args[0] << ": " << run.err;
  }
}

TEST(CommandLine, UsageErrorsExitTwoWithOneLine) {
  const FixtureHome fixture;
  const std::vector<std::vector<std::string>> cases{
      {},
      {"bogus"},
      {"scan", "--bogus"},
      {"scan", "extra"},
      {"scan", "--domain", "everything"},
      {"detect", "--only", "js"},
      {"config", "--yes"},
      {"clean", "--ids"},
      {"scan", "--platform", "windows"},
      {"clean", "--platform", "Linux"},
      {"detect", "--platform"},
      {"config", "--platform", "linux"},
  };
  for (const auto& args : cases) {
    const CliRun run = fixture.runner().run(args);
    const std::string label = args.empty() ? "(no arguments)" : args[0] + (args.size() > 1 ? " " + args[1] : "");
    EXPECT_EQ(run.exitCode, 2) << label << ": " << run.err;
    EXPECT_EQ(run.out, "") << label;
    EXPECT_TRUE(run.err.starts_with("vorn: ")) << label << ": " << run.err;
    // One newline in all: the message is a single finished line, with no usage text after it.
    EXPECT_EQ(std::ranges::count(run.err, '\n'), 1) << label << ": " << run.err;
  }
}

TEST(CommandLine, VersionAndHelpOnEveryCommand) {
  const FixtureHome fixture;
  const CliRun version = fixture.runner().run({"--version"});
  EXPECT_EQ(version.exitCode, 0);
  EXPECT_EQ(version.out, std::string("vorn ") + VORNKit::version + "\n");

  const std::vector<std::vector<std::string>> helps{
      {"--help"}, {"scan", "--help"}, {"clean", "--help"}, {"detect", "--help"}, {"config", "--help"}};
  for (const auto& args : helps) {
    const CliRun run = fixture.runner().run(args);
    EXPECT_EQ(run.exitCode, 0) << args[0];
    EXPECT_NE(run.out.find("--help"), std::string::npos) << run.out;
  }
  const std::string cleanHelp = fixture.runner().run({"clean", "--help"}).out;
  for (const std::string option :
       {"--domain", "--only", "--ids", "--dry-run", "--force", "--yes", "--json", "--platform"}) {
    EXPECT_NE(cleanHelp.find(option), std::string::npos) << option;
  }
  for (const std::string command : {"scan", "detect"}) {
    EXPECT_NE(fixture.runner().run({command, "--help"}).out.find("--platform"), std::string::npos) << command;
  }
}

TEST(DetectCommand, PlatformChoosesWhoseFoldersAreLookedIn) {
  const FixtureHome fixture;
  fixture.file(".cache/unity3d/bee/x", 8192);             // Unity's build cache on Linux
  fixture.file("Library/Caches/pypoetry/cache/y", 8192);  // Poetry's cache on macOS
  const auto families = [&](const std::vector<std::string>& args) {
    // ASSERT_EQ cannot be used here, because it returns without a value and this lambda returns a
    // set.
    const CliRun run = fixture.runner().run(args);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    std::set<std::string> names;
    for (const auto& name : json::parse(run.out)) names.insert(name.get<std::string>());
    return names;
  };
  const auto linux = families({"detect", "--json", "--platform", "linux"});
  const auto mac = families({"detect", "--json", "--platform", "macos"});
  EXPECT_TRUE(linux.contains("gameEngines") && !linux.contains("python"));
  EXPECT_TRUE(mac.contains("python") && !mac.contains("gameEngines"));
  EXPECT_EQ(families({"detect", "--json"}), currentPlatform() == RegistryPlatform::linux ? linux : mac);
}

}  // namespace
}  // namespace vorn::test
