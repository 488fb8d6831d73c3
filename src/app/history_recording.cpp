#include "history_recording.hpp"

#include <mutex>
#include <utility>

#include "service/run_history.hpp"

namespace vorn {
namespace {

DomainService recorded(DomainService service, const std::shared_ptr<const RunHistory>& history) {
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
    if (const auto said = history->recordScan(found); !said.empty() && onProgress) {
      last.problems.insert(last.problems.end(), said.begin(), said.end());
      last.latest.reset();
      onProgress(last);
    }
    return found;
  };
  // Every scan goes through the recorded one.
  service.scanHolding = {};
  service.history = history;
  return service;
}

}  // namespace

AppServices withHistory(AppServices services, std::shared_ptr<const HistoryStore> history) {
  if (!history) return services;
  // The shell tells what the store has to say, once, at start.
  const auto runs = std::make_shared<const RunHistory>(std::move(history), RunSource::tray, RunHistory::Notices::left);
  services.clean = recorded(std::move(services.clean), runs);
  services.prepare = recorded(std::move(services.prepare), runs);
  return services;
}

}  // namespace vorn
