#include "app_services.hpp"

#include <algorithm>
#include <chrono>
#include <optional>
#include <utility>
#include <variant>

#include "engine/process_probe.hpp"
#include "history_recording.hpp"
#include "journal/clean_run_lock.hpp"
#include "prepare/app_metadata.hpp"
#include "prepare/sim_runtime.hpp"

namespace vorn {
namespace {

template <class Service>
DomainService domainOf(std::shared_ptr<const Service> service) {
  if (!service) return {};
  DomainService domain;
  domain.scan = [service](const ScanProgressCallback& onProgress) { return service->scan(onProgress); };
  domain.clean = [service](const std::vector<CleanTarget>& targets, DryRun dryRun, Force force, CleanControl* control) {
    return service->clean(targets, dryRun, force, control);
  };
  domain.finishInterrupted = [service](DryRun dryRun, CleanControl* control) {
    return service->finishInterrupted(dryRun, control);
  };
  domain.runLock = CleanRunLock::defaultFile(service->env().home, service->env().stateHome);
  return domain;
}

}  // namespace

ExecutionReport DomainService::run(const std::vector<CleanTarget>& targets, DryRun dryRun, Force force,
                                   CleanControl* control) const {
  std::optional<CleanRunLock> lock;
  if (dryRun == DryRun::no && !runLock.empty()) {
    auto attempt = CleanRunLock::acquire(runLock);
    if (const auto* busy = std::get_if<CleanRunLock::Busy>(&attempt)) {
      ExecutionReport refused;
      refused.refused = busy->message();
      return refused;
    }
    lock.emplace(std::move(std::get<CleanRunLock>(attempt)));
  }
  const ExecutionReport finished = finishInterrupted ? finishInterrupted(dryRun, control) : ExecutionReport{};
  std::vector<CleanTarget> own = targets;
  std::erase_if(own, [](const CleanTarget& t) { return t.id() == ExecutionReport::pendingRemovalsId; });
  if (!ranRun) {
    ExecutionReport report = finished;
    if (clean) mergeReport(report, clean(own, dryRun, force, control));
    return report;
  }
  // One run of many calls: the control counts its targets across them.
  if (control != nullptr) control->expect(own.size());
  const PerTargetOutcome outcome = cleanTargetByTarget(finished, own, [&](const std::vector<CleanTarget>& one) {
    return clean ? clean(one, dryRun, force, control) : ExecutionReport{};
  });
  ExecutionReport report = outcome.report;
  if (dryRun == DryRun::no && ranRun && !outcome.targets.empty()) {
    for (auto& note : ranRun(outcome)) report.notes.push_back(std::move(note));
  }
  return report;
}

bool DomainService::goneSinceScan(const CleanTarget& target) {
  if (!target.kind().isPath() || target.kind().paths().empty()) return false;
  if (target.id() == ExecutionReport::pendingRemovalsId) return false;
  return std::ranges::all_of(target.kind().paths(), [](const std::filesystem::path& path) {
    std::error_code error;
    return std::filesystem::symlink_status(path, error).type() == std::filesystem::file_type::not_found;
  });
}

AppServices AppServices::of(std::shared_ptr<const CleanService> clean, std::shared_ptr<const PrepareService> prepare) {
  AppServices services;
  services.clean = domainOf(clean);
  services.prepare = domainOf(std::move(prepare));
  services.clean.isGone = &DomainService::goneSinceScan;
  services.prepare.isGone = &DomainService::goneSinceScan;
  if (clean) services.detectFamilies = [clean] { return clean->detectFamilies(); };
  return services;
}

AppServices AppServices::live(const Environment& env) {
  AppServices services = of(std::make_shared<const CleanService>(env, std::make_shared<const LiveProcessProbe>()),
                            std::make_shared<const PrepareService>(
                                env, std::make_shared<const LiveProcessProbe>(), RunCommand{}, unusedAfterMonths,
                                std::chrono::system_clock::now(), std::make_shared<const LiveAppMetadata>(),
                                &SimRuntimeLister::live, std::nullopt));
  return withHistory(std::move(services),
                     std::make_shared<const HistoryStore>(HistoryStore::defaultPath(), HistoryStore::kBrief));
}

}  // namespace vorn
