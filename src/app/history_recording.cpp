#include "history_recording.hpp"

#include <chrono>
#include <mutex>
#include <utility>

#include "util/l10n.hpp"

namespace vorn {
namespace {

DomainService recorded(DomainService service, std::shared_ptr<const HistoryStore> history) {
  if (!service.scan || !service.clean) return service;
  service.scan = [scan = service.scan, history](const ScanProgressCallback& onProgress) {
    // The scan's last progress, to which a failure to record it is added.
    ScanProgress last;
    std::mutex lock;
    std::vector<CleanTarget> found = scan([&](const ScanProgress& p) {
      {
        const std::lock_guard guard(lock);
        last = p;
      }
      if (onProgress) onProgress(p);
    });
    if (const auto problem = history->recordScan(found, std::chrono::system_clock::now()); problem && onProgress) {
      last.problems.push_back(L10n::t("history.notRecorded.scan", history->file().string(), *problem));
      last.latest.reset();
      onProgress(last);
    }
    return found;
  };
  service.ranRun = [history](const PerTargetOutcome& outcome) -> std::vector<std::string> {
    if (const auto problem =
            history->recordRun(makeRunRecord(outcome, RunSource::tray, std::chrono::system_clock::now()))) {
      return {L10n::t("history.notRecorded.run", history->file().string(), *problem)};
    }
    return {};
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
