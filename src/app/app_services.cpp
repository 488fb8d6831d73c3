#include "app_services.hpp"

#include <utility>

#include "engine/process_probe.hpp"

namespace vorn {

AppServices AppServices::of(std::shared_ptr<const CleanService> clean, DomainService prepare) {
  AppServices services;
  services.clean.scan = [clean](const ScanProgressCallback& onProgress) { return clean->scan(onProgress); };
  services.clean.clean = [clean](const std::vector<CleanTarget>& targets, DryRun dryRun, Force force) {
    return clean->clean(targets, dryRun, force);
  };
  services.detectFamilies = [clean] { return clean->detectFamilies(); };
  services.prepare = std::move(prepare);
  return services;
}

AppServices AppServices::live(const Environment& env) {
  return of(std::make_shared<const CleanService>(env, std::make_shared<const LiveProcessProbe>()), {});
}

}  // namespace vorn
