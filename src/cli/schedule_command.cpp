#include "schedule_command.hpp"

#include <chrono>
#include <ctime>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "automation/automation_settings.hpp"
#include "automation/free_space_goal.hpp"
#include "automation/schedule.hpp"
#include "command_support.hpp"
#include "history/history_store.hpp"
#include "history_command.hpp"
#include "model/environment.hpp"
#include "util/format.hpp"

namespace vorn::cli {
namespace {

// The running program, which the schedule runs again.
std::filesystem::path thisProgram() {
  std::error_code ec;
  auto exe = std::filesystem::canonical("/proc/self/exe", ec);
  if (ec) exe = std::filesystem::absolute("vorn", ec);
  return exe;
}

void saveSettings(const AutomationSettings& settings, const std::filesystem::path& home) {
  if (const auto error = settings.save(home)) {
    printError(fmt::format("{} cannot be written: {}", AutomationSettings::filePath(home).string(), error.message()));
  }
}

// The newest run the schedule started, from the history; nothing when there
// is none, or when the history cannot be read (then unreadable is set).
std::optional<RunRecord> lastScheduledRun(bool& unreadable) {
  const auto report = HistoryStore(HistoryStore::defaultPath(), HistoryStore::kBrief).report(std::nullopt);
  unreadable = !report;
  if (!report) return std::nullopt;
  for (const RunRecord& r : report->runs) {
    if (r.source == RunSource::schedule) return r;
  }
  return std::nullopt;
}

std::string lastScheduledRunLine() {
  bool unreadable = false;
  const auto r = lastScheduledRun(unreadable);
  if (unreadable) return "Last scheduled run: the history cannot be read.\n";
  if (!r) return "Last scheduled run: none recorded yet.\n";
  return fmt::format(
      "Last scheduled run: {}, freed {}, {} {}, {}\n", timeText(r->at, false), Format::bytes(r->freedBytes),
      r->targets.size(), r->targets.size() == 1 ? "target" : "targets",
      r->errors == 0 ? std::string("no errors") : fmt::format("{} {}", r->errors, r->errors == 1 ? "error" : "errors"));
}

int enable(const Options& options, const Schedule& schedule) {
  const auto home = Environment::currentHome();
  AutomationSettings settings = AutomationSettings::load(home);
  const std::string goalText = options.untilFree.value_or(settings.untilFree);
  const auto goal = FreeSpaceGoal::parse(goalText);
  if (!goal) {
    printError(fmt::format("\"{}\" is no free-space goal", goalText));
    return kRefused;
  }
  const Schedule::Setup setup{options.weekly ? ScheduleFrequency::weekly : ScheduleFrequency::daily, *goal,
                              thisProgram()};
  const Schedule::Enabled done = schedule.enable(setup);
  // Only an installed timer turns the schedule on; a crontab line the user
  // may or may not add is theirs, and the saved switch stays as it was.
  if (!done.systemd) {
    printOutput(fmt::format(
        "No user instance of systemd answers, so no scheduled run was installed and the schedule is not on. To run "
        "it {} all the same, add this line to your crontab (crontab -e):\n{}\n",
        rawValue(setup.frequency), done.cronLine));
    return kRefused;
  }
  if (done.problem) {
    printError(*done.problem + "; the schedule is not on");
    return kCleanErrors;
  }
  settings.scheduleEnabled = true;
  settings.scheduleFrequency = setup.frequency;
  settings.untilFree = goal->text();
  saveSettings(settings, home);
  std::string out = fmt::format("A {} clean run now keeps {} free (vorn-clean.timer is enabled).\n",
                                rawValue(setup.frequency), goal->text());
  for (const auto& file : done.written) out += fmt::format("Wrote {}\n", file.string());
  printOutput(out);
  return kSuccess;
}

int disable(const Schedule& schedule) {
  const auto home = Environment::currentHome();
  AutomationSettings settings = AutomationSettings::load(home);
  const Schedule::Disabled done = schedule.disable();
  std::string out;
  for (const auto& file : done.removed) out += fmt::format("Removed {}\n", file.string());
  for (const auto& file : done.leftAlone) out += fmt::format("Left {} alone: vorn did not write it\n", file.string());
  if (done.removed.empty()) out += "No scheduled run of vorn was installed.\n";
  if (settings.scheduleEnabled && done.removed.empty()) {
    if (const auto goal = FreeSpaceGoal::parse(settings.untilFree)) {
      out += fmt::format("If you added it to your crontab, remove this line there (crontab -e):\n{}\n",
                         Schedule::cronLine({settings.scheduleFrequency, *goal, thisProgram()}));
    }
  }
  printOutput(out);
  if (settings.scheduleEnabled) {
    settings.scheduleEnabled = false;
    saveSettings(settings, home);
  }
  if (done.problem) {
    printError(*done.problem);
    return kCleanErrors;
  }
  return kSuccess;
}

int status(const Options& options, const Schedule& schedule) {
  const AutomationSettings settings = AutomationSettings::load(Environment::currentHome());
  const Schedule::Status s = schedule.status();
  if (options.json) {
    const auto orNull = [](const std::string& text) { return text.empty() ? nlohmann::json() : nlohmann::json(text); };
    bool unreadable = false;
    const auto last = lastScheduledRun(unreadable);
    nlohmann::json lastRun;
    if (last) {
      lastRun = {{"at", timeText(last->at, true)},
                 {"freedBytes", last->freedBytes},
                 {"targets", last->targets.size()},
                 {"errors", last->errors}};
    }
    const nlohmann::json doc{{"installed", s.installed},
                             {"systemdAnswers", s.systemdAnswers},
                             {"frequency", rawValue(settings.scheduleFrequency)},
                             {"untilFree", settings.untilFree},
                             {"timerState", orNull(s.timerState)},
                             {"nextRun", orNull(s.nextRun)},
                             {"lastRun", orNull(s.lastRun)},
                             {"lastResult", orNull(s.lastResult)},
                             {"lastScheduledRun", lastRun},
                             {"historyReadable", !unreadable}};
    printOutput(doc.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n");
    return kSuccess;
  }
  std::string out;
  if (s.installed) {
    out += fmt::format("Schedule: on, {}, keeping {} free (systemd user timer vorn-clean.timer{})\n",
                       rawValue(settings.scheduleFrequency), settings.untilFree,
                       s.systemdAnswers ? ", " + (s.timerState.empty() ? std::string("state unknown") : s.timerState)
                                        : "; no user systemd answers now");
    if (s.systemdAnswers) {
      out += fmt::format("Next run: {}\n", s.nextRun.empty() ? "not planned" : s.nextRun);
      out += fmt::format("Last run: {}{}\n", s.lastRun.empty() ? "never" : s.lastRun,
                         s.lastRun.empty() || s.lastResult.empty() ? "" : ", result " + s.lastResult);
    }
  } else if (!s.systemdAnswers) {
    out += fmt::format(
        "Schedule: off: no systemd user timer is installed, and no user instance of systemd answers to install "
        "one ('vorn schedule enable' prints the crontab line to add instead; vorn cannot see whether one was)\n");
  } else if (settings.scheduleEnabled) {
    out += fmt::format(
        "Schedule: off: {} says on, but no systemd user timer is installed ('vorn schedule enable' installs it)\n",
        AutomationSettings::filePath(Environment::currentHome()).string());
  } else {
    out += "Schedule: off ('vorn schedule enable' turns it on)\n";
  }
  out += lastScheduledRunLine();
  printOutput(out);
  return kSuccess;
}

}  // namespace

int scheduleCommand(const Options& options, const Terminal&) {
  const Schedule schedule(Schedule::userUnitDir(), Schedule::liveSystemctl());
  if (options.scheduleAction == "enable") return enable(options, schedule);
  if (options.scheduleAction == "disable") return disable(schedule);
  return status(options, schedule);
}

}  // namespace vorn::cli
