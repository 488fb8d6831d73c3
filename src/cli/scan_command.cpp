/*
 * Runs one scan and prints it as JSON, a short summary or a table. The scan goes into the history
 * only when the options leave the configured targets as they are; makeHistoryAhead then has to run
 * before the scan and recordScan after it. From there each output form prints and returns on its
 * own.
 */
#include "scan_command.hpp"

#include "command_support.hpp"
#include "engine/plan_selection.hpp"
#include "engine/scan_plan_json.hpp"
#include "run_options.hpp"
#include "table_printer.hpp"

namespace vorn::cli {

int scanCommand(const Options& options, const Terminal& terminal) {
  auto setting = lookingSetting(options, RootsAs::arguments);
  if (!setting) return kRefused;
  const Environment& env = setting->env;
  // A scan of other folders or with other rules says nothing of how the
  // configured ones grow.
  const bool recorded = !options.run.changesTargets();
  if (recorded) setting->domain.makeHistoryAhead();
  const RunScan scan = scanWithProgress(setting->domain, env, options, terminal);
  const std::vector<CleanTarget>& targets = scan.targets;
  // The list is unfiltered here, since a minimum size rules out recording; only its order may vary
  // with the sort option.
  if (recorded) setting->domain.recordScan(targets);
  const bool allOff = everyCategoryOff(options, env);
  if (options.json) {
    const auto paths = options.paths ? ScanPlanJSON::Paths::included : ScanPlanJSON::Paths::omitted;
    print(stdout, ScanPlanJSON(targets).encoded(paths) + "\n");
    if (allOff) printError(everyCategoryOffMessage(env));
    printNotes(scan, options);
    return kSuccess;
  }
  if (allOff) {
    print(stdout, everyCategoryOffMessage(env) + "\n");
    return kSuccess;
  }
  const PlanSelection selection(targets);
  const TablePrinter printer(terminal.colourOnOutput());
  if (options.run.quiet) {
    print(stdout, printer.scanSummary(targets, selection.selectedIDs()));
    return kSuccess;
  }
  // Other orders mix the families, so grouping by family would undo them.
  const auto layout =
      options.run.sort == SortOrder::families ? TablePrinter::Layout::byFamily : TablePrinter::Layout::oneList;
  print(stdout, printer.scanTable(targets, selection.selectedIDs(), options.paths, layout));
  printNotes(scan, options);
  return kSuccess;
}

}  // namespace vorn::cli
