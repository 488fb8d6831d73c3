#include "detect_command.hpp"

#include <set>

#include <nlohmann/json.hpp>

#include "command_support.hpp"
#include "run_options.hpp"
#include "service/domain_service.hpp"
#include "table_printer.hpp"

namespace vorn::cli {

int detectCommand(const Options& options, const Terminal& terminal) {
  if (const std::string problem = homeProblem(Environment::currentHome()); !problem.empty()) {
    printError(problem);
    return kRefused;
  }
  std::set<Family> found;
  {
    ProgressLine progress(terminal.errorIsTerminal);
    progress.show("Looking for every family...");
    found = liveCleanService(Environment::live(), RunCommand{}, options.platform)->detectFamilies();
  }
  if (options.json) {
    nlohmann::json list = nlohmann::json::array();
    for (const Family f : allFamilies()) {
      if (found.contains(f)) list.push_back(rawValue(f));
    }
    print(stdout, list.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n");
    return kSuccess;
  }
  print(stdout, TablePrinter(terminal.colourOnOutput()).familyList(found));
  return kSuccess;
}

}  // namespace vorn::cli
