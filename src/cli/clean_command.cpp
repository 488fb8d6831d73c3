#include "clean_command.hpp"

#include <algorithm>
#include <csignal>
#include <cstring>
#include <iterator>
#include <optional>
#include <set>
#include <utility>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "budget_run.hpp"
#include "command_support.hpp"
#include "engine/execution_report_json.hpp"
#include "engine/plan_selection.hpp"
#include "model/config.hpp"
#include "removal_progress.hpp"
#include "run_options.hpp"
#include "signal_stop.hpp"
#include "table_printer.hpp"
#include "util/text.hpp"

namespace vorn::cli {
namespace {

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

// One run of `vorn clean` once its scan is in: what interrupted runs left is
// finished and the scan recorded; what is left is choosing, asking and
// removing, and saying what came of it.
class CleanRun {
 public:
  CleanRun(const Options& options, const Terminal& terminal, const Environment& env, const Domain& domain,
           DryRun dryRun, std::set<std::string> setAside, ExecutionReport finished, RunScan scan)
      : options_(options),
        terminal_(terminal),
        env_(env),
        domain_(domain),
        dryRun_(dryRun),
        quiet_(options.run.quiet),
        setAside_(std::move(setAside)),
        finished_(std::move(finished)),
        scan_(std::move(scan)),
        printer_(terminal.colourOnOutput()) {}

  int run() {
    if (const auto refused = choose()) return *refused;
    if (chosen_.empty()) return nothingChosen();
    if (const auto refused = confirm()) return *refused;
    return remove();
  }

 private:
  // A run that removes nothing else is recorded for what finishing the journal freed.
  void recordFinishingAlone(const BudgetRun* budget) const {
    if (dryRun_ == DryRun::yes) return;
    CleanControl none;
    (void)domain_.cleanFinished(finished_, {}, dryRun_, Force::no, none, budget);
  }

  // A run refused after finishing the journal says what that did (on
  // standard error beside --json, whose document stays as it was).
  int endEarly(int status) const {
    recordFinishingAlone(nullptr);
    const std::string lines = printer_.finishedLines(finished_, dryRun_);
    if (!lines.empty()) print(options_.json ? stderr : stdout, lines);
    return status;
  }

  // The targets of the run: what --until-free takes, what --ids names or the
  // preselection. An exit status when the run ends here.
  std::optional<int> choose() {
    const std::vector<CleanTarget>& targets = scan_.targets;
    if (options_.untilFree) {
      budget_ = budgetRun(*FreeSpaceGoal::parse(*options_.untilFree), targets);
      if (!budget_) return endEarly(kRefused);
      chosen_ = budget_->plan.targets;
      sortTargets(chosen_, options_.run.sort);
      if (!options_.json && !quiet_) print(stdout, budgetIntro(*budget_));
    } else if (options_.ids) {
      IdChoice choice = chooseByIds(targets, *options_.ids, setAside_);
      if (!choice.error.empty()) {
        printError(choice.error);
        return endEarly(kRefused);
      }
      chosen_ = std::move(choice.targets);
    } else {
      chosen_ = PlanSelection(targets).selectedTargets();
    }
    // Finished above; what is left of it this run may not finish.
    std::erase_if(chosen_, [](const CleanTarget& t) { return t.id() == ExecutionReport::pendingRemovalsId; });
    return std::nullopt;
  }

  int nothingChosen() const {
    printNotes(scan_, options_);
    const bool finishedAny = !finished_.deleted.empty() || !finished_.partial.empty() || !finished_.skipped.empty();
    if (options_.json) {
      const std::string doc = ExecutionReportJSON::encoded(finished_, dryRun_);
      print(stdout, (budget_ ? budgetJson(*budget_, doc, budget_->measure()) : doc) + "\n");
      if (everyCategoryOff(options_, env_)) printError(everyCategoryOffMessage(env_));
    } else if (finishedAny) {
      print(stdout, printer_.report(finished_, scan_.targets, dryRun_));
    } else if (everyCategoryOff(options_, env_)) {
      print(stdout, everyCategoryOffMessage(env_) + "\n");
    } else if (!budget_) {
      print(stdout, "Nothing is selected, so nothing was removed.\n");
    }
    recordFinishingAlone(budget_ ? &*budget_ : nullptr);
    return finished_.hasFailures() ? kCleanErrors : kSuccess;
  }

