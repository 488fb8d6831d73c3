#include <algorithm>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "automation/automation_settings.hpp"
#include "cli/fixture_home.hpp"

namespace vorn::test {
namespace {

using nlohmann::json;
namespace fs = std::filesystem;

// A stand-in systemctl that writes each call's arguments as one line to
// calls.log; "show" prints what systemd would. With a file named no-bus
// beside it, it answers as systemctl does without a user instance.
void addSystemctl(const FixtureHome& fixture) {
  fixture.addTool("systemctl", R"(here=${0%/*}
echo "$*" >> "$here/calls.log"
[ -e "$here/no-bus" ] && { echo "Failed to connect to bus: No medium found" >&2; exit 1; }
case "$*" in
  "--user show vorn-clean.timer"*) printf 'ActiveState=active\nNextElapseUSecRealtime=Mon 2026-12-21 00:07:00 UTC\nLastTriggerUSec=Mon 2026-12-14 00:03:00 UTC\n' ;;
  "--user show vorn-clean.service"*) printf 'Result=success\n' ;;
esac
exit 0)");
}

std::vector<std::string> calls(const FixtureHome& fixture) {
  std::vector<std::string> lines;
  std::istringstream in(readFile(fixture.bin() / "calls.log"));
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  fs::remove(fixture.bin() / "calls.log");
  return lines;
}

TEST(ScheduleCommand, EnableWritesTheUnitsAndDisableRemovesOnlyThem) {
  const FixtureHome fixture;
  addSystemctl(fixture);
  const fs::path config = fixture.home() / "xdg-config";
  const fs::path units = config / "systemd/user";
  fs::create_directories(units);
  { std::ofstream(units / "other.service") << "[Service]\nExecStart=/bin/true\n"; }
  CliRunner runner = fixture.runner();
  runner.setVariable("XDG_CONFIG_HOME", config.string());

  const CliRun on = runner.run({"schedule", "enable", "--weekly", "--until-free", "20%"});
  ASSERT_EQ(on.exitCode, 0) << on.err;
  EXPECT_EQ(calls(fixture), (std::vector<std::string>{"--user show-environment", "--user daemon-reload",
                                                      "--user enable --now vorn-clean.timer"}));
  const std::string service = readFile(units / "vorn-clean.service");
  EXPECT_NE(service.find("ExecStart=" + fs::canonical(VORN_CLI_PATH).string() + " clean --yes --until-free 20%%\n"),
            std::string::npos)
      << service;
  EXPECT_NE(service.find("Environment=VORN_RUN_SOURCE=schedule\n"), std::string::npos) << service;
  const std::string timer = readFile(units / "vorn-clean.timer");
  EXPECT_NE(timer.find("OnCalendar=weekly\n"), std::string::npos) << timer;
  EXPECT_NE(timer.find("Persistent=true\n"), std::string::npos) << timer;
  EXPECT_NE(timer.find("WantedBy=timers.target\n"), std::string::npos) << timer;
  const json settings = json::parse(readFile(fixture.home() / ".config/vorn/automation.json"));
  EXPECT_EQ(settings["scheduleEnabled"], true);
  EXPECT_EQ(settings["scheduleFrequency"], "weekly");
  EXPECT_EQ(settings["untilFree"], "20%");
  // The configuration file keeps its own members only.
  EXPECT_EQ(json::parse(readFile(fixture.home() / ".config/vorn/config.json")).size(), 4u);

  const CliRun status = runner.run({"schedule", "status"});
  ASSERT_EQ(status.exitCode, 0) << status.err;
  EXPECT_NE(status.out.find("Schedule: on, weekly, keeping 20% free"), std::string::npos) << status.out;
  EXPECT_NE(status.out.find("Next run: Mon 2026-12-21 00:07:00 UTC"), std::string::npos) << status.out;
  EXPECT_NE(status.out.find("Last run: Mon 2026-12-14 00:03:00 UTC, result success"), std::string::npos) << status.out;
  const CliRun asJson = runner.run({"schedule", "status", "--json"});
  ASSERT_EQ(asJson.exitCode, 0) << asJson.err;
  EXPECT_EQ(json::parse(asJson.out), json::parse(R"({"installed": true, "systemdAnswers": true, "frequency": "weekly",
      "untilFree": "20%", "timerState": "active", "nextRun": "Mon 2026-12-21 00:07:00 UTC",
      "lastRun": "Mon 2026-12-14 00:03:00 UTC", "lastResult": "success", "lastScheduledRun": null,
      "historyReadable": true})"));
  calls(fixture);

  const CliRun off = runner.run({"schedule", "disable"});
  ASSERT_EQ(off.exitCode, 0) << off.err;
  EXPECT_EQ(calls(fixture),
            (std::vector<std::string>{"--user show-environment", "--user disable --now vorn-clean.timer",
                                      "--user show-environment", "--user daemon-reload"}));
  std::vector<std::string> left;
  for (const auto& e : fs::directory_iterator(units)) left.push_back(e.path().filename());
  EXPECT_EQ(left, std::vector<std::string>{"other.service"});
  EXPECT_EQ(json::parse(readFile(fixture.home() / ".config/vorn/automation.json"))["scheduleEnabled"], false);
  EXPECT_NE(runner.run({"schedule", "status"}).out.find("Schedule: off"), std::string::npos);
}

