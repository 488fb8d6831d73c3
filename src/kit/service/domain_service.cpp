#include "service/domain_service.hpp"

#include <algorithm>
#include <chrono>
#include <system_error>
#include <utility>
#include <variant>

#include "automation/free_space_source.hpp"
#include "engine/process_probe.hpp"
#include "prepare/app_metadata.hpp"
#include "prepare/sim_runtime.hpp"

namespace vorn {
namespace {

template <class Service>
DomainService domainOf(std::shared_ptr<const Service> service) {
  DomainService domain;
  domain.isGone = &DomainService::goneSinceScan;
  if (!service) return domain;
  domain.clean = [service](const std::vector<CleanTarget>& targets, DryRun dryRun, Force force, CleanControl* control) {
    return service->clean(targets, dryRun, force, control);
  };
  domain.finishInterrupted = [service](DryRun dryRun, CleanControl* control) {
    return service->finishInterrupted(dryRun, control);
  };
  domain.runLock = CleanRunLock::defaultFile(service->env().stateFolder());
  return domain;
}

}  // namespace

std::shared_ptr<const CleanService> liveCleanService(const Environment& env, RunCommand runCommand,
                                                     RegistryPlatform platform) {
  return std::make_shared<const CleanService>(env, std::make_shared<const LiveProcessProbe>(), std::move(runCommand),
                                              platform);
}

std::shared_ptr<const PrepareService> livePrepareService(const Environment& env, RunCommand runCommand) {
  return std::make_shared<const PrepareService>(env, std::make_shared<const LiveProcessProbe>(), std::move(runCommand),
                                                kUnusedAfterMonths, std::chrono::system_clock::now(),
                                                std::make_shared<const LiveAppMetadata>(), &SimRuntimeLister::live,
                                                std::nullopt);
}

void sortLargestFirst(std::vector<CleanTarget>& targets) {
  std::ranges::stable_sort(targets, std::ranges::greater{}, &CleanTarget::sizeBytes);
}

std::optional<BudgetRun> BudgetRun::make(const FreeSpaceGoal& goal, const std::filesystem::path& where,
                                         const std::vector<CleanTarget>& targets) {
  const auto disk = LiveFreeSpaceSource(where).read();
  if (!disk) return std::nullopt;
  return BudgetRun{goal, where, *disk, BudgetPlan::make(targets, goal, *disk)};
}

std::optional<DiskSpace> BudgetRun::measure() const { return LiveFreeSpaceSource(where).read(); }

void BudgetRun::addTo(RunRecord& run, const std::optional<DiskSpace>& after) const {
  run.goal = goal.text();
  run.freeBefore = before.freeBytes;
  if (after) run.freeAfter = after->freeBytes;
}

std::vector<CleanTarget> DomainService::scanLargestFirst(const ScanProgressCallback& onProgress,
                                                         HeldBack* heldBack) const {
  std::vector<CleanTarget> found;
  if (heldBack != nullptr && scanHolding) {
    found = scanHolding(onProgress, heldBack);
  } else if (scan) {
    found = scan(onProgress);
  }
  sortLargestFirst(found);
  return found;
}

ExecutionReport DomainService::cleanFinished(const ExecutionReport& finished, const std::vector<CleanTarget>& targets,
                                             DryRun dryRun, Force force, CleanControl* control, const Tell& tell,
                                             const BudgetRun* budget) const {
  const auto cleanNow = [&](const std::vector<CleanTarget>& some) {
    return clean ? clean(some, dryRun, force, control) : ExecutionReport{};
  };
  std::vector<CleanTarget> own = targets;
  std::erase_if(own, [](const CleanTarget& t) { return t.id() == ExecutionReport::pendingRemovalsId; });
  if (!history || dryRun == DryRun::yes) {
    ExecutionReport report = finished;
    // A run that records nothing is the service's own, whatever it was given.
    if (!history || !own.empty()) mergeReport(report, cleanNow(own));
    return report;
  }
  // One run of many calls: the control counts its targets across them.
  if (control != nullptr) control->expect(own.size());
  const PerTargetOutcome outcome = cleanTargetByTarget(finished, own, cleanNow);
  ExecutionReport report = outcome.report;
  // A run that removed nothing at all, not even the journal's items, is no run to remember.
  if (outcome.targets.empty()) return report;
  RunRecord run = makeRunRecord(outcome, history->source(), std::chrono::system_clock::now());
  if (budget != nullptr) budget->addTo(run, budget->measure());
  for (auto& line : history->recordRun(run)) {
    if (tell) {
      tell(line);
    } else {
      report.notes.push_back(std::move(line));
    }
  }
  return report;
}

RunLock DomainService::lock(DryRun dryRun) const {
  if (dryRun == DryRun::yes || runLock.empty()) return {};
  auto attempt = CleanRunLock::acquire(runLock);
  if (const auto* busy = std::get_if<CleanRunLock::Busy>(&attempt)) return {std::nullopt, busy->message()};
  return {std::move(std::get<CleanRunLock>(attempt)), {}};
}

ExecutionReport DomainService::run(const std::vector<CleanTarget>& targets, DryRun dryRun, Force force,
                                   CleanControl* control, const Tell& tell) const {
  const RunLock held = lock(dryRun);
  if (!held.refused.empty()) {
    ExecutionReport refused;
    refused.refused = held.refused;
    return refused;
  }
  const ExecutionReport finished = finishInterrupted ? finishInterrupted(dryRun, control) : ExecutionReport{};
  return cleanFinished(finished, targets, dryRun, force, control, tell);
}

bool DomainService::goneSinceScan(const CleanTarget& target) {
  if (!target.kind().isPath() || target.kind().paths().empty()) return false;
  if (target.id() == ExecutionReport::pendingRemovalsId) return false;
  return std::ranges::all_of(target.kind().paths(), [](const std::filesystem::path& path) {
    std::error_code error;
    return std::filesystem::symlink_status(path, error).type() == std::filesystem::file_type::not_found;
  });
}

DomainService DomainService::of(std::shared_ptr<const CleanService> service) {
  DomainService domain = domainOf(service);
  if (!service) return domain;
  domain.scan = [service](const ScanProgressCallback& onProgress) { return service->scan(onProgress); };
  domain.scanHolding = [service](const ScanProgressCallback& onProgress, HeldBack* heldBack) {
    return service->scan(onProgress, heldBack);
  };
  return domain;
}

DomainService DomainService::of(std::shared_ptr<const PrepareService> service) {
  DomainService domain = domainOf(service);
  if (!service) return domain;
  domain.scan = [service](const ScanProgressCallback& onProgress) { return service->scan(onProgress); };
  return domain;
}

}  // namespace vorn
