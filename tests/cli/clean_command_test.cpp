#include <algorithm>
#include <functional>
#include <memory>
#include <set>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "cli/fixture_home.hpp"
#include "support/sleeping_copy.hpp"
#include "util/format.hpp"
#include "util/l10n.hpp"

namespace vorn::test {
namespace {

using nlohmann::json;
namespace fs = std::filesystem;

std::int64_t sizeOf(const json& plan, std::string_view id) {
  for (const auto& t : plan["targets"]) {
    if (t["id"] == id) return t["sizeBytes"];
  }
  return -1;
}

std::vector<std::string> sorted(std::vector<std::string> list) {
  std::ranges::sort(list);
  return list;
}

// Entries of a snapshot that lie below one of the removed folders.
std::vector<std::string> without(std::vector<std::string> entries, const std::vector<std::string>& removedPrefixes) {
  std::erase_if(entries, [&](const std::string& e) {
    const std::string rel = e.substr(2);
    return std::ranges::any_of(removedPrefixes, [&](const std::string& p) {
      return rel == p || rel.starts_with(p + "/") || rel.starts_with(p + " ");
    });
  });
  return entries;
}

TEST(CleanCommand, DryRunChangesNothingAndReportsThePreselection) {
  const FixtureHome fixture;
  const json plan = json::parse(fixture.runner().run({"scan", "--json"}).out);
  const auto before = snapshot(fixture.root());

  const CliRun run = fixture.runner().run({"clean", "--dry-run", "--json"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(snapshot(fixture.root()), before);
  const json report = json::parse(run.out);
  // Told apart from a real run's document, whose members it otherwise has.
  EXPECT_EQ(report["dryRun"], true);
  std::vector<std::string> keys;
  for (const auto& [key, value] : report.items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"deleted", "dryRun", "errors", "freedBytes", "freedUnknown", "partial",
                                            "skipped"}));
  EXPECT_EQ(sorted(report["deleted"]), sorted({"cargo-registry", "npm-cache", "per-project-node_modules"}));
  EXPECT_EQ(report["freedBytes"].get<std::int64_t>(),
            sizeOf(plan, "cargo-registry") + sizeOf(plan, "npm-cache") + sizeOf(plan, "per-project-node_modules"));

  const CliRun human = fixture.runner().run({"clean", "--dry-run"});
  ASSERT_EQ(human.exitCode, 0) << human.err;
  EXPECT_NE(human.out.find("Dry run"), std::string::npos) << human.out;
  EXPECT_EQ(snapshot(fixture.root()), before);
}

// An excluded target is shown, but neither ticked nor counted: the scan's
// "Preselected" is what a dry run of the preselection frees.
TEST(CleanCommand, AnExcludedTargetIsNotPreselectedAndTheDryRunAgreesWithTheHeadline) {
  const FixtureHome fixture;
  fixture.writeConfig(R"({"projectRoots": ["~/work"], "extraExclusions": ["~/.cargo/registry"],
                          "defaultLevel": "moderate", "keepRecentDays": 3})");
  const json plan = json::parse(fixture.runner().run({"scan", "--json"}).out);
  bool shown = false;
  for (const auto& t : plan["targets"]) {
    if (t["id"] != "cargo-registry") continue;
    shown = true;
    EXPECT_FALSE(t["preselected"].get<bool>());
  }
  EXPECT_TRUE(shown) << plan.dump(2);
  const std::int64_t preselected = sizeOf(plan, "npm-cache") + sizeOf(plan, "per-project-node_modules");

  const json report = json::parse(fixture.runner().run({"clean", "--dry-run", "--json"}).out);
  EXPECT_EQ(sorted(report["deleted"]), sorted({"npm-cache", "per-project-node_modules"}));
  EXPECT_EQ(report["freedBytes"].get<std::int64_t>(), preselected);
  EXPECT_EQ(report["skipped"], json::array());