// Without a user systemd (no systemctl on PATH, or one that cannot reach
// it) nothing is installed, so nothing is saved: the crontab line is offered,
// and status says the schedule is off rather than running through it.
TEST(ScheduleCommand, WithoutAUserSystemdItSavesNothingAndOffersTheCrontabLine) {
  for (const bool standIn : {false, true}) {
    const FixtureHome fixture;
    if (standIn) {
      addSystemctl(fixture);
      { std::ofstream(fixture.bin() / "no-bus") << ""; }
    }
    const fs::path config = fixture.home() / "xdg-config";
    CliRunner runner = fixture.runner();
    runner.setVariable("XDG_CONFIG_HOME", config.string());
    const CliRun on = runner.run({"schedule", "enable", "--until-free", "15%"});
    EXPECT_EQ(on.exitCode, 2) << on.err;
    EXPECT_NE(on.out.find("No user instance of systemd answers, so no scheduled run was installed and the schedule "
                          "is not on."),
              std::string::npos)
        << on.out;
    EXPECT_NE(on.out.find("17 3 * * * VORN_RUN_SOURCE=schedule '" + fs::canonical(VORN_CLI_PATH).string() +
                          "' clean --yes --until-free '15'\\%''"),
              std::string::npos)
        << on.out;
    EXPECT_FALSE(fs::exists(config));
    EXPECT_FALSE(fs::exists(fixture.home() / ".config/vorn/automation.json"));

    const CliRun status = runner.run({"schedule", "status"});
    ASSERT_EQ(status.exitCode, 0) << status.err;
    EXPECT_NE(status.out.find("Schedule: off: no systemd user timer is installed, and no user instance of systemd "
                              "answers to install one"),
              std::string::npos)
        << status.out;
    const json doc = json::parse(runner.run({"schedule", "status", "--json"}).out);
    EXPECT_EQ(doc["installed"], false);
    EXPECT_EQ(doc["systemdAnswers"], false);
    EXPECT_EQ(doc["lastScheduledRun"], nullptr);
  }
}

// A switch saved on by hand (or by an older version) without a timer is
// not taken for a schedule that runs.
TEST(ScheduleCommand, StatusTellsASavedSwitchWithoutATimerFromASchedule) {
  const FixtureHome fixture;
  addSystemctl(fixture);
  fs::create_directories(fixture.home() / ".config/vorn");
  AutomationSettings settings;
  settings.scheduleEnabled = true;
  ASSERT_FALSE(settings.save(fixture.home()));
  const CliRun status = fixture.runner().run({"schedule", "status"});
  EXPECT_NE(status.out.find("says on, but no systemd user timer is installed ('vorn schedule enable' installs it)"),
            std::string::npos)
      << status.out;
  EXPECT_EQ(status.out.find("crontab"), std::string::npos) << status.out;
}

TEST(ScheduleCommand, UnitsOfTheSameNameThatVornDidNotWriteAreLeftAlone) {
  const FixtureHome fixture;
  addSystemctl(fixture);
  const fs::path units = fixture.home() / ".config/systemd/user";
  fs::create_directories(units);
  const std::string mine = "[Service]\nExecStart=/usr/local/bin/my-own-cleaner\n";
  { std::ofstream(units / "vorn-clean.service") << mine; }
  const CliRun on = fixture.runner().run({"schedule", "enable"});
  EXPECT_EQ(on.exitCode, 1);
  EXPECT_NE(on.err.find("was not written by vorn"), std::string::npos) << on.err;
  const CliRun off = fixture.runner().run({"schedule", "disable"});
  EXPECT_EQ(off.exitCode, 0) << off.err;
  EXPECT_EQ(readFile(units / "vorn-clean.service"), mine);
  EXPECT_FALSE(fs::exists(units / "vorn-clean.timer"));
}

}  // namespace
}  // namespace vorn::test