  // Lists what goes and, unless --yes or a dry run, asks. An exit status
  // when the run ends here.
  std::optional<int> confirm() const {
    // The list goes wherever a person reads it: standard output, unless that
    // carries the JSON report.
    const bool asking = dryRun_ == DryRun::no && !options_.yes;
    if (!options_.json && !quiet_) {
      print(stdout, printer_.removalList(chosen_, dryRun_));
    } else if (asking && terminal_.inputIsTerminal && !quiet_) {
      print(stderr, TablePrinter(terminal_.colourOnError()).removalList(chosen_, dryRun_));
    }
    // Under the list of what goes, what the scan held back.
    printNotes(scan_, options_);
    if (!asking) return std::nullopt;
    if (!terminal_.inputIsTerminal) {
      printError(
          "standard input is not a terminal, so there is no one to confirm; nothing was removed "
          "(add --yes to remove without asking)");
      return endEarly(kRefused);
    }
    const std::string question =
        fmt::format("Remove {} {}? This cannot be undone.", chosen_.size(), chosen_.size() == 1 ? "target" : "targets");
    if (!askYesNo(question)) {
      printError("not confirmed; nothing was removed");
      return endEarly(kRefused);
    }
    return std::nullopt;
  }

  int remove() const {
    const Force force = options_.force ? Force::yes : Force::no;
    // A signal from here on stops the run at the next item and still gets its
    // report printed; a second one ends the tool at once.
    CleanControl control;
    const SignalStop signals(control);
    ExecutionReport report;
    {
      const RemovalProgress progress(control, terminal_.errorIsTerminal && dryRun_ == DryRun::no && !quiet_);
      report = domain_.cleanFinished(finished_, chosen_, dryRun_, force, control, budget_ ? &*budget_ : nullptr);
    }
    const std::optional<DiskSpace> after = budget_ ? budget_->measure() : std::nullopt;
    if (options_.json) {
      const std::string encoded = ExecutionReportJSON::encoded(report, dryRun_);
      print(stdout, (budget_ ? budgetJson(*budget_, encoded, after) : encoded) + "\n");
    } else {
      const auto detail = quiet_ ? TablePrinter::Detail::errorsOnly : TablePrinter::Detail::full;
      print(stdout, printer_.report(report, chosen_, dryRun_, detail));
      if (budget_ && dryRun_ == DryRun::no) print(stdout, budgetOutcome(*budget_, after));
    }
    if (signals.signal() != 0) {
      const char* abbreviation = ::sigabbrev_np(signals.signal());
      const std::string what = fmt::format(
          "by {}: the targets not reached were left as they are; anything set aside for removal is finished by the "
          "next clean",
          abbreviation != nullptr ? fmt::format("SIG{}", abbreviation) : "a signal");
      if (options_.json) {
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

  const Options& options_;
  const Terminal& terminal_;
  const Environment& env_;
  const Domain& domain_;
  DryRun dryRun_;
  bool quiet_;
  std::set<std::string> setAside_;
  ExecutionReport finished_;
  RunScan scan_;
  TablePrinter printer_;
  std::vector<CleanTarget> chosen_;
  std::optional<BudgetRun> budget_;
};

}  // namespace

int cleanCommand(const Options& options, const Terminal& terminal) {
  if (!Environment::isUsableHome(Environment::currentHome())) {
    printError(
        fmt::format("the home folder \"{}\" is not one this tool can clean in (it must be an absolute path "
                    "other than \"/\"); nothing was removed (set HOME to your own home folder)",
                    Environment::currentHome().string()));
    return kRefused;
  }
  const auto setting = environmentFor(options, RootsAs::arguments);
  if (!setting) return kRefused;
  const Environment& env = *setting;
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
  const RunLock lock = domain->lock(dryRun);
  if (!lock.refused.empty()) {
    printError(lock.refused);
    return kRefused;
  }

  // Before anything else, what interrupted runs set aside is finished: the
  // scan then shows what is really there, and the ids of those targets
  // count as found.
  std::set<std::string> setAside = domain->setAsideIds();
  ExecutionReport finished = domain->finishInterrupted(dryRun);
  RunScan scan = scanWithProgress(*domain, env, options, terminal);
  if (!options.run.changesTargets()) domain->recordScan(scan.targets);
  return CleanRun(options, terminal, env, *domain, dryRun, std::move(setAside), std::move(finished), std::move(scan))
      .run();
}

}  // namespace vorn::cli
