#include "commands.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <mutex>
#include <set>

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include "budget_run.hpp"
#include "config_command.hpp"
#include "domain.hpp"
#include "engine/clean_service.hpp"
#include "engine/execution_report_json.hpp"
#include "engine/plan_selection.hpp"
#include "engine/process_probe.hpp"
#include "engine/scan_plan_json.hpp"
#include "family_list.hpp"
#include "history_command.hpp"
#include "interactive_command.hpp"
#include "journal/clean_run_lock.hpp"
#include "model/config.hpp"
#include "model/environment.hpp"
#include "removal_progress.hpp"
#include "run_options.hpp"
#include "schedule_command.hpp"
#include "signal_stop.hpp"
#include "table_printer.hpp"
#include "util/text.hpp"

namespace vorn::cli {
namespace {

// The error of the first write to standard output that failed (a full disk,
// a closed pipe), 0 while every write has succeeded.
int gOutputError = 0;

void print(std::FILE* stream, std::string_view text) {
  errno = 0;
  const bool written = std::fwrite(text.data(), 1, text.size(), stream) == text.size();
  const bool flushed = std::fflush(stream) == 0;
  if ((!written || !flushed) && stream == stdout && gOutputError == 0) gOutputError = errno != 0 ? errno : EIO;
}

// Options that several commands share.
void addDomainOption(CLI::App& command, Options& options) {
  addChoiceOption(command, "--domain", {"clean", "prepare"},
                  "Which data: clean (tool caches and build artefacts, the default) "
                  "or prepare (applications and their leftovers)",
                  [&options](const std::string& value) { options.domain = value; });
}

// spill: where the words after the list go (the command's own words).
void addOnlyOption(CLI::App& command, Options& options, std::vector<std::string>* spill) {
  addListOption(
      command, "--only", "Only these families, comma separated (xcode, js, docker, ...); see 'vorn detect'",
      [&options](const std::vector<std::string>& words) {
        if (!options.only) options.only.emplace();
        for (const auto& word : words) {
          for (const std::string_view name : splitDroppingEmpty(word, ',')) options.only->emplace_back(name);
        }
      },
      spill);
}

void addPlatformOption(CLI::App& command, Options& options) {
  addChoiceOption(command, "--platform",
                  {std::string(rawValue(RegistryPlatform::macos)), std::string(rawValue(RegistryPlatform::linux))},
                  fmt::format("Whose folders to look in for tool caches: macos or linux (default: this machine's, {}); "
                              "macos reads a Mac home folder, say from a mounted disk, given as HOME",
                              rawValue(currentPlatform())),
                  [&options](const std::string& raw) {
                    if (const auto platform = registryPlatformFromRaw(raw)) options.platform = *platform;
                  });
}

void addJsonOption(CLI::App& command, Options& options, std::string_view what) {
  command.add_flag("-j,--json", options.json, std::string(what));
}

}  // namespace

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

void addScanChoiceOptions(CLI::App& command, Options& options, std::vector<std::string>* spill) {
  addDomainOption(command, options);
  addOnlyOption(command, options, spill);
  addPlatformOption(command, options);
}

namespace {

// The domain of --domain, restricted by --only; nothing (after printing the
// error) when the options do not make sense.
std::optional<Domain> makeDomain(const Options& options, const Environment& env) {
  const OnlyChoice only = parseOnly(options);
  if (!only.error.empty()) {
    printError(only.error);
    return std::nullopt;
  }
  const DomainKind kind = options.domain == "prepare" ? DomainKind::prepare : DomainKind::clean;
  return Domain(kind, env, only.families, options.platform);
}

// Whether the configuration switches off every category the clean domain
// looks at, so that a scan looks for nothing (--only overrides it).
bool everyCategoryOff(const Options& options, const Environment& env) {
  if (options.domain != "clean" || options.only || !env.enabledFamilies) return false;
  return std::ranges::none_of(cleanDomainFamilies(), [&](Family f) { return env.enabledFamilies->contains(f); });
}

std::string everyCategoryOffMessage(const Environment& env) {
  return fmt::format(
      "Every category is switched off: \"enabledFamilies\" in {} names none, so nothing was looked for. "
      "To turn them on, tick the categories in the tray application's settings, or remove "
      "\"enabledFamilies\" from the file (every category), or name categories for one run with --only "
      "(see 'vorn detect').",
      escapeForTerminal(Config::filePath(env.home).string()));
}

// Says on standard error that the configuration file is not in force, when
// it is not: what the scan shows then lacks the user's own settings.
void warnOfConfigProblem(const Environment& env) {
  if (env.configProblem.empty()) return;
  printError(fmt::format(
      "warning: {} is not in force, so the defaults apply and 'vorn clean' removes nothing until it is fixed or "
      "removed: {}",
      Config::filePath(env.home).string(), env.configProblem));
}

RunScan scanWithProgress(const Domain& domain, const Environment& env, const Options& options,
                         const Terminal& terminal) {
  ProgressLine progress(terminal.errorIsTerminal && !options.run.quiet);
  progress.show("Scanning...");
  const ScanProgressCallback shown = progress.callback();
  std::mutex lock;
  std::vector<std::string> problems;  // the scan's last word on what failed
  RunScan scan = scanForRun(domain, env, options.run, [&](const ScanProgress& p) {
    {
      const std::lock_guard guard(lock);
      problems = p.problems;
    }
    if (shown) shown(p);
  });
  progress.clear();
  for (const auto& problem : problems) printError(problem);
  return scan;
}

// What was held back, one line each on standard error (under the table on a
// terminal), unless the run is to be quiet.
void printNotes(const RunScan& scan, const Options& options) {
  if (options.run.quiet) return;
  std::string lines;
  for (const auto& note : scan.notes) lines += escapeForTerminal(note) + '\n';
  print(stderr, lines);
}

int scanCommand(const Options& options, const Terminal& terminal) {
  const RunEnvironment setting = runEnvironment(options.run, RootsAs::arguments);
  if (!setting.error.empty()) {
    printError(setting.error);
    return kRefused;
  }
  const Environment& env = setting.env;
  warnOfConfigProblem(env);
  const auto domain = makeDomain(options, env);
  if (!domain) return kRefused;
  const RunScan scan = scanWithProgress(*domain, env, options, terminal);
  const std::vector<CleanTarget>& targets = scan.targets;
  // A scan of other folders or with other rules says nothing of how the
  // configured ones grow.
  if (!options.run.changesTargets()) CliHistory().recordScan(targets);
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
  const auto layout =
      options.run.sort == SortOrder::families ? TablePrinter::Layout::byFamily : TablePrinter::Layout::oneList;
  print(stdout, printer.scanTable(targets, selection.selectedIDs(), options.paths, layout));
  printNotes(scan, options);
  return kSuccess;
}

// The ids of the scan a mistyped id most likely meant: those that hold it
// (in any letter case) or are a few edits away, nearest first, at most five.
std::vector<std::string> closeMatches(const std::vector<CleanTarget>& targets, const std::string& typed) {
  const std::string lowered = lowercaseUnicode(typed);
  std::vector<std::pair<std::size_t, std::string>> near;
  for (const auto& t : targets) {
    const std::string id = lowercaseUnicode(t.id());
    const std::size_t distance = editDistance(lowered, id);
    const bool holds = !lowered.empty() && id.find(lowered) != std::string::npos;
    if (holds || distance <= std::max<std::size_t>(2, lowered.size() / 4))
      near.emplace_back(holds ? 0 : distance, t.id());
  }
  std::ranges::sort(near);
  std::vector<std::string> ids;
  for (auto& [distance, id] : near) {
    if (ids.size() == 5) break;
    if (std::ranges::find(ids, id) == ids.end()) ids.push_back(std::move(id));
  }
  return ids;
}

// The target whose id is the one typed, or whose id the CLI shows that way
// (escaped, as "other-caches/bad\\nname"); the exact id first.
std::vector<CleanTarget>::const_iterator findTyped(const std::vector<CleanTarget>& targets, const std::string& typed) {
  const auto exact = std::ranges::find_if(targets, [&](const CleanTarget& t) { return t.id() == typed; });
  if (exact != targets.end()) return exact;
  const auto unescaped = unescapeTerminalText(typed);
  if (!unescaped) return targets.end();
  return std::ranges::find_if(targets, [&](const CleanTarget& t) { return t.id() == *unescaped; });
}

// "(did you mean "a", "b"?)" for an id no target of the scan has, or
// "(nothing close)".
std::string suggestionFor(const std::vector<CleanTarget>& targets, const std::string& id) {
  const auto near = closeMatches(targets, id);
  std::vector<std::string> quoted;
  for (const auto& n : near) quoted.push_back(fmt::format("\"{}\"", n));
  return near.empty() ? fmt::format("\"{}\" (nothing close)", id)
                      : fmt::format("\"{}\" (did you mean {}?)", id, fmt::join(quoted, ", "));
}

int showCommand(const Options& options, const Terminal& terminal) {
  if (options.showIds.empty()) {
    printError("'vorn show' needs ID... (see 'vorn show --help')");
    return kRefused;
  }
  const RunEnvironment setting = runEnvironment(options.run, RootsAs::option);
  if (!setting.error.empty()) {
    printError(setting.error);
    return kRefused;
  }
  const Environment& env = setting.env;
  warnOfConfigProblem(env);
  const auto domain = makeDomain(options, env);
  if (!domain) return kRefused;
  const RunScan scan = scanWithProgress(*domain, env, options, terminal);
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
    const ExecutionReport dry = domain->clean({t}, DryRun::yes, Force::no);
    std::vector<std::string> stoppedBy;
    for (const auto& s : dry.skipped) stoppedBy.push_back(s.reason);
    if (!out.empty()) out += '\n';
    out += printer.targetDetails(t, stoppedBy, growthFromHistory(t));
  }
  print(stdout, out);
  printNotes(scan, options);
  return kSuccess;
}

// The targets --ids names, in scan order; the error names the ids that no
// target of the scan has.
struct IdChoice {
  std::vector<CleanTarget> targets;
  std::string error;
};

// The ids of --ids: each value given (the option may be repeated, and its
// values may be separate words) is a comma-separated list, with white space
// around the commas ignored; a value that is exactly the id of a target of
// the scan is that one id, so an id holding a comma can be passed on its own.
std::set<std::string> requestedIds(const std::vector<CleanTarget>& targets, const std::vector<std::string>& values) {
  std::set<std::string> ids;
  for (const auto& value : values) {
    if (std::ranges::any_of(targets, [&](const CleanTarget& t) { return t.id() == value; })) {
      ids.insert(value);
      continue;
    }
    for (const std::string_view piece : splitDroppingEmpty(value, ',')) {
      const std::string_view id = trimWhitespace(piece);
      if (!id.empty()) ids.emplace(id);
    }
  }
  return ids;
}

// setAside: the ids of targets an interrupted run set items of aside, which
// count as found although no target of the scan has them (the finishing of
// the journal, before the scan, took care of them).
IdChoice chooseByIds(const std::vector<CleanTarget>& targets, const std::vector<std::string>& values,
                     const std::set<std::string>& setAside) {
  const std::set<std::string> typed = requestedIds(targets, values);
  if (typed.empty()) return {{}, "--ids needs at least one target id"};
  std::set<std::string> ids;
  std::vector<std::string> unknown;
  for (const auto& id : typed) {
    if (const auto it = findTyped(targets, id); it != targets.end()) {
      ids.insert(it->id());
    } else if (!setAside.contains(id)) {
      unknown.push_back(suggestionFor(targets, id));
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
  const RunEnvironment setting = runEnvironment(options.run, RootsAs::arguments);
  if (!setting.error.empty()) {
    printError(setting.error);
    return kRefused;
  }
  const Environment& env = setting.env;
  // The defaults in force lack the user's exclusions: removing by them could
  // take what the user meant to keep.
  if (!env.configProblem.empty()) {
    printError(fmt::format(
        "{} does not decode ({}), so nothing was removed: without it your exclusions and project folders do not "
        "apply; fix the file or remove it (see 'vorn config')",
        Config::filePath(env.home).string(), env.configProblem));
    return kRefused;
  }
  const auto domain = makeDomain(options, env);
  if (!domain) return kRefused;
  const DryRun dryRun = options.dryRun ? DryRun::yes : DryRun::no;
  // Held from before the scan to the report, so that a run that waited for
  // another scans what that one left.
  const RunLock lock = lockCleanRun(*domain, dryRun);
  if (!lock.refused.empty()) {
    printError(lock.refused);
    return kRefused;
  }

  // Before anything else, what interrupted runs set aside is finished: the
  // scan then shows what is really there, and the ids of those targets
  // count as found.
  const std::set<std::string> setAside = domain->setAsideIds();
  const ExecutionReport finished = domain->finishInterrupted(dryRun);
  const RunScan scan = scanWithProgress(*domain, env, options, terminal);
  const std::vector<CleanTarget>& targets = scan.targets;
  const CliHistory history;
  if (!options.run.changesTargets()) history.recordScan(targets);
  const bool quiet = options.run.quiet;
  const TablePrinter printer(terminal.colourOnOutput());
  // A run that removes nothing else is recorded for what finishing the journal freed.
  const auto recordFinishingAlone = [&](const BudgetRun* budget) {
    if (dryRun == DryRun::yes) return;
    CleanControl none;
    (void)cleanRecorded(*domain, history, finished, {}, dryRun, Force::no, none, [&](RunRecord& run) {
      if (budget != nullptr) budget->addTo(run, budget->measure());
    });
  };
  // A run refused after finishing the journal says what that did (on
  // standard error beside --json, whose document stays as it was).
  const auto endEarly = [&](int status) {
    recordFinishingAlone(nullptr);
    const std::string lines = printer.finishedLines(finished, dryRun);
    if (!lines.empty()) print(options.json ? stderr : stdout, lines);
    return status;
  };

  std::vector<CleanTarget> chosen;
  std::optional<BudgetRun> budget;
  if (options.untilFree) {
    budget = BudgetRun::make(*FreeSpaceGoal::parse(*options.untilFree), targets);
    if (!budget) return endEarly(kRefused);
    chosen = budget->plan.targets;
    sortTargets(chosen, options.run.sort);
    if (!options.json && !quiet) print(stdout, budget->intro());
  } else if (options.ids) {
    IdChoice choice = chooseByIds(scan.targets, *options.ids, setAside);
    if (!choice.error.empty()) {
      printError(choice.error);
      return endEarly(kRefused);
    }
    chosen = std::move(choice.targets);
  } else {
    chosen = PlanSelection(targets).selectedTargets();
  }
  // Finished above; what is left of it this run may not finish.
  std::erase_if(chosen, [](const CleanTarget& t) { return t.id() == ExecutionReport::pendingRemovalsId; });

  if (chosen.empty()) {
    printNotes(scan, options);
    const bool finishedAny = !finished.deleted.empty() || !finished.partial.empty() || !finished.skipped.empty();
    if (options.json) {
      const std::string doc = ExecutionReportJSON::encoded(finished, dryRun);
      print(stdout, (budget ? budget->json(doc, budget->measure()) : doc) + "\n");
      if (everyCategoryOff(options, env)) printError(everyCategoryOffMessage(env));
    } else if (finishedAny) {
      print(stdout, printer.report(finished, targets, dryRun));
    } else if (everyCategoryOff(options, env)) {
      print(stdout, everyCategoryOffMessage(env) + "\n");
    } else if (!budget) {
      print(stdout, "Nothing is selected, so nothing was removed.\n");
    }
    recordFinishingAlone(budget ? &*budget : nullptr);
    return finished.hasFailures() ? kCleanErrors : kSuccess;
  }

  // The list goes wherever a person reads it: standard output, unless that
  // carries the JSON report.
  const bool asking = dryRun == DryRun::no && !options.yes;
  if (!options.json && !quiet) {
    print(stdout, printer.removalList(chosen, dryRun));
  } else if (asking && terminal.inputIsTerminal && !quiet) {
    print(stderr, TablePrinter(terminal.colourOnError()).removalList(chosen, dryRun));
  }
  // Under the list of what goes, what the scan held back.
  printNotes(scan, options);
  if (asking) {
    if (!terminal.inputIsTerminal) {
      printError(
          "standard input is not a terminal, so there is no one to confirm; nothing was removed "
          "(add --yes to remove without asking)");
      return endEarly(kRefused);
    }
    const std::string question =
        fmt::format("Remove {} {}? This cannot be undone.", chosen.size(), chosen.size() == 1 ? "target" : "targets");
    if (!askYesNo(question)) {
      printError("not confirmed; nothing was removed");
      return endEarly(kRefused);
    }
  }

  const Force force = options.force ? Force::yes : Force::no;
  // A signal from here on stops the run at the next item and still gets its
  // report printed; a second one ends the tool at once.
  CleanControl control;
  const SignalStop signals(control);
  ExecutionReport report;
  {
    const RemovalProgress progress(control, terminal.errorIsTerminal && dryRun == DryRun::no && !quiet);
    report = cleanRecorded(*domain, history, finished, chosen, dryRun, force, control, [&](RunRecord& run) {
      if (budget) budget->addTo(run, budget->measure());
    });
  }
  const std::optional<DiskSpace> after = budget ? budget->measure() : std::nullopt;
  if (options.json) {
    const std::string encoded = ExecutionReportJSON::encoded(report, dryRun);
    print(stdout, (budget ? budget->json(encoded, after) : encoded) + "\n");
  } else {
    const auto detail = quiet ? TablePrinter::Detail::errorsOnly : TablePrinter::Detail::full;
    print(stdout, printer.report(report, chosen, dryRun, detail));
    if (budget && dryRun == DryRun::no) print(stdout, budget->outcome(after));
  }
  if (signals.signal() != 0) {
    const char* abbreviation = ::sigabbrev_np(signals.signal());
    const std::string what = fmt::format(
        "by {}: the targets not reached were left as they are; anything set aside for removal is finished by the "
        "next clean",
        abbreviation != nullptr ? fmt::format("SIG{}", abbreviation) : "a signal");
    if (options.json) {
      printError("interrupted " + what);
    } else {
      print(stdout, "Interrupted " + what + ".\n");
    }
    return signals.exitStatus();
  }
  // A refusal that protects (a running tool, a protected path, a link) is no
  // failure; a removal that left something behind is, as a failed command is.
  return report.hasFailures() ? kCleanErrors : kSuccess;
}

int detectCommand(const Options& options, const Terminal& terminal) {
  if (const std::string problem = homeProblem(Environment::currentHome()); !problem.empty()) {
    printError(problem);
    return kRefused;
  }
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

void scanOptions(CLI::App& command, Options& options) {
  addRunOptions(command, options.run, RootsAs::arguments, Listing::yes);
  addScanChoiceOptions(command, options, &options.run.roots);
  addJsonOption(command, options, "Print the scan plan as JSON (targets largest first) instead of the table");
  command.add_flag("--paths", options.paths,
                   "Show each target's paths with their sizes; with --json, add them to each target as \"paths\"");
}

void showOptions(CLI::App& command, Options& options) {
  addScanChoiceOptions(command, options, &options.showIds);
  // Not required of CLI11: the words after an --only list are ids too.
  command.add_option("ids", options.showIds, "The ids of the targets to explain, as 'vorn scan' shows them")
      ->type_name("ID...");
  addRunOptions(command, options.run, RootsAs::option, Listing::no);
}

void cleanOptions(CLI::App& command, Options& options) {
  addRunOptions(command, options.run, RootsAs::arguments, Listing::yes);
  addScanChoiceOptions(command, options, &options.run.roots);
  addListOption(
      command, "--ids",
      "Remove exactly these targets (ids as 'vorn scan' shows them, comma separated; may be repeated) "
      "instead of the preselected ones",
      [&options](const std::vector<std::string>& ids) {
        if (!options.ids) options.ids.emplace();
        options.ids->insert(options.ids->end(), ids.begin(), ids.end());
      },
      &options.run.roots);
  command
      .add_option_function<std::string>(
          "--until-free",
          [&options](const std::string& goal) {
            if (!FreeSpaceGoal::parse(goal)) {
              usageError(fmt::format(
                  "--until-free takes a size such as 20GiB or 500MB, or a share such as 15%, not \"{}\"", goal));
            }
            options.untilFree = goal;
          },
          "Take preselected targets, safest first, until the file system holding the home folder has this much "
          "free: a size (20GiB, 500MB) or a share of it (15%); nothing when it has already. Not with --ids")
      ->excludes("--ids")
      ->option_text("GOAL");
  command.add_flag("-n,--dry-run", options.dryRun, "Report what would be removed; remove nothing");
  command.add_flag("--force", options.force, "Remove even while the tools that own the data are running");
  command.add_flag("-y,--yes", options.yes, "Remove without asking (needed when standard input is not a terminal)");
  addJsonOption(command, options, "Print the execution report as JSON");
}

void detectOptions(CLI::App& command, Options& options) {
  addPlatformOption(command, options);
  addJsonOption(command, options, "Print the families as a JSON array of their names");
}

constexpr Command kCommands[] = {
    {"scan", "Show what can be reclaimed, grouped by family", scanOptions, scanCommand},
    {"show", "Explain targets: their paths with sizes, why they were found and preselected, what would stop them",
     showOptions, showCommand},
    {"clean", "Remove the preselected targets, or those --ids names, after a confirmation", cleanOptions, cleanCommand},
    {"detect", "List the families of reclaimable data found on this machine", detectOptions, detectCommand},
    {"config",
     "Show where the configuration file is and what it holds, or change it: add-root, remove-root, exclude, "
     "include, set, enable, disable, reset",
     configOptions, configCommand},
    {"history", "Show past clean runs, what they freed and what grows back fastest", historyOptions, historyCommand},
    {"schedule", "Run a clean with a free-space goal daily or weekly: enable, disable, status", scheduleOptions,
     scheduleCommand},
    {"interactive", "Look, choose and remove on one full screen (also what 'vorn' alone starts on a terminal)",
     interactiveOptions, interactiveCommand, "i"},
};

}  // namespace

std::span<const Command> commands() { return kCommands; }

void printOutput(std::string_view text) { print(stdout, text); }

void printError(std::string_view message) {
  std::string line(message);
  std::ranges::replace(line, '\n', ' ');
  print(stderr, fmt::format("vorn: {}\n", escapeForTerminal(line)));
}

int outputError() { return gOutputError; }

}  // namespace vorn::cli
