#pragma once

#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "model/family.hpp"
#include "registry/registry_platform.hpp"
#include "run_options.hpp"
#include "terminal.hpp"

namespace CLI {
class App;
}

namespace vorn::cli {

// The program's exit status.
enum ExitCode : int {
  kSuccess = 0,
  kCleanErrors =
      1,         // a clean run recorded errors or failed removals, output was lost, or something failed unexpectedly
  kRefused = 2,  // a usage error, or a refusal: nothing was done
};

// Every option of every command; each command registers the ones it takes.
struct Options {
  std::string domain = "clean";
  std::optional<std::vector<std::string>> only;  // absent: not given
  std::optional<std::vector<std::string>> ids;   // absent: not given
  bool dryRun = false;
  bool force = false;
  bool yes = false;
  bool json = false;
  std::optional<int> sinceDays;                   // history: absent, every run
  bool paths = false;                             // scan: each target's paths
  std::vector<std::string> showIds;               // show: the targets to explain
  std::string scheduleAction;                     // schedule: enable, disable or status
  bool weekly = false;                            // schedule enable: weekly, not daily
  std::optional<std::string> untilFree;           // clean: the free-space goal, absent when not given
  std::string configAction;                       // config: the setter (add-root, set, ...), empty to show
  std::vector<std::string> configValues;          // config: the setter's words
  RegistryPlatform platform = currentPlatform();  // whose folders the clean domain looks in
  RunOptions run;                                 // scan, show, clean: this run's project folders and overrides
};

// One subcommand: its name, its one-line help, the options it registers and
// what it does, and a short name it also answers to. The program is this
// table plus the parsing around it.
struct Command {
  std::string_view name;
  std::string_view help;
  void (*addOptions)(CLI::App& command, Options& options);
  int (*run)(const Options& options, const Terminal& terminal);
  std::string_view alias = {};
};

// The options that choose what a scan looks at: --domain, --only, --platform.
// spill takes the command's own words that follow an --only list (its PATHs
// or ids); without it such a word is a usage error.
void addScanChoiceOptions(CLI::App& command, Options& options, std::vector<std::string>* spill = nullptr);

// The families of --only, or the error that lists the accepted names.
struct OnlyChoice {
  std::optional<std::set<Family>> families;
  std::string error;
};
OnlyChoice parseOnly(const Options& options);

std::span<const Command> commands();

// Writes text to standard output; a failed write is remembered for outputError().
void printOutput(std::string_view text);

// Writes "vorn: message" as one line on standard error, with control
// characters escaped.
void printError(std::string_view message);

// The error number of the first write to standard output that failed; 0 when
// every write succeeded.
int outputError();

}  // namespace vorn::cli
