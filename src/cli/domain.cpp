#include "domain.hpp"

#include <algorithm>
#include <chrono>
#include <memory>

#include "engine/clean_service.hpp"
#include "engine/process_probe.hpp"
#include "history_command.hpp"
#include "journal/clean_run_lock.hpp"
#include "platform/process.hpp"
#include "prepare/prepare_service.hpp"

namespace vorn::cli {
namespace {

// As the tray application counts them: an application unused for six months is unused.
constexpr int kUnusedAfterMonths = 6;

}  // namespace

RunCommand cleanCommandRunner(const Environment& env) {
  return [variables = Executor::commandVariables(env)](const std::string& commandLine) -> std::int32_t {
    const ProcessResult result =
        runProcess("/bin/sh", {"-c", commandLine}, StdStreams::outputToError, variables, kToolRunTimeLimit);
    return result.started ? result.exitStatus : -1;
  };
}

Domain::Domain(DomainKind kind, const Environment& env, std::optional<std::set<Family>> only, RegistryPlatform platform)
    : journal_(RemovalJournal::defaultFile(env.resolved().home, env.resolved().stateHome)),
      runLockFile_(CleanRunLock::defaultFile(env.resolved().home, env.resolved().stateHome)) {
  auto probe = std::make_shared<LiveProcessProbe>();
  if (kind == DomainKind::clean) {
    Environment restricted = env;
    if (only) restricted.enabledFamilies = only;
    const CleanService service(restricted, probe, cleanCommandRunner(restricted.resolved()), platform);
    scan_ = [service](const ScanProgressCallback& progress, HeldBack* heldBack) {
      return service.scan(progress, heldBack);
    };
    clean_ = [service](const std::vector<CleanTarget>& targets, DryRun dryRun, Force force, CleanControl* control) {
      return service.clean(targets, dryRun, force, control);
    };
    finish_ = [service](DryRun dryRun, CleanControl* control) { return service.finishInterrupted(dryRun, control); };
    setGuard(service.safetyGuard());
    looksInProjects_ = !restricted.enabledFamilies || restricted.enabledFamilies->contains(Family::perProject);
  } else {
    const PrepareService service(env, probe, cleanCommandRunner(env.resolved()), kUnusedAfterMonths,
                                 std::chrono::system_clock::now(), nullptr);
    scan_ = [service](const ScanProgressCallback& progress, HeldBack*) { return service.scan(progress); };
    clean_ = [service](const std::vector<CleanTarget>& targets, DryRun dryRun, Force force, CleanControl* control) {
      return service.clean(targets, dryRun, force, control);
    };
    finish_ = [service](DryRun dryRun, CleanControl* control) { return service.finishInterrupted(dryRun, control); };
    setGuard(service.safetyGuard());
    only_ = std::move(only);
  }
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
  std::vector<CleanTarget> targets = scan_(told, heldBack);
  if (only_) std::erase_if(targets, [this](const CleanTarget& t) { return !only_->contains(t.family()); });
  // As the application model orders them: largest first, ties in the order
  // the service returned them.
  std::ranges::stable_sort(targets, std::ranges::greater{}, &CleanTarget::sizeBytes);
  return targets;
}

ExecutionReport Domain::clean(const std::vector<CleanTarget>& targets, DryRun dryRun, Force force,
                              CleanControl* control) const {
  return clean_(targets, dryRun, force, control);
}

ExecutionReport Domain::finishInterrupted(DryRun dryRun, CleanControl* control) const {
  return finish_(dryRun, control);
}

std::set<std::string> Domain::setAsideIds() const {
  std::set<std::string> ids;
  for (const auto& entry : journal_.entries()) {
    ids.insert(entry.targetId);
    ids.emplace(ExecutionReport::pendingRemovalsId);
  }
  return ids;
}

ExecutionReport cleanRecorded(const Domain& domain, const CliHistory& history, const ExecutionReport& finished,
                              const std::vector<CleanTarget>& targets, DryRun dryRun, Force force,
                              CleanControl& control, const std::function<void(RunRecord&)>& amend) {
  std::vector<CleanTarget> own = targets;
  std::erase_if(own, [](const CleanTarget& t) { return t.id() == ExecutionReport::pendingRemovalsId; });
  if (dryRun == DryRun::yes) {
    ExecutionReport report = finished;
    if (!own.empty()) mergeReport(report, domain.clean(own, dryRun, force, &control));
    return report;
  }
  control.expect(own.size());
  const PerTargetOutcome outcome = cleanTargetByTarget(
      finished, own, [&](const std::vector<CleanTarget>& one) { return domain.clean(one, dryRun, force, &control); });
  // A run that removed nothing at all, not even the journal's items, is no run to remember.
  if (outcome.targets.empty()) return outcome.report;
  RunRecord run = makeRunRecord(outcome, history.source(), std::chrono::system_clock::now());
  if (amend) amend(run);
  history.recordRun(run);
  return outcome.report;
}

RunLock lockCleanRun(const Domain& domain, DryRun dryRun) {
  if (dryRun == DryRun::yes) return {};
  auto attempt = CleanRunLock::acquire(domain.runLockFile());
  if (const auto* busy = std::get_if<CleanRunLock::Busy>(&attempt)) return {std::nullopt, busy->message()};
  return {std::move(std::get<CleanRunLock>(attempt)), {}};
}

ExecutionReport cleanLocked(const Domain& domain, const CliHistory& history, const std::vector<CleanTarget>& targets,
                            DryRun dryRun, Force force, CleanControl& control) {
  const RunLock lock = lockCleanRun(domain, dryRun);
  if (!lock.refused.empty()) {
    ExecutionReport refused;
    refused.refused = lock.refused;
    return refused;
  }
  return cleanRecorded(domain, history, domain.finishInterrupted(dryRun, &control), targets, dryRun, force, control);
}

}  // namespace vorn::cli
