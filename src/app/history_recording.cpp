#include "history_recording.hpp"

#include <chrono>
#include <utility>

namespace vorn {
namespace {

DomainService recorded(DomainService service, std::shared_ptr<const HistoryStore> history) {
  if (!service.scan || !service.clean) return service;
  DomainService out;
  out.scan = [scan = service.scan, history](const ScanProgressCallback& onProgress) {
    std::vector<CleanTarget> found = scan(onProgress);
    (void)history->recordScan(found, std::chrono::system_clock::now());
    return found;
  };
  out.clean = [clean = service.clean, history](const std::vector<CleanTarget>& targets, DryRun dryRun, Force force,
                                               CleanControl* control) {
    if (dryRun == DryRun::yes || targets.empty()) return clean(targets, dryRun, force, control);
    // One run of many calls: the control counts its targets across them.
    if (control != nullptr) control->expect(targets.size());
    const PerTargetOutcome outcome = cleanTargetByTarget(
        targets, [&](const std::vector<CleanTarget>& one) { return clean(one, dryRun, force, control); });
    (void)history->recordRun(makeRunRecord(outcome, RunSource::tray, std::chrono::system_clock::now()));
    return outcome.report;
  };
  return out;
}

}  // namespace

AppServices withHistory(AppServices services, std::shared_ptr<const HistoryStore> history) {
  if (!history) return services;
  services.clean = recorded(std::move(services.clean), history);
  services.prepare = recorded(std::move(services.prepare), history);
  return services;
}

}  // namespace vorn
