#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "registry/registry_platform.hpp"
#include "run_options.hpp"
#include "terminal.hpp"

namespace vorn::cli {

// The program's exit status.
enum ExitCode : int {
  kSuccess = 0,
  kCleanErrors =
      1,         // a clean run recorded errors or failed removals, output was lost, or something failed unexpectedly
  kRefused = 2,  // a usage error, or a refusal: nothing was done
};

// Every option of every command, as the command line gives them.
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

}  // namespace vorn::cli
