#include "app_services.hpp"

#include <chrono>
#include <utility>

#include "engine/process_probe.hpp"
#include "history_recording.hpp"
#include "prepare/app_metadata.hpp"
#include "prepare/sim_runtime.hpp"

namespace vorn {
namespace {

template <class Service>
DomainService domainOf(std::shared_ptr<const Service> service) {
  if (!service) return {};
  return {
      [service](const ScanProgressCallback& onProgress) { return service->scan(onProgress); },
      [service](const std::vector<CleanTarget>& targets, DryRun dryRun, Force force, CleanControl* control) {
        return service->clean(targets, dryRun, force, control);
      },
  };
}

}  // namespace

AppServices AppServices::of(std::shared_ptr<const CleanService> clean, std::shared_ptr<const PrepareService> prepare) {
  AppServices services;
  services.clean = domainOf(clean);
  services.prepare = domainOf(std::move(prepare));
  if (clean) services.detectFamilies = [clean] { return clean->detectFamilies(); };
  return services;
}

AppServices AppServices::live(const Environment& env) {
  AppServices services = of(std::make_shared<const CleanService>(env, std::make_shared<const LiveProcessProbe>()),
                            std::make_shared<const PrepareService>(
                                env, std::make_shared<const LiveProcessProbe>(), RunCommand{}, unusedAfterMonths,
                                std::chrono::system_clock::now(), std::make_shared<const LiveAppMetadata>(),
                                &SimRuntimeLister::live, std::nullopt));
  return withHistory(std::move(services), std::make_shared<const HistoryStore>(HistoryStore::defaultPath()));
}

}  // namespace vorn
