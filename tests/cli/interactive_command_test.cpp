// `vorn interactive` on a real terminal (tmux): what the screen shows after a
// script of keys, what a removal leaves on disk, and the terminal given back
// as it was on every way out.
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "cli/fixture_home.hpp"
#include "cli/interrupted_run.hpp"
#include "cli/tmux_pane.hpp"
#include "journal/removal_journal.hpp"
#include "support/interrupted_removal.hpp"

namespace vorn::test {
namespace {

namespace fs = std::filesystem;
using std::chrono::seconds;

std::map<std::string, std::string> paneEnvironment(const FixtureHome& fixture, bool colour = false,
                                                   std::string term = "screen-256color") {
  std::map<std::string, std::string> env{{"HOME", fixture.home().string()},
                                         {"TMPDIR", fixture.tmpDir().string()},
                                         {"PATH", fixture.bin().string()},
                                         {"TERM", std::move(term)},
                                         {"LANG", "C.UTF-8"}};
  if (!colour) env["NO_COLOR"] = "1";
  return env;
}

bool holds(const std::string& screen, std::string_view text) { return screen.find(text) != std::string::npos; }

// The picker has drawn the fixture's whole list: both scans have ended.
bool listed(const std::string& screen) { return holds(screen, "4 targets"); }

struct KeyScript {
  std::string what;
  std::vector<std::string> keys;  // tmux key names; "=text" types text
  std::vector<std::string> shown;
  std::vector<std::string> hidden;
};

void play(const TmuxPane& pane, const std::vector<std::string>& keys) {
  for (const auto& k : keys) {
    if (k.starts_with('=')) {
      pane.type(k.substr(1));
    } else {
      pane.keys({k});
    }
  }
}

TEST(InteractiveCommand, KeyScriptsShowWhatEachKeyDoes) {
  // The fixture's rows, largest family first:
  //   ▾ Android & Gradle / [ ] Kotlin/Native toolchains / ▾ Developer tools / [x] Cargo registry /
  //   ▾ Project artefacts / [x] node_modules in projects / ▾ JavaScript packages / [x] npm cache
  const std::vector<KeyScript> scripts{
      {"the first screen, with the preselection of vorn clean",
       {},
       {"[Dev caches]", "[ ] Kotlin/Native toolchains", "[x] Cargo registry", "[x] npm cache", "aggressive", "moderate",
        "safe", "redownload", "Selected: 3, 112.00 KB", "Free: "},
       {}},
      {"a tick", {"j", "Space"}, {"[x] Kotlin/Native toolchains", "Selected: 4, 172.00 KB"}, {}},
      {"j and k move", {"j", "j", "j", "k", "Space"}, {"[ ] Cargo registry", "Selected: 2"}, {}},
      {"n clears, a ticks the preselection again", {"n"}, {"Selected: 0, 0 B"}, {"[x]"}},
      {"a after n", {"n", "a"}, {"Selected: 3"}, {}},
      {"a header ticks its family", {"Space"}, {"[x] Kotlin/Native toolchains"}, {}},
      {"the details, as vorn show",
       {"j", "Enter"},
       {"Details: Kotlin/Native toolchains", "Paths (1)", ".konan", "konan"},
       {}},
      {"details close again", {"j", "Right", "Escape"}, {"[ ] Kotlin/Native toolchains"}, {"Paths (1)"}},
      {"the filter by name", {"/", "=npm"}, {"Filter: npm", "npm cache"}, {"Cargo registry", "Kotlin"}},
      {"the filter by path", {"/", "=.konan", "Enter"}, {"Kotlin/Native toolchains"}, {"npm cache"}},
      {"Esc clears the filter", {"/", "=npm", "Escape"}, {"Cargo registry", "npm cache"}, {"Filter:"}},
      {"collapse a family", {"Left"}, {"Android & Gradle (1 hidden)"}, {"Kotlin"}},
      {"Enter on a header opens it again", {"Left", "Enter"}, {"Kotlin/Native toolchains"}, {"hidden"}},
      {"sort by name", {"s"}, {"sorted by name"}, {}},
      {"the keys", {"?"}, {"Keys", "tick the preselection", "quit (asks only while removing)"}, {}},
      {"the confirmation", {"d"}, {"Remove these 3 targets (112.00 KB)? This cannot be undone.", "Press y"}, {}},
      {"any key but y goes back", {"d", "n"}, {"[x] Cargo registry"}, {"Remove these"}},
      {"the other tab, with its own selection",
       {"Tab"},
       {"[Apps & data]", "Nothing to reclaim here.", "Selected: 0"},
       {}},
      {"and back", {"Tab", "Tab"}, {"[Dev caches]", "Selected: 3"}, {}},
  };
  const FixtureHome fixture;
  const auto before = snapshot(fixture.home());
  for (const auto& script : scripts) {
    SCOPED_TRACE(script.what);
    TempTree folder;
    TmuxPane pane(folder.root(), paneEnvironment(fixture), {VORN_CLI_PATH, "interactive"});
    ASSERT_TRUE(pane.waitFor(listed)) << pane.screen();
    play(pane, script.keys);
    const bool done = pane.waitFor(
        [&](const std::string& s) {
          return std::ranges::all_of(script.shown, [&](const auto& t) { return holds(s, t); }) &&
                 std::ranges::none_of(script.hidden, [&](const auto& t) { return holds(s, t); });
        },
        seconds(20));
    EXPECT_TRUE(done) << pane.screen();
    // Ctrl-C quits from every view but the removal's.
    pane.keys({"C-c"});
    EXPECT_EQ(pane.exitStatus(), 130) << pane.screen();
  }
  // Nothing was removed by looking.
  EXPECT_EQ(snapshot(fixture.home()), before);
}

TEST(InteractiveCommand, RowsAppearAsEachCleanerFinishesAndTicksMadeMeanwhileStay) {
  // Two stand-in cleaners through the real scanner: one answers at once, the
  // other only once the test creates its release file.
  TempTree folder;
  const fs::path release = folder / "release";
  TmuxPane pane(folder / "pane", {{"TERM", "screen-256color"}, {"LANG", "C.UTF-8"}, {"NO_COLOR", "1"}},
                {VORN_PICKER_STAND_IN_PATH, release.string()});
  ASSERT_TRUE(pane.waitForText("Scanning: 1 of 2 cleaners done, 4.00 KB found")) << pane.screen();
  const std::string during = pane.screen();
  EXPECT_TRUE(holds(during, "[x] Quick target")) << during;
  EXPECT_FALSE(holds(during, "Slow target")) << during;
  // The user moves and clears the first row while the other cleaner runs.
  pane.keys({"j", "Space"});
  ASSERT_TRUE(pane.waitForText("[ ] Quick target")) << pane.screen();
  EXPECT_FALSE(holds(pane.screen(), "Slow target"));
  std::ofstream(release.string()) << "";
  ASSERT_TRUE(pane.waitForText("2 targets, 12.00 KB")) << pane.screen();
  const std::string after = pane.screen();
  EXPECT_TRUE(holds(after, "[x] Slow target")) << after;
  EXPECT_TRUE(holds(after, "[ ] Quick target")) << after;
  EXPECT_TRUE(holds(after, "Selected: 1, 8.00 KB")) << after;
  // Scanning again keeps the ticks of the targets still there.
  pane.keys({"r"});
  ASSERT_TRUE(pane.waitForText("2 targets, 12.00 KB")) << pane.screen();
  EXPECT_TRUE(holds(pane.screen(), "[ ] Quick target")) << pane.screen();
  pane.keys({"q"});
  EXPECT_EQ(pane.exitStatus(), 0);
  EXPECT_EQ(pane.sttyAfter(), pane.sttyBefore());
}

// A failure where the program around the picker answers it (the stand-in's
// services fail where told): on the screen's thread it ends the session,
// the terminal given back and the failure said, with or without a scan still
// running; in the removal it ends only the removal, whose page says so
// instead of claiming that nothing went.
TEST(InteractiveCommand, AFailureGivesTheTerminalBackAndIsSaid) {
  struct Fault {
    std::string name;
    bool scanEnds;     // the slow cleaner is let finish first
    std::string said;  // on the screen afterwards
    int status;
  };
  const std::vector<Fault> faults{
      {"details-throws", false, "vorn: the picker stopped on an unexpected failure: injected failure", 1},
      {"details-runs-out-of-memory", true, "vorn: the picker stopped on an unexpected failure: std::bad_alloc", 1},
      {"removal-throws", true, "The removal stopped on an unexpected failure (injected failure).", 0},
  };
  for (const auto& fault : faults) {
    SCOPED_TRACE(fault.name);
    TempTree folder;
    const fs::path release = folder / "release";
    if (fault.scanEnds) std::ofstream(release.string()) << "";
    TmuxPane pane(folder / "pane", {{"TERM", "screen-256color"}, {"LANG", "C.UTF-8"}, {"NO_COLOR", "1"}},
                  {VORN_PICKER_STAND_IN_PATH, release.string(), fault.name});
    ASSERT_TRUE(pane.waitForText(fault.scanEnds ? "2 targets" : "1 of 2 cleaners done")) << pane.screen();
    // Down to the first target, and its details or the removal of the preselection.
    play(pane, fault.name.starts_with("details") ? std::vector<std::string>{"j", "Enter"}
                                                 : std::vector<std::string>{"d", "y"});
    ASSERT_TRUE(pane.waitForText(fault.said)) << pane.screen();
    if (fault.status == 0) {
      EXPECT_FALSE(holds(pane.screen(), "Nothing was removed")) << pane.screen();
      pane.keys({"q", "q"});
    }
    EXPECT_EQ(pane.exitStatus(), fault.status) << pane.screen();
    EXPECT_EQ(pane.sttyAfter(), pane.sttyBefore());
  }
}

TEST(InteractiveCommand, RemovesExactlyTheTickedTargetsAndShowsTheReport) {
  const FixtureHome fixture;
  TempTree folder;
  TmuxPane pane(folder.root(), paneEnvironment(fixture), {VORN_CLI_PATH, "i"});
  ASSERT_TRUE(pane.waitFor(listed)) << pane.screen();
  // Only the Kotlin/Native toolchains and the npm cache.
  play(pane, {"n", "j", "Space", "End", "Space", "d"});
  ASSERT_TRUE(pane.waitForText("Remove these 2 targets (92.00 KB)")) << pane.screen();
  EXPECT_TRUE(holds(pane.screen(), "Kotlin/Native toolchains")) << pane.screen();
  pane.keys({"y"});
  ASSERT_TRUE(pane.waitForText("Freed 92.00 KB.")) << pane.screen();
  EXPECT_TRUE(holds(pane.screen(), "Deleted (2)")) << pane.screen();
  EXPECT_FALSE(fs::exists(fixture.konan()));
  EXPECT_FALSE(fs::exists(fixture.npmCache()));
  EXPECT_TRUE(fs::exists(fixture.cargoRegistry() / "cache/serde.crate"));
  EXPECT_TRUE(fs::exists(fixture.nodeModules() / "left-pad/index.js"));
  EXPECT_TRUE(fs::exists(fixture.projectSource()));
  EXPECT_TRUE(fs::exists(fixture.home() / ".npm"));
  // The rows come from a fresh scan.
  pane.keys({"Escape"});
  ASSERT_TRUE(pane.waitForText("2 targets")) << pane.screen();
  EXPECT_FALSE(holds(pane.screen(), "Kotlin")) << pane.screen();
  pane.keys({"q"});
  EXPECT_EQ(pane.exitStatus(), 0);
  EXPECT_EQ(pane.sttyAfter(), pane.sttyBefore());
  // Recorded in the history as a command-line run.
  const CliRun history = fixture.runner().run({"history", "--json"});
  EXPECT_NE(history.out.find("\"cli\""), std::string::npos) << history.out;
  EXPECT_NE(history.out.find("konan"), std::string::npos) << history.out;
}

TEST(InteractiveCommand, OpenShowsTheFolderWhereADesktopRunsAndThePathElsewhere) {
  const FixtureHome fixture;
  const fs::path opened = fixture.root() / "opened";
  fixture.addTool("xdg-open", "echo \"$@\" > '" + opened.string() + "'");
  for (const bool desktop : {false, true}) {
    SCOPED_TRACE(desktop ? "a desktop session" : "no desktop session");
    auto env = paneEnvironment(fixture);
    if (desktop) env["DISPLAY"] = ":99";
    TempTree folder;
    TmuxPane pane(folder.root(), env, {VORN_CLI_PATH, "interactive"});
    ASSERT_TRUE(pane.waitFor(listed)) << pane.screen();
    play(pane, {"j", "Enter"});
    ASSERT_TRUE(pane.waitForText("Paths (1)")) << pane.screen();
    // The selected path's line is the highlighted one.
    std::istringstream lines(pane.screen(true));
    std::string highlighted;
    for (std::string line; std::getline(lines, line);) {
      if (line.find("\x1b[7m") != std::string::npos) highlighted += line;
    }
    EXPECT_NE(highlighted.find(".konan"), std::string::npos) << pane.screen(true);
    pane.keys({"o"});
    ASSERT_TRUE(pane.waitForText(desktop ? "Shown in the file manager:" : "No file manager to ask here"))
        << pane.screen();
    EXPECT_TRUE(holds(pane.screen(), fixture.konan().string())) << pane.screen();
    EXPECT_EQ(fs::exists(opened), desktop);
    if (desktop) {
      std::ifstream in(opened);
      std::string line;
      std::getline(in, line);
      EXPECT_EQ(line, fixture.home().string());
    }
    // The message closes back to the details.
    pane.keys({"Escape"});
    EXPECT_TRUE(pane.waitForText("Paths (1)")) << pane.screen();
    pane.keys({"C-c"});
    EXPECT_EQ(pane.exitStatus(), 130);
  }
}

TEST(InteractiveCommand, AConfigurationThatDoesNotDecodeRefusesRemovalAsCleanDoes) {
  const FixtureHome fixture;
  fixture.writeConfig("{\"projectRoots\": [");
  const auto before = snapshot(fixture.home());
  TempTree folder;
  TmuxPane pane(folder.root(), paneEnvironment(fixture), {VORN_CLI_PATH, "interactive"});
  ASSERT_TRUE(pane.waitForText("Cargo registry")) << pane.screen();
  ASSERT_TRUE(pane.waitFor([](const std::string& s) { return holds(s, " targets, "); })) << pane.screen();
  pane.keys({"d"});
  ASSERT_TRUE(pane.waitForText("does not decode")) << pane.screen();
  EXPECT_FALSE(holds(pane.screen(), "Remove these")) << pane.screen();
  pane.keys({"y", "C-c"});
  EXPECT_EQ(pane.exitStatus(), 130);
  EXPECT_EQ(snapshot(fixture.home()), before);
}

TEST(InteractiveCommand, ADryRunSaysSoAndRemovesNothing) {
  const FixtureHome fixture;
  const auto before = snapshot(fixture.home());
  TempTree folder;
  TmuxPane pane(folder.root(), paneEnvironment(fixture), {VORN_CLI_PATH, "interactive", "--dry-run"});
  ASSERT_TRUE(pane.waitFor(listed)) << pane.screen();
  EXPECT_TRUE(holds(pane.screen(), "DRY RUN: nothing is removed")) << pane.screen();
  pane.keys({"d"});
  ASSERT_TRUE(pane.waitForText("Dry run of these 3 targets")) << pane.screen();
  EXPECT_TRUE(holds(pane.screen(), "DRY RUN")) << pane.screen();
  pane.keys({"y"});
  ASSERT_TRUE(pane.waitForText("Dry run: nothing was removed")) << pane.screen();
  EXPECT_TRUE(holds(pane.screen(), "DRY RUN: nothing is removed")) << pane.screen();
  // q closes the report, as every page; a second q quits.
  pane.keys({"q", "q"});
  EXPECT_EQ(pane.exitStatus(), 0);
  EXPECT_EQ(snapshot(fixture.home()), before);
}

// Every way out gives the terminal back as it was, with the status that way
// out has.
TEST(InteractiveCommand, EveryWayOutRestoresTheTerminal) {
  struct Way {
    std::string what;
    std::string key;  // a key, or empty for the signal
    int signal = 0;
    int status;
  };
  const std::vector<Way> ways{
      {"q", "q", 0, 0},
      {"Esc", "Escape", 0, 0},
      {"Ctrl-C", "C-c", 0, 130},
      {"SIGTERM", "", SIGTERM, 143},
      {"SIGHUP", "", SIGHUP, 129},
  };
  const FixtureHome fixture;
  for (const auto& way : ways) {
    SCOPED_TRACE(way.what);
    TempTree folder;
    TmuxPane pane(folder.root(), paneEnvironment(fixture), {VORN_CLI_PATH, "interactive"});
    ASSERT_TRUE(pane.waitFor(listed)) << pane.screen();
    if (way.signal != 0) {
      ASSERT_TRUE(pane.pid());
      ::kill(*pane.pid(), way.signal);
    } else {
      pane.keys({way.key});
    }
    EXPECT_EQ(pane.exitStatus(), way.status) << pane.screen();
    EXPECT_FALSE(pane.sttyBefore().empty());
    EXPECT_EQ(pane.sttyAfter(), pane.sttyBefore());
  }
}

TEST(InteractiveCommand, CtrlCDuringARemovalStopsAtTheNextItemAndShowsTheReport) {
  const FixtureHome fixture;
  // A clean command that takes its time: Ctrl-C reaches it while it runs.
  fixture.addTool("brew", "/bin/sleep 30");
  TempTree folder;
  TmuxPane pane(folder.root(), paneEnvironment(fixture), {VORN_CLI_PATH, "interactive"});
  ASSERT_TRUE(pane.waitFor([](const std::string& s) { return holds(s, "5 targets"); })) << pane.screen();
  play(pane, {"/", "=brew", "Enter", "j", "Space", "Escape", "d"});
  ASSERT_TRUE(pane.waitForText("Remove these 4 targets")) << pane.screen();
  pane.keys({"y"});
  ASSERT_TRUE(pane.waitForText("Removing Homebrew cleanup (4 of 4)")) << pane.screen();
  pane.keys({"C-c"});
  ASSERT_TRUE(pane.waitForText("Report")) << pane.screen();
  const std::string report = pane.screen();
  EXPECT_TRUE(holds(report, "Stopped: the targets not reached were left as they are")) << report;
  EXPECT_TRUE(holds(report, "Cargo registry")) << report;
  EXPECT_FALSE(fs::exists(fixture.cargoRegistry()));
  EXPECT_FALSE(fs::exists(fixture.npmCache()));
  pane.keys({"q", "q"});
  EXPECT_EQ(pane.exitStatus(), 0) << pane.screen();
  EXPECT_EQ(pane.sttyAfter(), pane.sttyBefore());
  // The next run finds no unfinished removal left behind.
  const CliRun next = fixture.runner().run({"scan", "--json"});
  EXPECT_EQ(next.out.find("unfinished-removals"), std::string::npos) << next.out;
  EXPECT_FALSE(fs::exists(fixture.home() / ".local/state/vorn/removals.json"));
}

// Cut short while it removes, in every way but the user's quitting question:
// each target is whole or gone, the terminal is given back, the exit status
// tells what ended it, and the next run finishes what was set aside.
TEST(InteractiveCommand, ARemovalCutShortLeavesEachTargetWholeOrGone) {
  struct Way {
    std::string what;
    std::vector<int> signals;   // sent to the process at once
    std::vector<int> statuses;  // the exit status, one of these; 0: shows the report first
  };
  const std::vector<Way> ways{
      {"Ctrl-C", {SIGINT}, {0}},
      {"SIGTERM", {SIGTERM}, {143}},
      {"SIGHUP", {SIGHUP}, {129}},
      // As vorn clean: the second ends the process at once, killed by it.
      // Two kinds, so that they are not merged while pending; either may
      // be handled first.
      {"a second signal", {SIGINT, SIGTERM}, {130, 143}},
  };
  for (const auto& way : ways) {
    SCOPED_TRACE(way.what);
    const FixtureHome fixture;
    fillForSlowRemoval(fixture);
    TempTree folder;
    TmuxPane pane(folder.root(), paneEnvironment(fixture), {VORN_CLI_PATH, "interactive"});
    ASSERT_TRUE(pane.waitFor(listed)) << pane.screen();
    // The preselection and the Kotlin/Native toolchains.
    play(pane, {"j", "Space", "d"});
    ASSERT_TRUE(pane.waitForText("Remove these 4 targets")) << pane.screen();
    pane.keys({"y"});
    // The journal exists while an item is set aside: the removal is under way.
    const auto deadline = std::chrono::steady_clock::now() + seconds(60);
    while (!fs::exists(removalJournalOf(fixture)) && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    ASSERT_TRUE(fs::exists(removalJournalOf(fixture))) << pane.screen();
    ASSERT_TRUE(pane.pid());
    for (const int number : way.signals) ::kill(*pane.pid(), number);
    if (way.statuses == std::vector{0}) {
      ASSERT_TRUE(pane.waitForText("Stopped: the targets not reached were left as they are")) << pane.screen();
      pane.keys({"q", "q"});
    }
    const auto status = pane.exitStatus();
    ASSERT_TRUE(status) << pane.screen();
    EXPECT_TRUE(std::ranges::find(way.statuses, *status) != way.statuses.end()) << *status << pane.screen();
    EXPECT_EQ(pane.sttyAfter(), pane.sttyBefore());
    for (const fs::path& target : {fixture.konan(), fixture.cargoRegistry(), fixture.npmCache()}) {
      EXPECT_TRUE(wholeOrGone(target)) << target;
    }
    expectTheNextRunFinishes(fixture);
  }
}

// Clicks and the wheel, as terminals report them in the two encodings
// ncurses reads: the one of old xterm (which screen's entry names) and SGR.
TEST(InteractiveCommand, AClickMovesToItsRowAndTheWheelScrolls) {
  struct Event {
    int button;  // 0 the left one, 64 and 65 the wheel up and down
    int row;     // the screen row, from 0
  };
  const auto encoded = [](bool sgr, const Event& e) {
    constexpr int kColumn = 10;
    const bool click = e.button == 0;
    if (sgr) {
      std::string press =
          "\x1b[<" + std::to_string(e.button) + ";" + std::to_string(kColumn + 1) + ";" + std::to_string(e.row + 1);
      return press + "M" + (click ? press + "m" : "");
    }
    const auto x10 = [&](int button) {
      return std::string("\x1b[M") + static_cast<char>(32 + button) + static_cast<char>(33 + kColumn) +
             static_cast<char>(33 + e.row);
    };
    return x10(e.button) + (click ? x10(3) : "");
  };
  struct Step {
    std::string what;
    Event event;
    std::string shown;  // after the event and a Space
  };
  // The fixture's list on the screen: the Android header on row 3, Kotlin
  // (4), the Developer tools header (5), Cargo (6), the Project artefacts
  // header (7), node_modules (8), the JavaScript header (9) and the npm cache
  // (10); the footer is on rows 22 and 23. The wheel moves three rows.
  const std::vector<Step> steps{
      {"a click on a row", {0, 6}, "[ ] Cargo registry"},
      {"a click on the footer does nothing", {0, 22}, "[x] Cargo registry"},
      {"a click below the last row does nothing", {0, 15}, "[ ] Cargo registry"},
      {"the wheel down", {65, 10}, "[ ] npm cache"},
      {"the wheel up", {64, 10}, "[x] Cargo registry"},
  };
  const FixtureHome fixture;
  for (const std::string term : {"screen-256color", "xterm-256color"}) {
    SCOPED_TRACE(term);
    TempTree folder;
    // tmux hands a sequence on key by key, which on a busy machine can come
    // apart by more than the picker's 25 ms for a lone Escape.
    auto env = paneEnvironment(fixture, false, term);
    env["ESCDELAY"] = "1000";
    TmuxPane pane(folder.root(), env, {VORN_CLI_PATH, "interactive"});
    ASSERT_TRUE(pane.waitFor(listed)) << pane.screen();
    for (const auto& step : steps) {
      SCOPED_TRACE(step.what);
      pane.type(encoded(term.starts_with("xterm"), step.event));
      pane.keys({"Space"});
      EXPECT_TRUE(pane.waitForText(step.shown, seconds(20))) << pane.screen();
    }
    pane.keys({"q"});
    EXPECT_EQ(pane.exitStatus(), 0);
    EXPECT_EQ(pane.sttyAfter(), pane.sttyBefore());
  }
}

TEST(InteractiveCommand, FollowsTheWindowAndSaysWhenItIsTooSmall) {
  struct Language {
    std::string lang;
    std::string listed;  // the start of a row (narrow windows cut names)
    std::string selected;
    std::string tooSmall;
  };
  const std::vector<Language> languages{
      {"C.UTF-8", "Kotlin/Native", "Selected: 3", "Window too small: 60 x 16 at least"},
      {"es_ES.UTF-8", "Toolchains de Ko", "Seleccionado: 3", "Ventana demasiado pequeña: al menos 60 x 16"},
  };
  const std::vector<std::tuple<int, int, bool>> sizes{
      {59, 16, false}, {60, 16, true}, {60, 15, false}, {120, 40, true}, {80, 24, true}};
  const FixtureHome fixture;
  for (const auto& language : languages) {
    SCOPED_TRACE(language.lang);
    auto env = paneEnvironment(fixture);
    env["LANG"] = language.lang;
    TempTree folder;
    TmuxPane pane(folder.root(), env, {VORN_CLI_PATH, "interactive"});
    ASSERT_TRUE(pane.waitForText(language.selected)) << pane.screen();
    for (const auto& [columns, rows, fits] : sizes) {
      SCOPED_TRACE(std::to_string(columns) + "x" + std::to_string(rows));
      pane.resize(columns, rows);
      const bool drawn = pane.waitFor(
          [&, fits = fits](const std::string& s) {
            return fits ? holds(s, language.listed) && !holds(s, language.tooSmall) && holds(s, language.selected)
                        : holds(s, language.tooSmall) && !holds(s, "Kotlin");
          },
          seconds(20));
      EXPECT_TRUE(drawn) << pane.screen();
    }
    pane.keys({"q"});
    EXPECT_EQ(pane.exitStatus(), 0);
  }
}

TEST(InteractiveCommand, ColourOnlyWithoutNoColorAndLevelsAlwaysWritten) {
  const FixtureHome fixture;
  for (const bool colour : {false, true}) {
    SCOPED_TRACE(colour ? "colour" : "NO_COLOR");
    TempTree folder;
    TmuxPane pane(folder.root(), paneEnvironment(fixture, colour), {VORN_CLI_PATH, "interactive"});
    ASSERT_TRUE(pane.waitFor(listed)) << pane.screen();
    const std::string shown = pane.screen(true);
    // Yellow, the moderate level's colour, as tmux writes it.
    EXPECT_EQ(holds(shown, "\x1b[33m"), colour) << shown;
    EXPECT_TRUE(holds(shown, "moderate") && holds(shown, "aggressive") && holds(shown, "safe")) << shown;
    pane.keys({"q"});
    EXPECT_EQ(pane.exitStatus(), 0);
  }
}

// Every screen in both languages fits 80 columns: none of its own texts is
// cut short (the layout ends a cut text with an ellipsis; only target names,
// which come from the file system, may be).
TEST(InteractiveCommand, EveryScreenFitsEightyColumnsInEnglishAndSpanish) {
  struct Screen {
    std::vector<std::string> keys;
    std::string english;  // what shows the screen is there, in each language
    std::string spanish;
  };
  const std::vector<Screen> screens{
      {{}, "4 targets", "4 objetivos"},
      {{"?"}, "tick the preselection", "marcar la preselección"},
      {{"d"}, "Dry run of these 3 targets", "Simulación de estos 3 objetivos"},
      {{"d", "y"}, "Dry run: nothing was removed", "Simulación: no se eliminó nada"},
      {{"j", "Enter"}, "Removal now", "Eliminarlo ya"},
      {{"/", "=npm"}, "Filter: npm", "Filtro: npm"},
      {{"Tab"}, "Nothing to reclaim here.", "Aquí no hay nada que recuperar."},
      {{"Left"}, "(1 hidden)", "(1 oculto)"},
  };
  const FixtureHome fixture;
  for (const std::string language : {"C.UTF-8", "es_ES.UTF-8"}) {
    const bool english = language == "C.UTF-8";
    for (const auto& screen : screens) {
      const std::string& marker = english ? screen.english : screen.spanish;
      SCOPED_TRACE(language + ": " + marker);
      auto env = paneEnvironment(fixture);
      env["LANG"] = language;
      TempTree folder;
      TmuxPane pane(folder.root(), env, {VORN_CLI_PATH, "interactive", "--dry-run"});
      ASSERT_TRUE(pane.waitForText(english ? "4 targets" : "4 objetivos")) << pane.screen();
      play(pane, screen.keys);
      ASSERT_TRUE(pane.waitForText(marker)) << pane.screen();
      std::istringstream lines(pane.screen());
      std::string line;
      while (std::getline(lines, line)) {
        if (line.starts_with("  [")) continue;
        EXPECT_EQ(line.find("\u2026"), std::string::npos) << line;
      }
      EXPECT_TRUE(holds(pane.screen(), english ? "Selected:" : "Seleccionado:")) << pane.screen();
      pane.keys({"C-c"});
      EXPECT_EQ(pane.exitStatus(), 130);
    }
  }
}

TEST(InteractiveCommand, RefusesWhereNoFullScreenCanBeDrawn) {
  const FixtureHome fixture;
  {
    TempTree folder;
    TmuxPane pane(folder.root(), paneEnvironment(fixture, false, "dumb"), {VORN_CLI_PATH, "interactive"});
    EXPECT_EQ(pane.exitStatus(), 2);
    EXPECT_TRUE(pane.waitForText("cannot show a full screen")) << pane.screen();
    EXPECT_EQ(pane.sttyAfter(), pane.sttyBefore());
  }
  {
    TempTree folder;
    TmuxPane pane(folder.root(), paneEnvironment(fixture, false, "no-such-terminal"), {VORN_CLI_PATH, "i"});
    EXPECT_EQ(pane.exitStatus(), 2);
    EXPECT_TRUE(pane.waitForText("is not one ncurses knows")) << pane.screen();
  }
  // Without a terminal: the picker refuses, and `vorn` alone keeps its usage message.
  const CliRun piped = fixture.runner().run({"interactive"});
  EXPECT_EQ(piped.exitCode, 2);
  EXPECT_NE(piped.err.find("needs a terminal"), std::string::npos) << piped.err;
  const CliRun alone = fixture.runner().run({});
  EXPECT_EQ(alone.exitCode, 2);
  EXPECT_NE(alone.err.find("a command is needed"), std::string::npos) << alone.err;
}

TEST(InteractiveCommand, VornAloneOnATerminalStartsThePickerAndDomainChoosesTheFirstTab) {
  const FixtureHome fixture;
  const std::vector<std::pair<std::vector<std::string>, std::string>> starts{
      {{VORN_CLI_PATH}, "[Dev caches]"},
      {{VORN_CLI_PATH, "i", "--domain", "prepare"}, "[Apps & data]"},
  };
  for (const auto& [argv, tab] : starts) {
    SCOPED_TRACE(tab);
    TempTree folder;
    TmuxPane pane(folder.root(), paneEnvironment(fixture), argv);
    ASSERT_TRUE(pane.waitForText(tab)) << pane.screen();
    pane.keys({"q"});
    EXPECT_EQ(pane.exitStatus(), 0);
  }
}

// What an interrupted run set aside shows as a target of its own, and the
// next removal finishes it first, whatever was ticked, and says so.
TEST(InteractiveCommand, ARemovalFirstFinishesWhatAnInterruptedRunSetAside) {
  const FixtureHome fixture;
  const RemovalJournal journal(removalJournalOf(fixture));
  const fs::path tombstone =
      setAsideAsInterrupted(journal, fixture.home(), fixture.konan(), "konan", "Kotlin/Native toolchains");
  ASSERT_FALSE(tombstone.empty());
  TempTree folder;
  TmuxPane pane(folder.root(), paneEnvironment(fixture), {VORN_CLI_PATH, "interactive"});
  ASSERT_TRUE(pane.waitForText("Unfinished removals")) << pane.screen();
  ASSERT_TRUE(pane.waitFor(listed)) << pane.screen();
  // Only the npm cache.
  play(pane, {"n", "/", "=npm", "Enter", "j", "Space", "d"});
  ASSERT_TRUE(pane.waitForText("Remove 1 target")) << pane.screen();
  pane.keys({"y"});
  ASSERT_TRUE(pane.waitForText("Finished an interrupted removal: Kotlin/Native toolchains")) << pane.screen();
  EXPECT_TRUE(holds(pane.screen(), "Deleted (1):")) << pane.screen();
  EXPECT_FALSE(fs::exists(tombstone));
  EXPECT_FALSE(fs::exists(removalJournalOf(fixture)));
  EXPECT_FALSE(fs::exists(fixture.npmCache()));
  EXPECT_TRUE(fs::exists(fixture.cargoRegistry()));
  pane.keys({"q", "q"});
  EXPECT_EQ(pane.exitStatus(), 0);
}

TEST(InteractiveCommand, AClosedTerminalEndsIt) {
  const FixtureHome fixture;
  TempTree folder;
  TmuxPane pane(folder.root(), paneEnvironment(fixture), {VORN_CLI_PATH, "interactive"});
  ASSERT_TRUE(pane.waitFor(listed)) << pane.screen();
  const auto pid = pane.pid();
  ASSERT_TRUE(pid);
  pane.close();
  const auto deadline = std::chrono::steady_clock::now() + seconds(30);
  while (::kill(*pid, 0) == 0 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_NE(::kill(*pid, 0), 0) << "still running after its terminal closed";
}

TEST(InteractiveCommand, AHomeWithNothingToReclaimSaysSo) {
  const FixtureHome fixture;
  for (const fs::path& p : {fixture.cargoRegistry(), fixture.npmCache(), fixture.konan(), fixture.nodeModules()}) {
    fs::remove_all(p);
  }
  TempTree folder;
  TmuxPane pane(folder.root(), paneEnvironment(fixture), {VORN_CLI_PATH, "interactive"});
  ASSERT_TRUE(pane.waitForText("Nothing to reclaim here.")) << pane.screen();
  EXPECT_TRUE(holds(pane.screen(), "Selected: 0, 0 B"));
  pane.keys({"d"});
  pane.keys({"Tab"});
  ASSERT_TRUE(pane.waitForText("[Apps & data]")) << pane.screen();
  EXPECT_TRUE(pane.waitForText("Nothing to reclaim here.")) << pane.screen();
  pane.keys({"q"});
  EXPECT_EQ(pane.exitStatus(), 0);
}

}  // namespace
}  // namespace vorn::test
