#include "show_command.hpp"

#include <algorithm>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "command_support.hpp"
#include "history_command.hpp"
#include "run_options.hpp"
#include "table_printer.hpp"

namespace vorn::cli {

int showCommand(const Options& options, const Terminal& terminal) {
  if (options.showIds.empty()) {
    printError("'vorn show' needs ID... (see 'vorn show --help')");
    return kRefused;
  }
  const auto setting = lookingSetting(options, RootsAs::option);
  if (!setting) return kRefused;
  const Domain& domain = setting->domain;
  const RunScan scan = scanWithProgress(domain, setting->env, options, terminal);
  const std::vector<CleanTarget>& targets = scan.targets;

  std::vector<CleanTarget> chosen;
  std::vector<std::string> unknown;
  for (const auto& id : options.showIds) {
    const auto it = findTyped(targets, id);
    if (it == targets.end()) {
      unknown.push_back(suggestionFor(targets, id));
    } else if (std::ranges::none_of(chosen, [&](const CleanTarget& t) { return t.id() == it->id(); })) {
      chosen.push_back(*it);
    }
  }
  if (!unknown.empty()) {
    printError(fmt::format("this scan found no target with the id {} (the ids are in the output of 'vorn scan')",
                           fmt::join(unknown, ", ")));
    printNotes(scan, options);
    return kRefused;
  }

  // What would stop each removal now is what a dry run of it says.
  const TablePrinter printer(terminal.colourOnOutput());
  std::string out;
  for (const auto& t : chosen) {
    const ExecutionReport dry = domain.clean({t}, DryRun::yes, Force::no);
    std::vector<std::string> stoppedBy;
    for (const auto& s : dry.skipped) stoppedBy.push_back(s.reason);
    if (!out.empty()) out += '\n';
    out += printer.targetDetails(t, stoppedBy, growthFromHistory(t));
  }
  print(stdout, out);
  printNotes(scan, options);
  return kSuccess;
}

}  // namespace vorn::cli