  const CliRun table = fixture.runner().run({"scan"});
  const auto line = table.out.find("Preselected");
  ASSERT_NE(line, std::string::npos) << table.out;
  EXPECT_NE(table.out.find(Format::bytes(preselected), line), std::string::npos) << table.out;
}

TEST(CleanCommand, IdsRemoveExactlyThoseTargets) {
  const FixtureHome fixture;
  const json plan = json::parse(fixture.runner().run({"scan", "--json"}).out);
  const auto before = snapshot(fixture.root());

  // konan is not preselected: --ids takes it all the same, and leaves the
  // preselected npm cache alone.
  const CliRun run = fixture.runner().run(
      {"clean", "--ids", "cargo-registry,konan", "--ids", "per-project-node_modules", "--yes", "--json"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const auto ordered = nlohmann::ordered_json::parse(run.out);
  std::vector<std::string> keys;
  for (const auto& [key, value] : ordered.items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"deleted", "errors", "freedBytes", "freedUnknown", "partial", "skipped"}));

  const json report = json::parse(run.out);
  EXPECT_EQ(sorted(report["deleted"]), sorted({"cargo-registry", "konan", "per-project-node_modules"}));
  EXPECT_EQ(report["partial"], json::array());
  EXPECT_EQ(report["skipped"], json::array());
  EXPECT_EQ(report["errors"], json::array());
  // Freed space is measured: at least what the scan found (the removed
  // folders' own blocks come on top).
  EXPECT_GE(report["freedBytes"].get<std::int64_t>(),
            sizeOf(plan, "cargo-registry") + sizeOf(plan, "konan") + sizeOf(plan, "per-project-node_modules"));

  EXPECT_FALSE(fs::exists(fixture.cargoRegistry()));
  EXPECT_FALSE(fs::exists(fixture.konan()));
  EXPECT_FALSE(fs::exists(fixture.nodeModules()));
  EXPECT_EQ(snapshot(fixture.root()),
            without(before, {"home/.cargo/registry", "home/.konan", "home/work/app/node_modules"}));
  EXPECT_TRUE(fs::exists(fixture.npmCache()));
  EXPECT_TRUE(fs::exists(fixture.projectSource()));
}

// A signal that interrupts a file-system call (as on NFS or FUSE, where the
// stop handler's signal can) is no failure: every call of the scan's walks
// and of the removal below the project folder is interrupted once, and the
// run finds, measures and removes exactly what an uninterrupted one does.
TEST(CleanCommand, InterruptedSystemCallsAreTriedAgain) {
  const FixtureHome fixture;
  for (int i = 0; i < 40; ++i) fixture.file("work/app/node_modules/pkg" + std::to_string(i) + "/lib/index.js", 4096);
  setModifiedSecondsAgo(fixture.nodeModules(), 10 * 86400);
  const json plain = json::parse(fixture.runner().run({"scan", "--json"}).out);
  CliRunner runner = fixture.runner();
  runner.setVariable("LD_PRELOAD", VORN_SYSTEM_CALL_FAULTS);
  runner.setVariable("VORN_INTERRUPT_BELOW", (fixture.home() / "work").string());
  // The library comes before the sanitizer's runtime, which it passes calls on to.
  const char* asan = std::getenv("ASAN_OPTIONS");
  runner.setVariable("ASAN_OPTIONS", std::string(asan != nullptr ? asan : "") + ":verify_asan_link_order=0");

  const json interrupted = json::parse(runner.run({"scan", "--json"}).out);
  ASSERT_GT(sizeOf(plain, "per-project-node_modules"), 40 * 4096);
  EXPECT_EQ(sizeOf(interrupted, "per-project-node_modules"), sizeOf(plain, "per-project-node_modules"));
  const CliRun run = runner.run({"clean", "--ids", "per-project-node_modules", "--yes", "--json"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const json report = json::parse(run.out);
  EXPECT_EQ(report["deleted"], json::array({"per-project-node_modules"})) << run.out;
  EXPECT_EQ(report["errors"], json::array()) << run.out;
  EXPECT_FALSE(fs::exists(fixture.nodeModules()));
  EXPECT_TRUE(fs::exists(fixture.projectSource()));
}

TEST(CleanCommand, RefusalsRemoveNothing) {
  const FixtureHome fixture;
  const auto before = snapshot(fixture.root());
  const std::vector<std::pair<std::string, std::vector<std::string>>> cases{
      {"unknown id", {"clean", "--ids", "cargo-registry,no-such-target", "--yes"}},
      {"unknown id, json", {"clean", "--ids", "no-such-target", "--yes", "--json"}},
      {"blank ids", {"clean", "--ids", ",", "--yes"}},
      {"no terminal, no --yes", {"clean"}},
      {"no terminal, no --yes, ids", {"clean", "--ids", "cargo-registry"}},
      {"no terminal, no --yes, json", {"clean", "--json"}},
      {"unknown family", {"clean", "--only", "nope", "--yes"}},
  };
  for (const auto& [name, args] : cases) {
    const CliRun run = fixture.runner().run(args);
    EXPECT_EQ(run.exitCode, 2) << name << ": " << run.out << run.err;
    EXPECT_EQ(std::ranges::count(run.err, '\n'), 1) << name << ": " << run.err;
    EXPECT_TRUE(run.err.starts_with("vorn: ")) << name << ": " << run.err;
    if (name.find("json") != std::string::npos) {
      EXPECT_EQ(run.out, "") << name;
    }
    EXPECT_EQ(snapshot(fixture.root()), before) << name;
  }
  EXPECT_NE(fixture.runner().run({"clean", "--ids", "no-such-target", "--yes"}).err.find("no-such-target"),
            std::string::npos);
  EXPECT_NE(fixture.runner().run({"clean"}).err.find("--yes"), std::string::npos);
}

// Containers may give an arbitrary user a home of "/": a clean run there
// refuses outright, while a scan may still look.
TEST(CleanCommand, AHomeOfTheRootOrARelativeHomeRefusesToClean) {
  const FixtureHome fixture;
  const auto before = snapshot(fixture.root());
  for (const std::string home : {"/", "home"}) {
    const CliRunner runner(home, fixture.tmpDir(), fixture.bin().string());
    for (const auto& args :
         {std::vector<std::string>{"clean", "--yes"}, std::vector<std::string>{"clean", "--dry-run", "--json"}}) {
      const CliRun run = runner.run(args);
      EXPECT_EQ(run.exitCode, 2) << home << ": " << run.out << run.err;
      EXPECT_EQ(run.out, "") << home;
      EXPECT_TRUE(run.err.starts_with("vorn: ") && std::ranges::count(run.err, '\n') == 1) << run.err;
      EXPECT_NE(run.err.find("HOME"), std::string::npos) << run.err;
    }
  }
  EXPECT_EQ(CliRunner("/", fixture.tmpDir(), fixture.bin().string()).run({"scan", "--json", "--only", "js"}).exitCode,
            0);
  EXPECT_EQ(snapshot(fixture.root()), before);
}

TEST(CleanCommand, OnlyRestrictsTheSelection) {
  const FixtureHome fixture;
  const CliRun run = fixture.runner().run({"clean", "--only", "NPM-is-not-a-family"});
  EXPECT_EQ(run.exitCode, 2);
  for (const std::string only : {"JS", "jsPackages", "Js"}) {
    const CliRun dry = fixture.runner().run({"clean", "--only", only, "--dry-run", "--json"});
    ASSERT_EQ(dry.exitCode, 0) << dry.err;
    EXPECT_EQ(json::parse(dry.out)["deleted"], json::array({"npm-cache"})) << only;
  }
  const CliRun real = fixture.runner().run({"clean", "--only", "projects", "--yes", "--json"});
  ASSERT_EQ(real.exitCode, 0) << real.err;
  EXPECT_EQ(json::parse(real.out)["deleted"], json::array({"per-project-node_modules"}));
  EXPECT_FALSE(fs::exists(fixture.nodeModules()));
  EXPECT_TRUE(fs::exists(fixture.cargoRegistry()));
  EXPECT_TRUE(fs::exists(fixture.npmCache()));
}

TEST(CleanCommand, ConfirmationOnATerminal) {
  const FixtureHome fixture;
  CliRunner runner = fixture.runner();
  const auto before = snapshot(fixture.root());

  const TerminalRun declined = runner.runOnTerminal({"clean", "--ids", "npm-cache"}, "[y/N]", "n");
  EXPECT_TRUE(declined.answered) << declined.screen;
  EXPECT_EQ(declined.exitCode, 2) << declined.screen;
  EXPECT_NE(declined.screen.find("npm-cache"), std::string::npos) << declined.screen;  // shown before asking
  EXPECT_EQ(snapshot(fixture.root()), before);

  const TerminalRun accepted = runner.runOnTerminal({"clean", "--ids", "npm-cache"}, "[y/N]", "y");
  EXPECT_TRUE(accepted.answered) << accepted.screen;
  EXPECT_EQ(accepted.exitCode, 0) << accepted.screen;
  EXPECT_FALSE(fs::exists(fixture.npmCache()));
  EXPECT_TRUE(fs::exists(fixture.cargoRegistry()));
}

TEST(CleanCommand, FailedCommandExitsOneAndToolOutputStaysOffStandardOutput) {
  const FixtureHome fixture;
  // Fake tools on PATH: brew succeeds, docker fails; both talk on stdout.
  fixture.addTool("brew", "echo 'brew says hello'\nexit 0");
  fixture.addTool("docker", "echo 'docker says hello'\nexit 3");
  const CliRun run = fixture.runner().run({"clean", "--ids", "brew-cleanup,docker-prune", "--yes", "--json"});
  EXPECT_EQ(run.exitCode, 1) << run.err;
  const json report = json::parse(run.out);  // stdout holds only the report
  EXPECT_EQ(report["deleted"], json::array({"brew-cleanup"}));
  EXPECT_EQ(report["freedUnknown"], json::array({"brew-cleanup"}));
  const json failure{{"id", "docker-prune"}, {"message", L10n::t("exec.error.exitCode", 3)}};
  EXPECT_EQ(report["errors"], json::array({failure}));
  EXPECT_NE(run.err.find("brew says hello"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("docker says hello"), std::string::npos) << run.err;

  const CliRun human = fixture.runner().run({"clean", "--ids", "docker-prune", "--yes"});
  EXPECT_EQ(human.exitCode, 1);
  EXPECT_NE(human.out.find(L10n::t("exec.error.exitCode", 3)), std::string::npos) << human.out;
}

TEST(CleanCommand, PlatformChoosesWhatIsRemoved) {
  const FixtureHome fixture;
  const fs::path mac = fixture.home() / "Library/Caches/pip";
  const fs::path linux = fixture.home() / ".cache/pip";
  fixture.file("Library/Caches/pip/wheels/a", 8192);
  fixture.file(".cache/pip/wheels/b", 8192);

  const CliRun first = fixture.runner().run({"clean", "--platform", "macos", "--ids", "pip-cache", "--yes", "--json"});
  ASSERT_EQ(first.exitCode, 0) << first.err;
  EXPECT_EQ(json::parse(first.out)["deleted"], json::array({"pip-cache"}));
  EXPECT_FALSE(fs::exists(mac));
  EXPECT_TRUE(fs::exists(linux / "wheels/b"));

  const CliRun second = fixture.runner().run({"clean", "--platform", "linux", "--ids", "pip-cache", "--yes", "--json"});
  ASSERT_EQ(second.exitCode, 0) << second.err;
  EXPECT_EQ(json::parse(second.out)["deleted"], json::array({"pip-cache"}));
  EXPECT_FALSE(fs::exists(linux));
}

// Clears the immutable flags it set when it goes, so the fixture can go too.
class ImmutableFlags {
 public:
  ImmutableFlags() = default;
  ImmutableFlags(const ImmutableFlags&) = delete;
  ImmutableFlags& operator=(const ImmutableFlags&) = delete;
  ~ImmutableFlags() {
    for (const auto& path : set_) setImmutable(path, false);
  }
  bool set(const fs::path& path) {
    if (!setImmutable(path, true)) return false;
    set_.push_back(path);
    return true;
  }

 private:
  std::vector<fs::path> set_;
};

// What one case of a clean run that cannot remove everything sets up.
struct Obstacle {
  const FixtureHome& fixture;
  ImmutableFlags flags;
  std::unique_ptr<SleepingCopy> running;
};

TEST(CleanCommand, ExitsOneWhenASelectedTargetCouldNotGoAndZeroWhenASkipProtects) {
  struct Case {
    std::string name;
    std::string id;
    std::function<bool(Obstacle&)> plant;  // false when this machine cannot
    int exitCode;
    std::function<std::string(const FixtureHome&)> reason;  // of the one skipped entry
    bool partial;
  };
  const std::vector<Case> cases{
      {"nothing could be removed", "npm-cache",
       [](Obstacle& o) { return o.flags.set(o.fixture.npmCache() / "index-v5/ab"); }, 1,
       [](const FixtureHome&) { return L10n::t("exec.skip.noPermission", "_cacache"); }, false},
      {"partly removed", "npm-cache",
       [](Obstacle& o) {
         o.fixture.file(".npm/_cacache/content-v2/sha512/aa", 16 * 1024);
         return o.flags.set(o.fixture.npmCache() / "index-v5/ab/cd");
       },
       1, [](const FixtureHome&) { return L10n::t("exec.skip.systemRemnant", "_cacache"); }, true},
      {"its tool is running", "pub-cache",
       [](Obstacle& o) {
         o.fixture.file(".pub-cache/hosted/pub.dev/http-1.0/lib/a.dart", 8192);
         o.running = std::make_unique<SleepingCopy>(o.fixture.root() / "running/dart");
         return o.running->started();
       },
       0, [](const FixtureHome&) { return L10n::t("exec.skip.processRunning", "dart"); }, false},
      {"an exclusion protects it", "cargo-registry",
       [](Obstacle& o) {
         o.fixture.writeConfig(R"({"projectRoots": ["~/work"], "extraExclusions": ["~/.cargo"],
                                   "defaultLevel": "moderate", "keepRecentDays": 3})");
         return true;
       },
       0, [](const FixtureHome& f) { return L10n::t("exec.skip.excluded", f.cargoRegistry().string()); }, false},
  };
  for (const auto& c : cases) {
    for (const bool asJson : {true, false}) {
      const FixtureHome fixture;
      Obstacle obstacle{fixture, {}, nullptr};
      if (!c.plant(obstacle)) GTEST_SKIP() << "no immutable files here (" << c.name << ")";
      const std::string reason = c.reason(fixture);
      std::vector<std::string> args{"clean", "--ids", c.id, "--yes"};
      if (asJson) args.emplace_back("--json");
      const CliRun run = fixture.runner().run(args);
      EXPECT_EQ(run.exitCode, c.exitCode) << c.name << ": " << run.out << run.err;
      if (!asJson) {
        // A person sees the reason.
        EXPECT_NE(run.out.find(reason), std::string::npos) << c.name << ": " << run.out;
        continue;
      }
      const json report = json::parse(run.out);
      const json skip{{"id", c.id}, {"reason", reason}};
      EXPECT_EQ(report["skipped"], json::array({skip})) << c.name;
      EXPECT_EQ(report["partial"], c.partial ? json::array({c.id}) : json::array()) << c.name;
      EXPECT_EQ(report["errors"], json::array()) << c.name;
    }
  }
}

TEST(CleanCommand, IdsTakeSpacesAfterCommasRepeatsAndAnIdHoldingAComma) {
  const FixtureHome fixture;
  fixture.file(".cache/JetBrains/IdeaIC2023,1/index/a", 8192);
  fixture.file(".cache/JetBrains/IdeaIC2024/index/a", 8192);
  const std::vector<std::pair<std::vector<std::string>, std::vector<std::string>>> cases{
      {{"--ids", "npm-cache, cargo-registry"}, {"cargo-registry", "npm-cache"}},
      {{"--ids", "npm-cache,", "cargo-registry"},
       {"cargo-registry", "npm-cache"}},  // as a shell splits "npm-cache, cargo-registry"
      {{"--ids", " npm-cache ,cargo-registry,,"}, {"cargo-registry", "npm-cache"}},
      {{"--ids", "npm-cache", "--ids", "cargo-registry"}, {"cargo-registry", "npm-cache"}},
      {{"--ids", "jetbrains-caches/IdeaIC2023,1"}, {"jetbrains-caches/IdeaIC2023,1"}},
      {{"--ids", "jetbrains-caches/IdeaIC2023,1", "--ids", "jetbrains-caches/IdeaIC2024, npm-cache"},
       {"jetbrains-caches/IdeaIC2023,1", "jetbrains-caches/IdeaIC2024", "npm-cache"}},
  };
  for (const auto& [ids, expected] : cases) {
    std::vector<std::string> args{"clean", "--platform", "linux", "--dry-run", "--json"};
    args.insert(args.end(), ids.begin(), ids.end());
    const CliRun run = fixture.runner().run(args);
    ASSERT_EQ(run.exitCode, 0) << ids[1] << ": " << run.err;
    EXPECT_EQ(sorted(json::parse(run.out)["deleted"]), expected) << ids[1];
  }
  // A comma-holding id that no target has is still split, and its halves are unknown.
  const CliRun unknown = fixture.runner().run({"clean", "--platform", "linux", "--ids", "IdeaIC2023,1", "--dry-run"});
  EXPECT_EQ(unknown.exitCode, 2);
  EXPECT_NE(unknown.err.find("\"1\" (did you mean"), std::string::npos) << unknown.err;
  EXPECT_NE(unknown.err.find("\"IdeaIC2023\" (did you mean \"jetbrains-caches/IdeaIC2023,1\"?)"), std::string::npos)
      << unknown.err;
}

}  // namespace
}  // namespace vorn::test
