#include "history_recording.hpp"

#include <chrono>
#include <utility>

namespace vorn {
namespace {

DomainService recorded(DomainService service, std::shared_ptr<const HistoryStore> history) {
  if (!service.scan || !service.clean) return service;
  service.scan = [scan = service.scan, history](const ScanProgressCallback& onProgress) {
    std::vector<CleanTarget> found = scan(onProgress);
    (void)history->recordScan(found, std::chrono::system_clock::now());
    return found;
  };
  service.ranRun = [history](const PerTargetOutcome& outcome) {
    (void)history->recordRun(makeRunRecord(outcome, RunSource::tray, std::chrono::system_clock::now()));
  };
  return service;
}

}  // namespace

AppServices withHistory(AppServices services, std::shared_ptr<const HistoryStore> history) {
  if (!history) return services;
  services.clean = recorded(std::move(services.clean), history);
  services.prepare = recorded(std::move(services.prepare), history);
  return services;
}

}  // namespace vorn
