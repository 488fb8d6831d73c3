#include "schedule_command.hpp"

#include <chrono>
#include <ctime>

#include <fmt/format.h>
#include <CLI/CLI.hpp>

#include "automation/automation_settings.hpp"
#include "automation/free_space_goal.hpp"
#include "automation/schedule.hpp"
#include "history/history_store.hpp"
#include "model/environment.hpp"
#include "util/format.hpp"

namespace vorn::cli {
namespace {

void print(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
}

// The running program, which the schedule runs again.
std::filesystem::path thisProgram() {
  std::error_code ec;
  auto exe = std::filesystem::canonical("/proc/self/exe", ec);
  if (ec) exe = std::filesystem::absolute("vorn", ec);
  return exe;
}

std::string localTime(std::chrono::system_clock::time_point at) {
  const std::time_t t = std::chrono::system_clock::to_time_t(at);
  std::tm tm{};
  localtime_r(&t, &tm);
  char buffer[32];
  std::strftime(buffer, sizeof buffer, "%Y-%m-%d %H:%M", &tm);
  return buffer;
}

void saveSettings(const AutomationSettings& settings, const std::filesystem::path& home) {
  if (const auto error = settings.save(home)) {
    printError(fmt::format("{} cannot be written: {}", AutomationSettings::filePath(home).string(), error.message()));
  }
}

std::string lastScheduledRun() {
  const auto report = HistoryStore(HistoryStore::defaultPath()).report(std::nullopt);
  if (!report) return "Last scheduled run: the history cannot be read.\n";
  for (const RunRecord& r : report->runs) {
    if (r.source != RunSource::schedule) continue;
    return fmt::format(
        "Last scheduled run: {}, freed {}, {} {}, {}\n", localTime(r.at), Format::bytes(r.freedBytes), r.targets.size(),
        r.targets.size() == 1 ? "target" : "targets",
        r.errors == 0 ? std::string("no errors") : fmt::format("{} {}", r.errors, r.errors == 1 ? "error" : "errors"));
  }
  return "Last scheduled run: none recorded yet.\n";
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
  if (done.problem) {
    printError(*done.problem);
    return kCleanErrors;
  }
  settings.scheduleEnabled = true;
  settings.scheduleFrequency = setup.frequency;
  settings.untilFree = goal->text();
  saveSettings(settings, home);
  if (!done.systemd) {
    print(fmt::format(
        "No user instance of systemd answers, so nothing was written. To run it {} all the same, add this line to "
        "your crontab (crontab -e):\n{}\n",
        rawValue(setup.frequency), done.cronLine));
    return kSuccess;
  }
  std::string out = fmt::format("A {} clean run now keeps {} free (vorn-clean.timer is enabled).\n",
                                rawValue(setup.frequency), goal->text());
  for (const auto& file : done.written) out += fmt::format("Wrote {}\n", file.string());
  print(out);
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
  print(out);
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

int status(const Schedule& schedule) {
  const AutomationSettings settings = AutomationSettings::load(Environment::currentHome());
  const Schedule::Status s = schedule.status();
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
  } else if (settings.scheduleEnabled) {
    out += fmt::format("Schedule: {}, keeping {} free, through a crontab line (no systemd user timer is installed)\n",
                       rawValue(settings.scheduleFrequency), settings.untilFree);
  } else {
    out += "Schedule: off ('vorn schedule enable' turns it on)\n";
  }
  out += lastScheduledRun();
  print(out);
  return kSuccess;
}

}  // namespace

void scheduleOptions(CLI::App& command, Options& options) {
  command.require_subcommand(1);
  CLI::App* on = command.add_subcommand("enable", "Run 'vorn clean --yes --until-free GOAL' daily or weekly");
  on->preparse_callback([&options](std::size_t) { options.scheduleAction = "enable"; });
  CLI::Option* daily = on->add_flag_callback(
      "--daily", [] {}, "Every day (the default)");
  on->add_flag("--weekly", options.weekly, "Every week")->excludes(daily);
  on->add_option_function<std::string>(
        "--until-free", [&options](const std::string& goal) { options.untilFree = goal; },
        "The free space to keep: a size (20GiB) or a share of the file system (15%); default: the one saved before, "
        "else 15%")
      ->check(
          [](const std::string& goal) {
            return FreeSpaceGoal::parse(goal) ? std::string() : fmt::format("\"{}\" is no free-space goal", goal);
          },
          "GOAL")
      ->type_name("GOAL");
  CLI::App* off = command.add_subcommand("disable", "Stop the scheduled runs and remove the files that set them up");
  off->preparse_callback([&options](std::size_t) { options.scheduleAction = "disable"; });
  CLI::App* show = command.add_subcommand("status", "Show whether runs are scheduled, the next and the last");
  show->preparse_callback([&options](std::size_t) { options.scheduleAction = "status"; });
}

int scheduleCommand(const Options& options, const Terminal&) {
  const Schedule schedule(Schedule::userUnitDir(), Schedule::liveSystemctl());
  if (options.scheduleAction == "enable") return enable(options, schedule);
  if (options.scheduleAction == "disable") return disable(schedule);
  return status(schedule);
}

}  // namespace vorn::cli
