/*
 * Follows the XDG variables from the environment to the paths built on them. XdgDirs reads them as
 * they stand, Environment decides which of them count, and the journal, the history, the state
 * store and the systemd unit folder take their places from that. Variables are set through
 * ScopedEnv objects, each meant to hold for its scope.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "automation/schedule.hpp"
#include "history/history_store.hpp"
#include "journal/removal_journal.hpp"
#include "model/environment.hpp"
#include "support/scoped_env.hpp"
#include "support/temp_tree.hpp"
#include "versiongate/state_file_store.hpp"

namespace vorn {
namespace {

// Nothing is judged at this stage: a trailing slash and a relative path come through unchanged,
// and only an empty value is turned into none.
TEST(XdgDirs, FromEnvironmentTakesTheValuesAsWritten) {
  test::ScopedEnv cache("XDG_CACHE_HOME", "/home/dev/.cache/");
  test::ScopedEnv config("XDG_CONFIG_HOME", "relative/config");
  test::ScopedEnv data("XDG_DATA_HOME", "");
  test::ScopedEnv state("XDG_STATE_HOME", std::nullopt);
  const auto xdg = XdgDirs::fromEnvironment();
  EXPECT_EQ(xdg.cacheHome, "/home/dev/.cache/");
  EXPECT_EQ(xdg.configHome, "relative/config");
  EXPECT_EQ(xdg.dataHome, std::nullopt) << "empty counts as unset";
  EXPECT_EQ(xdg.stateHome, std::nullopt);
}

// The second value is set while the first is still in scope; a result cached by the first call
// would show up as "/s1".
TEST(XdgDirs, FromEnvironmentIsReadOnEveryCall) {
  test::ScopedEnv state("XDG_STATE_HOME", "/s1");
  EXPECT_EQ(XdgDirs::fromEnvironment().stateHome, "/s1");
  test::ScopedEnv again("XDG_STATE_HOME", "/s2");
  EXPECT_EQ(XdgDirs::fromEnvironment().stateHome, "/s2");
}

// Every folder the kit keeps or writes below an XDG folder follows one rule:
// the variable counts only when it names an absolute folder inside home.
TEST(XdgDirs, FoldersOutsideHomeAreIgnoredEverywhere) {
  test::TempTree tree;
  const auto home = tree.dir("home");
  tree.dir("elsewhere");
  tree.dir("home/linked-state");
  std::filesystem::create_directory_symlink(home / "linked-state", tree / "link-into-home");
  struct Case {
    std::optional<std::string> value;
    std::filesystem::path expected;  // relative to home
  };
  // The path is judged by where it leads, not by its spelling. "home/../elsewhere" starts with
  // home but leaves it and is refused; "xdg/./a/../state/" is reduced to "xdg/state"; the link
  // lies outside home but leads into it and counts.
  const std::vector<Case> cases{
      {std::nullopt, ".local/state"},
      {(home / "xdg/state").string(), "xdg/state"},
      {(home / "xdg/./a/../state/").string(), "xdg/state"},
      {(tree / "elsewhere").string(), ".local/state"},
      {(home / "../elsewhere").string(), ".local/state"},
      {(tree / "home-2").string(), ".local/state"},  // a sibling whose name starts like home
      {home.string(), ".local/state"},               // home itself is no state folder
      {"/", ".local/state"},
      {"relative/state", ".local/state"},
      {(tree / "link-into-home").string(), "linked-state"},  // judged where it leads
  };
  // The calls without a home argument, such as live() and defaultPath(), have to find the same
  // home as the one passed to xdgRelative.
  const test::ScopedEnv homeVariable("HOME", home.string());
  for (const auto& c : cases) {
    const test::ScopedEnv stateVariable("XDG_STATE_HOME", c.value);
    const test::ScopedEnv configVariable("XDG_CONFIG_HOME", c.value);
    const std::string label = c.value.value_or("(unset)");
    EXPECT_EQ(Environment::xdgRelative(XdgFolder::state, home, XdgDirs::fromEnvironment()), c.expected) << label;
    const auto state = home / c.expected;
    EXPECT_EQ(Environment::live().stateHome, state) << label;
    EXPECT_EQ(RemovalJournal::defaultFile(Environment::live().stateFolder()), state / "vorn/removals.json") << label;
    EXPECT_EQ(HistoryStore::defaultPath(), state / "vorn/history.sqlite") << label;
    EXPECT_EQ(StateFileStore::defaultPath(), state / "vorn/store.json") << label;
    // Both variables carry the same value, so an accepted one gives one folder for both. A refused
    // one falls back separately, to .local/state for state and to .config for configuration.
    const auto configFolder = c.expected == ".local/state" ? home / ".config" : state;
    EXPECT_EQ(Schedule::userUnitDir(), configFolder / "systemd/user") << label;
  }
}

// An environment built by hand without an absolute state folder keeps its
// state in the default one below its home.
TEST(XdgDirs, TheStateFolderInForceIsAnAbsoluteStateHomeOrTheDefault) {
  Environment env;
  env.home = "/home/u";
  EXPECT_EQ(env.stateFolder(), "/home/u/.local/state");
  env.stateHome = "relative";
  EXPECT_EQ(env.stateFolder(), "/home/u/.local/state");
  env.stateHome = "/xdg";
  EXPECT_EQ(env.stateFolder(), "/xdg");
}

// Here a value that does not count gives no folder at all; there is no default to fall back on.
TEST(XdgDirs, TheRuntimeFolderIsTakenOnlyAsAnAbsolutePath) {
  for (const auto& [value, expected] : std::vector<std::pair<std::optional<std::string>, std::optional<std::string>>>{
           {"/run/user/1000", "/run/user/1000"},
           {"", std::nullopt},
           {"run/user", std::nullopt},
           {std::nullopt, std::nullopt}}) {
    const test::ScopedEnv runtime("XDG_RUNTIME_DIR", value);
    const auto folder = Environment::currentRuntimeFolder();
    EXPECT_EQ(folder ? std::optional(folder->string()) : std::nullopt, expected) << value.value_or("(unset)");
  }
}

}  // namespace
}  // namespace vorn
