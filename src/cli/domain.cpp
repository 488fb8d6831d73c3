#include "domain.hpp"

#include <algorithm>
#include <memory>

#include "command_support.hpp"
#include "commands.hpp"
#include "history/history_store.hpp"
#include "history_command.hpp"
#include "platform/process.hpp"

namespace vorn::cli {
namespace {

void sayAll(const std::vector<std::string>& lines) {
  for (const auto& line : lines) printError(line);
}

// The history as the commands write it: a scheduled run leaves the store's
// notices for a person to see later.
std::shared_ptr<const RunHistory> cliHistory() {
  const RunSource source = runSource();
  return std::make_shared<const RunHistory>(
      std::make_shared<const HistoryStore>(HistoryStore::defaultPath(), HistoryStore::kBrief), source,
      source == RunSource::schedule ? RunHistory::Notices::left : RunHistory::Notices::told);
}

}  // namespace

RunCommand cleanCommandRunner(const Environment& env) {
  return [variables = Executor::commandVariables(env)](const std::string& commandLine) -> std::int32_t {
    const ProcessResult result =
        runProcess("/bin/sh", {"-c", commandLine}, StdStreams::outputToError, variables, kToolRunTimeLimit);
    return result.started ? result.exitStatus : -1;
  };
}

Domain::Domain(DomainKind kind, const Environment& env, std::optional<std::set<Family>> only, RegistryPlatform platform)
    : journal_(RemovalJournal::defaultFile(env.resolved().stateFolder())) {
  if (kind == DomainKind::clean) {
    Environment restricted = env;
    if (only) restricted.enabledFamilies = only;
    const auto service = liveCleanService(restricted, cleanCommandRunner(restricted.resolved()), platform);
    service_ = DomainService::of(service);
    setGuard(service->safetyGuard());
    looksInProjects_ = !restricted.enabledFamilies || restricted.enabledFamilies->contains(Family::perProject);
  } else {
    const auto service = livePrepareService(env, cleanCommandRunner(env.resolved()));
    service_ = DomainService::of(service);
    setGuard(service->safetyGuard());
    only_ = std::move(only);
  }
  service_.history = cliHistory();
}

void Domain::setGuard(const SafetyGuard& guard) {
  if (guard.extraExclusions().empty()) return;
  guard_ = guard;
  guardWithoutExclusions_.emplace(guard.home(), guard.allowedRoots(), guard.protectedPaths(),
                                  std::vector<std::filesystem::path>{});
}

bool Domain::isExcluded(const CleanTarget& target) const {
  if (!guard_ || target.kind().isCommand()) return false;
  return std::ranges::any_of(target.kind().paths(), [this](const std::filesystem::path& path) {
    return !guard_->isDeletable(path) && guardWithoutExclusions_->isDeletable(path);
  });
}

std::vector<CleanTarget> Domain::scan(const ScanProgressCallback& progress, HeldBack* heldBack) const {
  ScanProgressCallback told = progress;
  // What each cleaner found is told restricted as the result is.
  if (only_ && progress) {
    told = [this, &progress](const ScanProgress& p) {
      ScanProgress kept = p;
      if (p.latest) {
        auto latest = std::make_shared<std::vector<CleanTarget>>(*p.latest);
        std::erase_if(*latest, [this](const CleanTarget& t) { return !only_->contains(t.family()); });
        kept.latest = std::move(latest);
      }
      progress(kept);
    };
  }
  std::vector<CleanTarget> targets = service_.scanLargestFirst(told, heldBack);
  if (only_) std::erase_if(targets, [this](const CleanTarget& t) { return !only_->contains(t.family()); });
  return targets;
}

void Domain::makeHistoryAhead() {
  std::error_code ec;
  const auto& file = service_.history->store().file();
  if (historyMade_.valid() ||
      std::filesystem::symlink_status(file, ec).type() != std::filesystem::file_type::not_found) {
    return;
  }
  // What goes wrong is said by the record that follows, which meets it too.
  historyMade_ =
      std::async(std::launch::async, [history = service_.history] { (void)history->store().makeIfMissing(); }).share();
}

void Domain::recordScan(const std::vector<CleanTarget>& targets) const {
  if (historyMade_.valid()) historyMade_.wait();
  sayAll(service_.history->recordScan(targets));
}

ExecutionReport Domain::clean(const std::vector<CleanTarget>& targets, DryRun dryRun, Force force,
                              CleanControl* control) const {
  return service_.clean(targets, dryRun, force, control);
}

ExecutionReport Domain::finishInterrupted(DryRun dryRun, CleanControl* control) const {
  return service_.finishInterrupted(dryRun, control);
}

std::set<std::string> Domain::setAsideIds() const {
  std::set<std::string> ids;
  for (const auto& entry : journal_.entries()) {
    ids.insert(entry.targetId);
    ids.emplace(ExecutionReport::pendingRemovalsId);
  }
  return ids;
}

ExecutionReport Domain::cleanFinished(const ExecutionReport& finished, const std::vector<CleanTarget>& targets,
                                      DryRun dryRun, Force force, CleanControl& control,
                                      const BudgetRun* budget) const {
  return service_.cleanFinished(finished, targets, dryRun, force, &control, printError, budget);
}

ExecutionReport Domain::cleanLocked(const std::vector<CleanTarget>& targets, DryRun dryRun, Force force,
                                    CleanControl& control) const {
  return service_.run(targets, dryRun, force, &control, printError);
}

}  // namespace vorn::cli
