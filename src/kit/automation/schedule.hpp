#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "automation/automation_settings.hpp"
#include "automation/free_space_goal.hpp"
#include "platform/process.hpp"

namespace vorn {

// Runs `systemctl --user ARGS...` and returns how it went (its output captured).
using RunSystemctl = std::function<ProcessResult(const std::vector<std::string>& args)>;

// A scheduled clean run: a systemd user service and timer that run
// `vorn clean --yes --until-free GOAL` daily or weekly (Persistent=true, so a
// run missed while the machine was off happens at the next start), enabled
// through `systemctl --user`. Where no user instance of systemd answers,
// nothing is written and the crontab line that does the same is offered.
//
// Both files begin with a mark line; only files that carry it are ever
// replaced or removed, so a unit of the same name the user wrote is left alone.
class Schedule {
 public:
  // unitDir: where the user's units live (userUnitDir() for the live one).
  Schedule(std::filesystem::path unitDir, RunSystemctl systemctl);
  // `systemctl --user` found on PATH; a missing one answers as no user systemd.
  static RunSystemctl liveSystemctl();
  // systemd/user in the running user's XDG configuration folder
  // (Environment::xdgFolder; ~/.config by default).
  static std::filesystem::path userUnitDir();

  struct Setup {
    ScheduleFrequency frequency = ScheduleFrequency::daily;
    FreeSpaceGoal goal;
    std::filesystem::path vorn;  // the command-line tool to run, absolute
  };

  struct Enabled {
    bool systemd = false;  // false: no user systemd answered; nothing written
    std::vector<std::filesystem::path> written;
    std::string cronLine;                // the line to add to crontab instead, when !systemd
    std::optional<std::string> problem;  // what failed, when something did
    // The timer is in place and enabled: only then is the schedule on, and
    // only then may a caller save scheduleEnabled.
    bool installed() const { return systemd && !problem; }
  };
  Enabled enable(const Setup& setup) const;

  struct Disabled {
    std::vector<std::filesystem::path> removed;
    std::vector<std::filesystem::path> leftAlone;  // of the same name but not ours
    std::optional<std::string> problem;
  };
  Disabled disable() const;

  struct Status {
    bool installed = false;  // both files are ours
    bool systemdAnswers = false;
    std::string timerState;  // systemd's ActiveState of the timer, as it says it
    std::string nextRun;     // as systemd says it; empty when unknown
    std::string lastRun;
    std::string lastResult;  // the service's Result ("success", "exit-code", ...)
  };
  Status status() const;

  std::filesystem::path servicePath() const { return unitDir_ / "vorn-clean.service"; }
  std::filesystem::path timerPath() const { return unitDir_ / "vorn-clean.timer"; }

  static std::string serviceText(const Setup& setup);
  static std::string timerText(const Setup& setup);
  static std::string cronLine(const Setup& setup);
  // The first line of every file this class writes.
  static const std::string& mark();

 private:
  bool systemdAnswers() const;
  bool ours(const std::filesystem::path& file) const;

  std::filesystem::path unitDir_;
  RunSystemctl systemctl_;
};

}  // namespace vorn
