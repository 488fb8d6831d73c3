#include "prepare/old_toolchain_detector.hpp"

#include <gtest/gtest.h>

#include "engine/executor.hpp"
#include "engine/plan_selection.hpp"
#include "engine/safety_guard.hpp"
#include "platform/directory_sizer.hpp"
#include "support/real_tool.hpp"
#include "support/sleeping_copy.hpp"
#include "support/target_ids.hpp"
#include "support/temp_tree.hpp"
#include "util/l10n.hpp"

namespace vorn {
namespace {

using test::TempTree;
namespace fs = std::filesystem;

// The ids of targets, sorted.
std::vector<std::string> sortedIdsOf(const std::vector<CleanTarget>& targets) {
  auto ids = test::idsOf(targets);
  std::sort(ids.begin(), ids.end());
  return ids;
}

// A home with the version managers' own layouts and a project root.
struct ToolchainHome {
  TempTree tree;
  fs::path home = tree.dir("home");
  fs::path projects = tree.dir("home/work");

  // A version folder with something in it, as an installation leaves it.
  void version(const fs::path& rel) const { tree.file("home" / rel / "bin/tool", 4096); }

  std::vector<CleanTarget> scan(std::vector<std::string> running = {}) const {
    return OldToolchainDetector(home, {projects}, home / ".local/share/mise", home / ".config/mise/config.toml",
                                std::make_shared<StubProcessProbe>(std::vector<std::string>{}, std::move(running)))
        .scan();
  }
};

TEST(OldToolchainDetectorTest, NvmOffersWhatIsNeitherDefaultNorNewest) {
  ToolchainHome f;
  for (const char* v : {"v16.20.2", "v18.19.0", "v20.11.0"}) f.version(fs::path(".nvm/versions/node") / v);
  f.tree.write("home/.nvm/alias/default", "18\n");
  const auto targets = f.scan();
  ASSERT_EQ(sortedIdsOf(targets), std::vector<std::string>{"toolchain:nvm/node/v16.20.2"});
  const auto& t = targets[0];
  const fs::path folder = f.home / ".nvm/versions/node/v16.20.2";
  EXPECT_EQ(t.name(), L10n::t("cleaner.oldToolchain.target", std::string("Node.js"), std::string("v16.20.2"),
                              std::string("nvm")));
  EXPECT_EQ(t.family(), Family::oldToolchains);
  EXPECT_EQ(t.kind(), CleanKind::path({folder}));
  EXPECT_EQ(t.sizeBytes(), DirectorySizer::size(folder));
  EXPECT_EQ(t.level(), Level::moderate);
  EXPECT_EQ(t.regenCost(), RegenCost::redownload);
  EXPECT_EQ(t.notes(), L10n::t("cleaner.oldToolchain.note", std::string("nvm")));
  EXPECT_FALSE(PlanSelection::isPreselected(t));

  // A project's pin keeps its version too; a running one is not offered.
  f.tree.write("home/work/app/.nvmrc", "v16.20.2\n");
  EXPECT_TRUE(f.scan().empty());
  fs::remove(f.home / "work/app/.nvmrc");
  EXPECT_TRUE(f.scan({(f.home / ".nvm/versions/node/v16.20.2/bin/node server.js").string()}).empty());
}

// A program typed by name (argv[0] "node", no path on its command line) runs
// from its version folder: the scan does not offer it, and a clean run chosen
// before it started does not remove it.
TEST(OldToolchainDetectorTest, AVersionAProgramRunsFromIsNeitherOfferedNorRemoved) {
  ToolchainHome f;
  for (const char* v : {"14.0.0", "16.0.0", "18.0.0"}) f.version(fs::path(".asdf/installs/nodejs") / v);
  const auto live = std::make_shared<LiveProcessProbe>();
  const OldToolchainDetector detector(f.home, {f.projects}, f.home / ".local/share/mise",
                                      f.home / ".config/mise/config.toml", live);
  const auto before = detector.scan();
  ASSERT_EQ(sortedIdsOf(before),
            (std::vector<std::string>{"toolchain:asdf/nodejs/14.0.0", "toolchain:asdf/nodejs/16.0.0"}));

  const fs::path folder = f.home / ".asdf/installs/nodejs/16.0.0";
  const test::SleepingCopy node(folder / "bin/node", {}, std::nullopt, test::SleepingCopy::Start::byNameThroughPath);
  ASSERT_TRUE(node.started());
  ASSERT_FALSE(live->isRunningUnder(folder.string() + "/"));  // its command line is "node 600"
  EXPECT_EQ(sortedIdsOf(detector.scan()), std::vector<std::string>{"toolchain:asdf/nodejs/14.0.0"});

  const Executor executor(SafetyGuard(f.home, {f.home}, {}, {}), DryRun::no, Force::no, live,
                          [](const std::string&) { return 0; });
  const auto report = executor.execute(before);
  EXPECT_EQ(report.deleted, std::vector<std::string>{"toolchain:asdf/nodejs/14.0.0"});
  ASSERT_EQ(report.skipped.size(), 1u);
  EXPECT_EQ(report.skipped[0].id, "toolchain:asdf/nodejs/16.0.0");
  EXPECT_EQ(report.skipped[0].reason, L10n::t("exec.skip.inUse", folder.string()));
  EXPECT_TRUE(fs::exists(folder / "bin/tool"));
}

// A virtual environment of a project breaks when the Python it was made from
// goes: a version named by its pyvenv.cfg "home", or where its bin/python
// leads, is kept like a pinned one.
TEST(OldToolchainDetectorTest, AVersionAProjectsVirtualEnvironmentWasMadeFromIsKept) {
  ToolchainHome f;
  const fs::path versions = f.home / ".pyenv/versions";
  for (const char* v : {"3.9.18", "3.10.13", "3.11.7", "3.12.1"}) f.version(fs::path(".pyenv/versions") / v);
  f.tree.file("home/.pyenv/versions/3.10.13/bin/python3.10", 4096);
  // Real environments, then pointed at the pyenv versions as pyenv's python would have made them.
  for (const char* venv : {"home/work/app/.venv", "home/work/api/env"}) {
    ASSERT_TRUE(test::toolSucceeds("python3", {"-m", "venv", "--without-pip", (f.tree / venv).string()}));
  }
  f.tree.write("home/work/app/.venv/pyvenv.cfg",
               "home = " + (versions / "3.9.18/bin").string() + "\ninclude-system-site-packages = false\n");
  f.tree.write("home/work/api/env/pyvenv.cfg", "home = /usr/bin\n");
  fs::remove(f.tree / "home/work/api/env/bin/python");
  f.tree.link("home/work/api/env/bin/python", versions / "3.10.13/bin/python3.10");

  EXPECT_EQ(sortedIdsOf(f.scan()), std::vector<std::string>{"toolchain:pyenv/python/3.11.7"});
}

TEST(OldToolchainDetectorTest, EachManagersDefaultsAndProjectPins) {
  ToolchainHome f;
  // nvm through named aliases: default -> lts/* -> lts/hydrogen -> v18.
  for (const char* v : {"v14.21.3", "v18.19.0", "v21.6.0"}) f.version(fs::path(".nvm/versions/node") / v);
  f.tree.write("home/.nvm/alias/default", "lts/*\n");
  f.tree.write("home/.nvm/alias/lts/*", "lts/hydrogen\n");
  f.tree.write("home/.nvm/alias/lts/hydrogen", "v18.19.0\n");
  // pyenv: a global version and a project's, a virtual environment's link.
  for (const char* v : {"3.9.18", "3.10.13", "3.11.7", "3.12.1", "pypy3.9-7.3.9", "pypy3.10-7.3.15"}) {
    f.version(fs::path(".pyenv/versions") / v);
  }
  f.tree.link("home/.pyenv/versions/tools-env", "3.11.7/envs/tools-env");
  f.tree.write("home/.pyenv/version", "3.11.7\n");
  f.tree.write("home/work/api/.python-version", "3.10\n");
  // rustup: a default, an override, a project's toolchain file, old releases.
  for (const char* v :
       {"stable-x86_64-unknown-linux-gnu", "1.70.0-x86_64-unknown-linux-gnu", "1.72.1-x86_64-unknown-linux-gnu",
        "1.74.0-x86_64-unknown-linux-gnu", "1.75.0-x86_64-unknown-linux-gnu",
        "nightly-2023-06-01-x86_64-unknown-linux-gnu", "nightly-2024-01-01-x86_64-unknown-linux-gnu"}) {
    f.version(fs::path(".rustup/toolchains") / v);
  }
  f.tree.write("home/.rustup/settings.toml",
               "default_toolchain = \"stable-x86_64-unknown-linux-gnu\"\nprofile = \"default\"\nversion = \"12\"\n\n"
               "[overrides]\n\"/home/me/old\" = \"1.70.0-x86_64-unknown-linux-gnu\"\n");
  f.tree.write("home/work/engine/rust-toolchain.toml", "[toolchain]\nchannel = \"1.72\"\ncomponents = [\"clippy\"]\n");
  // SDKMAN: the current link, a project's .sdkmanrc.
  for (const char* v : {"11.0.21-tem", "17.0.9-tem", "21.0.1-tem"}) f.version(fs::path(".sdkman/candidates/java") / v);
  f.tree.link("home/.sdkman/candidates/java/current", "17.0.9-tem");
  for (const char* v : {"7.6", "8.5"}) f.version(fs::path(".sdkman/candidates/gradle") / v);
  f.tree.write("home/work/svc/.sdkmanrc", "# pinned\njava=11.0.21-tem\n");
  // Go SDKs.
  for (const char* v : {"go1.20.14", "go1.21.6", "go1.22.0"}) f.version(fs::path("sdk") / v);
  f.tree.dir("home/sdk/gotip-src");
  // asdf and mise: the global .tool-versions, mise's configuration, a project's .tool-versions.
  for (const char* v : {"1.14.0", "1.15.7", "1.16.0"}) f.version(fs::path(".asdf/installs/elixir") / v);
  f.tree.write("home/.tool-versions", "elixir 1.15.7 # the team's\n");
  for (const char* v : {"3.1.4", "3.2.2", "3.3.0"}) f.version(fs::path(".local/share/mise/installs/ruby") / v);
  f.tree.link("home/.local/share/mise/installs/ruby/3", "3.3.0");
  f.tree.write("home/.config/mise/config.toml", "[tools]\nruby = [\"3.2\"]\n");
  f.tree.write("home/work/site/.tool-versions", "ruby 3.1.4\n");
  // Pin files inside dependencies are no project's own.
  f.tree.write("home/work/site/node_modules/x/.python-version", "3.9.18\n");

  EXPECT_EQ(sortedIdsOf(f.scan()), (std::vector<std::string>{
                                       "toolchain:asdf/elixir/1.14.0",
                                       "toolchain:go/go/go1.20.14",
                                       "toolchain:go/go/go1.21.6",
                                       "toolchain:nvm/node/v14.21.3",
                                       "toolchain:pyenv/python/3.9.18",
                                       "toolchain:pyenv/python/pypy3.9-7.3.9",
                                       "toolchain:rustup/rust/1.74.0-x86_64-unknown-linux-gnu",
                                       "toolchain:rustup/rust/nightly-2023-06-01-x86_64-unknown-linux-gnu",
                                       "toolchain:sdkman/gradle/7.6",
                                   }));
}

TEST(OldToolchainDetectorTest, WhatCannotBeReadProtectsEveryVersionOfItsTool) {
  struct Case {
    const char* what;
    const char* file;
    std::string_view text;
    const char* stillOffered;  // a version of another tool, unaffected
  };
  const Case cases[] = {
      {"rustup settings that are no TOML", "home/.rustup/settings.toml", "default_toolchain = [stable", "node"},
      {"a project's toolchain file of two words", "home/work/x/rust-toolchain", "1.70 1.72\n", "node"},
      {"an .nvmrc of two words", "home/work/x/.nvmrc", "16 18\n", "rust"},
      {"an nvm alias that names no file", "home/.nvm/alias/default", "lts/gallium\n", "rust"},
      {"a pyenv version file that is no text", "home/.pyenv/version", std::string_view("3.9\0\xff", 5), "node"},
      {"an .sdkmanrc line without a value", "home/work/x/.sdkmanrc", "java\n", "node"},
      {"an SDKMAN current that is no link", "home/.sdkman/candidates/java/current", "11.0.21-tem", "node"},
      {"a .tool-versions line without a version", "home/work/x/.tool-versions", "ruby\n", "node"},
      {"mise configuration that is no TOML", "home/.config/mise/config.toml", "[tools\nruby = 3", "node"},
  };
  for (const auto& c : cases) {
    ToolchainHome f;
    for (const char* v : {"v16.20.2", "v20.11.0"}) f.version(fs::path(".nvm/versions/node") / v);
    for (const char* v : {"1.70.0-x86_64-unknown-linux-gnu", "1.75.0-x86_64-unknown-linux-gnu"}) {
      f.version(fs::path(".rustup/toolchains") / v);
    }
    for (const char* v : {"3.9.18", "3.12.1"}) f.version(fs::path(".pyenv/versions") / v);
    for (const char* v : {"11.0.21-tem", "21.0.1-tem"}) f.version(fs::path(".sdkman/candidates/java") / v);
    for (const char* v : {"3.1.4", "3.3.0"}) f.version(fs::path(".local/share/mise/installs/ruby") / v);
    const auto before = f.scan();
    ASSERT_EQ(before.size(), 5u) << c.what;
    f.tree.write(c.file, c.text);
    const auto after = sortedIdsOf(f.scan());
    EXPECT_LT(after.size(), before.size()) << c.what;
    const std::string other = std::string(c.stillOffered) == "node"
                                  ? "toolchain:nvm/node/v16.20.2"
                                  : "toolchain:rustup/rust/1.70.0-x86_64-unknown-linux-gnu";
    EXPECT_NE(std::find(after.begin(), after.end(), other), after.end()) << c.what;
  }
}

TEST(OldToolchainDetectorTest, VersionOrderFlavoursAndPins) {
  EXPECT_TRUE(OldToolchainDetector::olderThan("v9.11.2", "v10.0.0"));
  EXPECT_TRUE(OldToolchainDetector::olderThan("3.9.18", "3.10.1"));
  EXPECT_TRUE(OldToolchainDetector::olderThan("1.21rc2", "1.21.0"));
  EXPECT_FALSE(OldToolchainDetector::olderThan("1.21.0", "1.21rc2"));
  EXPECT_TRUE(OldToolchainDetector::olderThan("3.12.0", "3.12.0.1"));
  EXPECT_FALSE(OldToolchainDetector::olderThan("17.0.9-tem", "17.0.9-tem"));
  EXPECT_EQ(OldToolchainDetector::flavourOf("pypy3.10-7.3.15"), "pypy");
  EXPECT_EQ(OldToolchainDetector::flavourOf("v20.11.0"), "");
  EXPECT_EQ(OldToolchainDetector::flavourOf("nightly-2024-01-01-x86_64-unknown-linux-gnu"), "nightly-");
  EXPECT_TRUE(OldToolchainDetector::pinNames("3.11", "3.11.7"));
  EXPECT_TRUE(OldToolchainDetector::pinNames("18", "v18.19.0"));
  EXPECT_TRUE(OldToolchainDetector::pinNames("stable", "stable-x86_64-unknown-linux-gnu"));
  EXPECT_FALSE(OldToolchainDetector::pinNames("3.1", "3.11.7"));
  EXPECT_FALSE(OldToolchainDetector::pinNames("", "3.11.7"));
}

}  // namespace
}  // namespace vorn
