#include "automation/schedule.hpp"

#include <sys/stat.h>

#include <fmt/format.h>
#include <cstdlib>

#include "model/environment.hpp"
#include "platform/atomic_file.hpp"
#include "platform/path_search.hpp"
#include "platform/regular_file.hpp"

namespace vorn {
namespace {

const char* const kTimer = "vorn-clean.timer";
const char* const kService = "vorn-clean.service";

// In unit files "%" starts a specifier and must be doubled; a path or a goal
// with a space, a quote or a backslash is written in double quotes.
std::string unitWord(const std::string& word) {
  std::string escaped;
  bool quote = word.empty();
  for (const char c : word) {
    if (c == '%') {
      escaped += "%%";
    } else if (c == '"' || c == '\\') {
      escaped += '\\';
      escaped += c;
      quote = true;
    } else if (c == '$') {
      escaped += "$$";
    } else {
      if (c == ' ' || c == '\t' || c == ';') quote = true;
      escaped += c;
    }
  }
  return quote ? "\"" + escaped + "\"" : escaped;
}

// In a crontab line the command goes to the shell, and "%" ends it unless escaped.
std::string cronWord(const std::string& word) {
  std::string out = "'";
  for (const char c : word) {
    if (c == '\'') {
      out += "'\\''";
    } else if (c == '%') {
      out += "'\\%'";
    } else {
      out += c;
    }
  }
  return out + "'";
}

std::string value(const std::string& output, std::string_view key) {
  std::size_t at = 0;
  while (at < output.size()) {
    const std::size_t end = std::min(output.find('\n', at), output.size());
    const std::string_view line(output.data() + at, end - at);
    if (line.size() > key.size() && line.starts_with(key) && line[key.size()] == '=') {
      return std::string(line.substr(key.size() + 1));
    }
    at = end + 1;
  }
  return {};
}

}  // namespace

Schedule::Schedule(std::filesystem::path unitDir, RunSystemctl systemctl)
    : unitDir_(std::move(unitDir)), systemctl_(std::move(systemctl)) {}

RunSystemctl Schedule::liveSystemctl() {
  return [](const std::vector<std::string>& args) {
    const auto program = findExecutableOnPath("systemctl");
    if (!program) return ProcessResult{};
    std::vector<std::string> argv{"--user"};
    argv.insert(argv.end(), args.begin(), args.end());
    return runProcess(*program, argv, StdStreams::captureOutput);
  };
}

std::filesystem::path Schedule::userUnitDir() {
  return Environment::currentXdgFolder(XdgFolder::config) / "systemd" / "user";
}

const std::string& Schedule::mark() {
  static const std::string line = "# Written by vorn schedule enable; vorn schedule disable removes it.";
  return line;
}

std::string Schedule::serviceText(const Setup& setup) {
  return fmt::format(
      "{}\n"
      "[Unit]\n"
      "Description=VORN: keep {} free, removing regenerable developer caches\n"
      "\n"
      "[Service]\n"
      "Type=oneshot\n"
      "Environment=VORN_RUN_SOURCE=schedule\n"
      "ExecStart={} clean --yes --until-free {}\n"
      "Nice=10\n"
      "IOSchedulingClass=idle\n",
      mark(), unitWord(setup.goal.text()), unitWord(setup.vorn.string()), unitWord(setup.goal.text()));
}

std::string Schedule::timerText(const Setup& setup) {
  return fmt::format(
      "{}\n"
      "[Unit]\n"
      "Description=VORN: {} clean run\n"
      "\n"
      "[Timer]\n"
      "OnCalendar={}\n"
      "Persistent=true\n"
      "RandomizedDelaySec=15min\n"
      "\n"
      "[Install]\n"
      "WantedBy=timers.target\n",
      mark(), rawValue(setup.frequency), rawValue(setup.frequency));
}

std::string Schedule::cronLine(const Setup& setup) {
  // At 03:17, away from the full hour everyone else picks; weekly on Mondays.
  return fmt::format("17 3 * * {} VORN_RUN_SOURCE=schedule {} clean --yes --until-free {}",
                     setup.frequency == ScheduleFrequency::weekly ? "1" : "*", cronWord(setup.vorn.string()),
                     cronWord(setup.goal.text()));
}

bool Schedule::systemdAnswers() const { return systemctl_({"show-environment"}).exitStatus == 0; }

bool Schedule::ours(const std::filesystem::path& file) const {
  const auto content = readRegularFile(file, 64 * 1024);
  return content && content->starts_with(mark() + "\n");
}

Schedule::Enabled Schedule::enable(const Setup& setup) const {
  Enabled result;
  if (!systemdAnswers()) {
    result.cronLine = cronLine(setup);
    return result;
  }
  result.systemd = true;
  for (const auto& file : {servicePath(), timerPath()}) {
    struct stat st {};
    if (::lstat(file.c_str(), &st) == 0 && !ours(file)) {
      result.problem = fmt::format("{} exists and was not written by vorn; it is left as it is", file.string());
      return result;
    }
  }
  std::error_code ec;
  std::filesystem::create_directories(unitDir_, ec);
  if (ec) {
    result.problem = fmt::format("{} cannot be made: {}", unitDir_.string(), ec.message());
    return result;
  }
  for (const auto& [file, text] :
       {std::pair{servicePath(), serviceText(setup)}, std::pair{timerPath(), timerText(setup)}}) {
    if (const auto error = writeFileAtomically(file, text)) {
      result.problem = fmt::format("{} cannot be written: {}", file.string(), error.message());
      return result;
    }
    result.written.push_back(file);
  }
  if (systemctl_({"daemon-reload"}).exitStatus != 0) {
    result.problem = "systemctl --user daemon-reload failed";
    return result;
  }
  if (systemctl_({"enable", "--now", kTimer}).exitStatus != 0) {
    result.problem = fmt::format("systemctl --user enable --now {} failed", kTimer);
  }
  return result;
}

Schedule::Disabled Schedule::disable() const {
  Disabled result;
  const bool installed = ours(timerPath());
  if (installed && systemdAnswers() && systemctl_({"disable", "--now", kTimer}).exitStatus != 0) {
    result.problem = fmt::format("systemctl --user disable --now {} failed", kTimer);
  }
  for (const auto& file : {timerPath(), servicePath()}) {
    struct stat st {};
    if (::lstat(file.c_str(), &st) != 0) continue;
    if (!ours(file)) {
      result.leftAlone.push_back(file);
      continue;
    }
    std::error_code ec;
    if (std::filesystem::remove(file, ec)) {
      result.removed.push_back(file);
    } else if (ec) {
      result.problem = fmt::format("{} cannot be removed: {}", file.string(), ec.message());
    }
  }
  // The timer is stopped and disabled already; the reload only makes systemd
  // forget the files removed, as it does at its next start anyway.
  if (!result.removed.empty() && systemdAnswers()) (void)systemctl_({"daemon-reload"});
  return result;
}

Schedule::Status Schedule::status() const {
  Status s;
  s.installed = ours(timerPath()) && ours(servicePath());
  s.systemdAnswers = systemdAnswers();
  if (!s.installed || !s.systemdAnswers) return s;
  const ProcessResult timer =
      systemctl_({"show", kTimer, "--property=ActiveState,NextElapseUSecRealtime,LastTriggerUSec"});
  s.timerState = value(timer.output, "ActiveState");
  s.nextRun = value(timer.output, "NextElapseUSecRealtime");
  s.lastRun = value(timer.output, "LastTriggerUSec");
  s.lastResult = value(systemctl_({"show", kService, "--property=Result"}).output, "Result");
  return s;
}

}  // namespace vorn
