#include "commands.hpp"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include "domain.hpp"
#include "engine/clean_service.hpp"
#include "engine/execution_report_json.hpp"
#include "engine/plan_selection.hpp"
#include "engine/process_probe.hpp"
#include "engine/scan_plan_json.hpp"
#include "family_list.hpp"
#include "history_command.hpp"
#include "model/config.hpp"
#include "model/environment.hpp"
#include "table_printer.hpp"

namespace vorn::cli {
namespace {

void print(std::FILE* stream, std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stream);
  std::fflush(stream);
}

// Options that several commands share.
void addDomainOption(CLI::App& command, Options& options) {
  command
      .add_option("--domain", options.domain,
                  "Which data: clean (tool caches and build artefacts, the default) "
                  "or prepare (applications and their leftovers)")
      ->check(CLI::IsMember({"clean", "prepare"}))
      ->type_name("DOMAIN");
}

void addOnlyOption(CLI::App& command, Options& options) {
  command
      .add_option_function<std::vector<std::string>>(
          "--only", [&options](const std::vector<std::string>& names) { options.only = names; },
          "Only these families, comma separated (xcode, js, docker, ...); see 'vorn detect'")
      ->delimiter(',')
      ->type_name("LIST");
}

void addPlatformOption(CLI::App& command, Options& options) {
  command
      .add_option_function<std::string>(
          "--platform",
          [&options](const std::string& raw) {
            if (const auto platform = registryPlatformFromRaw(raw)) options.platform = *platform;
          },
          fmt::format("Whose folders to look in for tool caches: macos or linux (default: this machine's, {}); "
                      "macos reads a Mac home folder, say from a mounted disk, given as HOME",
                      rawValue(currentPlatform())))
      ->check(CLI::IsMember(
          {std::string(rawValue(RegistryPlatform::macos)), std::string(rawValue(RegistryPlatform::linux))}))
      ->type_name("PLATFORM");
}

void addJsonOption(CLI::App& command, Options& options, std::string_view what) {
  command.add_flag("--json", options.json, std::string(what));
}

// The families of --only, or the error that lists the accepted names.
struct OnlyChoice {
  std::optional<std::set<Family>> families;
  std::string error;
};

OnlyChoice parseOnly(const Options& options) {
  if (!options.only) return {};
  const FamilyList list = FamilyList::parse(*options.only);
  if (!list.unknown.empty()) {
    std::vector<std::string> quoted;
    for (const auto& name : list.unknown) quoted.push_back(fmt::format("\"{}\"", name));
    return {std::nullopt, fmt::format("unknown family {} for --only; accepted names: {}", fmt::join(quoted, ", "),
                                      acceptedFamilyNames())};
  }
  if (list.families.empty()) return {std::nullopt, "--only needs at least one family name"};
  return {list.families, {}};
}

// The domain of --domain, restricted by --only; nothing (after printing the
// error) when the options do not make sense.
std::optional<Domain> makeDomain(const Options& options) {
  const OnlyChoice only = parseOnly(options);
  if (!only.error.empty()) {
    printError(only.error);
    return std::nullopt;
  }
  const DomainKind kind = options.domain == "prepare" ? DomainKind::prepare : DomainKind::clean;
  return Domain(kind, Environment::live(), only.families, options.platform);
}

std::vector<CleanTarget> scanWithProgress(const Domain& domain, const Terminal& terminal) {
  ProgressLine progress(terminal.errorIsTerminal);
  progress.show("Scanning...");
  return domain.scan(progress.callback());
}

int scanCommand(const Options& options, const Terminal& terminal) {
  const auto domain = makeDomain(options);
  if (!domain) return kRefused;
  const std::vector<CleanTarget> targets = scanWithProgress(*domain, terminal);
  CliHistory().recordScan(targets);
  if (options.json) {
    print(stdout, ScanPlanJSON(targets).encoded() + "\n");
    return kSuccess;
  }
  const PlanSelection selection(targets);
  print(stdout, TablePrinter(terminal.colourOnOutput()).scanTable(targets, selection.selectedIDs()));
  return kSuccess;
}

// The targets --ids names, in scan order; the error names the ids that no
// target of the scan has.
struct IdChoice {
  std::vector<CleanTarget> targets;
  std::string error;
};

IdChoice chooseByIds(const std::vector<CleanTarget>& targets, const std::vector<std::string>& rawIds) {
  std::set<std::string> ids;
  for (const auto& id : rawIds) {
    if (!id.empty()) ids.insert(id);
  }
  if (ids.empty()) return {{}, "--ids needs at least one target id"};
  std::vector<std::string> unknown;
  for (const auto& id : ids) {
    if (std::ranges::none_of(targets, [&](const CleanTarget& t) { return t.id() == id; })) {
      unknown.push_back(fmt::format("\"{}\"", id));
    }
  }
  if (!unknown.empty()) {
    return {{},
            fmt::format("this scan found no target with the id {}, so nothing was removed "
                        "(the ids are in the output of 'vorn scan')",
                        fmt::join(unknown, ", "))};
  }
  IdChoice choice;
  std::ranges::copy_if(targets, std::back_inserter(choice.targets),
                       [&](const CleanTarget& t) { return ids.contains(t.id()); });
  return choice;
}

int cleanCommand(const Options& options, const Terminal& terminal) {
  if (!Environment::isUsableHome(Environment::currentHome())) {
    printError(
        fmt::format("the home folder \"{}\" is not one this tool can clean in (it must be an absolute path "
                    "other than \"/\"); nothing was removed (set HOME to your own home folder)",
                    Environment::currentHome().string()));
    return kRefused;
  }
  const auto domain = makeDomain(options);
  if (!domain) return kRefused;
  const std::vector<CleanTarget> targets = scanWithProgress(*domain, terminal);
  const CliHistory history;
  history.recordScan(targets);

  std::vector<CleanTarget> chosen;
  if (options.ids) {
    IdChoice choice = chooseByIds(targets, *options.ids);
    if (!choice.error.empty()) {
      printError(choice.error);
      return kRefused;
    }
    chosen = std::move(choice.targets);
  } else {
    chosen = PlanSelection(targets).selectedTargets();
  }

  const DryRun dryRun = options.dryRun ? DryRun::yes : DryRun::no;
  if (chosen.empty()) {
    if (options.json) {
      print(stdout, ExecutionReportJSON::encoded(ExecutionReport{}) + "\n");
    } else {
      print(stdout, "Nothing is selected, so nothing was removed.\n");
    }
    return kSuccess;
  }

  // The list goes wherever a person reads it: standard output, unless that
  // carries the JSON report.
  const bool asking = dryRun == DryRun::no && !options.yes;
  if (!options.json) {
    print(stdout, TablePrinter(terminal.colourOnOutput()).removalList(chosen, dryRun));
  } else if (asking && terminal.inputIsTerminal) {
    print(stderr, TablePrinter(terminal.colourOnError()).removalList(chosen, dryRun));
  }
  if (asking) {
    if (!terminal.inputIsTerminal) {
      printError(
          "standard input is not a terminal, so there is no one to confirm; nothing was removed "
          "(add --yes to remove without asking)");
      return kRefused;
    }
    const std::string question =
        fmt::format("Remove {} {}? This cannot be undone.", chosen.size(), chosen.size() == 1 ? "target" : "targets");
    if (!askYesNo(question)) {
      printError("not confirmed; nothing was removed");
      return kRefused;
    }
  }

  const Force force = options.force ? Force::yes : Force::no;
  ExecutionReport report;
  if (dryRun == DryRun::yes) {
    report = domain->clean(chosen, dryRun, force);
  } else {
    // One target at a time, so that the history knows what each one freed.
    const PerTargetOutcome outcome = cleanTargetByTarget(
        chosen, [&](const std::vector<CleanTarget>& one) { return domain->clean(one, dryRun, force); });
    history.recordRun(makeRunRecord(outcome, history.source(), std::chrono::system_clock::now()));
    report = outcome.report;
  }
  if (options.json) {
    print(stdout, ExecutionReportJSON::encoded(report) + "\n");
  } else {
    print(stdout, TablePrinter(terminal.colourOnOutput()).report(report, chosen, dryRun));
  }
  return report.errors.empty() ? kSuccess : kCleanErrors;
}

int detectCommand(const Options& options, const Terminal& terminal) {
  std::set<Family> found;
  {
    ProgressLine progress(terminal.errorIsTerminal);
    progress.show("Looking for every family...");
    found = CleanService(Environment::live(), std::make_shared<LiveProcessProbe>(), RunCommand{}, options.platform)
                .detectFamilies();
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

ConfigState readConfigState() {
  ConfigState state{Config::filePath(Environment::currentHome()), ConfigState::File::missing, Config::defaults(),
                    Environment::currentHome()};
  if (!Config::exists(state.home)) return state;
  std::ifstream in(state.path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  const auto decoded = in ? Config::decode(text.str()) : std::nullopt;
  state.file = decoded ? ConfigState::File::present : ConfigState::File::invalid;
  if (decoded) state.config = *decoded;
  return state;
}

int configCommand(const Options& options, const Terminal& terminal) {
  const ConfigState state = readConfigState();
  if (options.json) {
    const nlohmann::json doc{{"path", state.path.string()},
                             {"exists", state.file != ConfigState::File::missing},
                             {"usingDefaults", state.file != ConfigState::File::present},
                             {"config", nlohmann::json::parse(state.config.encoded())}};
    print(stdout, doc.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n");
    return kSuccess;
  }
  print(stdout, TablePrinter(terminal.colourOnOutput()).configuration(state));
  return kSuccess;
}

void scanOptions(CLI::App& command, Options& options) {
  addDomainOption(command, options);
  addOnlyOption(command, options);
  addPlatformOption(command, options);
  addJsonOption(command, options, "Print the scan plan as JSON (targets largest first) instead of the table");
}

void cleanOptions(CLI::App& command, Options& options) {
  addDomainOption(command, options);
  addOnlyOption(command, options);
  addPlatformOption(command, options);
  command
      .add_option_function<std::vector<std::string>>(
          "--ids", [&options](const std::vector<std::string>& ids) { options.ids = ids; },
          "Remove exactly these targets (ids as 'vorn scan' shows them, comma separated) instead of the "
          "preselected ones")
      ->delimiter(',')
      ->type_name("LIST");
  command.add_flag("--dry-run", options.dryRun, "Report what would be removed; remove nothing");
  command.add_flag("--force", options.force, "Remove even while the tools that own the data are running");
  command.add_flag("--yes", options.yes, "Remove without asking (needed when standard input is not a terminal)");
  addJsonOption(command, options, "Print the execution report as JSON");
}

void detectOptions(CLI::App& command, Options& options) {
  addPlatformOption(command, options);
  addJsonOption(command, options, "Print the families as a JSON array of their names");
}

void configOptions(CLI::App& command, Options& options) {
  addJsonOption(command, options, "Print the file's location and content as JSON");
}

constexpr Command kCommands[] = {
    {"scan", "Show what can be reclaimed, grouped by family", scanOptions, scanCommand},
    {"clean", "Remove the preselected targets, or those --ids names, after a confirmation", cleanOptions, cleanCommand},
    {"detect", "List the families of reclaimable data found on this machine", detectOptions, detectCommand},
    {"config", "Show where the configuration file is and what it holds", configOptions, configCommand},
    {"history", "Show past clean runs, what they freed and what grows back fastest", historyOptions, historyCommand},
};

}  // namespace

std::span<const Command> commands() { return kCommands; }

void printError(std::string_view message) {
  std::string line(message);
  std::ranges::replace(line, '\n', ' ');
  print(stderr, fmt::format("vorn: {}\n", line));
}

}  // namespace vorn::cli
