#include "app_services.hpp"

#include <utility>

#include "history/history_store.hpp"
#include "history_recording.hpp"

namespace vorn {

AppServices AppServices::of(std::shared_ptr<const CleanService> clean, std::shared_ptr<const PrepareService> prepare) {
  AppServices services;
  services.clean = DomainService::of(clean);
  services.prepare = DomainService::of(std::move(prepare));
  if (clean) services.detectFamilies = [clean] { return clean->detectFamilies(); };
  return services;
}

AppServices AppServices::live(const Environment& env) {
  AppServices services = of(liveCleanService(env), livePrepareService(env));
  return withHistory(std::move(services),
                     std::make_shared<const HistoryStore>(HistoryStore::defaultPath(), HistoryStore::kBrief));
}

}  // namespace vorn
