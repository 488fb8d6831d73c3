#pragma once

#include <functional>
#include <memory>
#include <set>

#include "engine/clean_service.hpp"
#include "model/environment.hpp"
#include "model/family.hpp"
#include "prepare/prepare_service.hpp"
#include "service/domain_service.hpp"

namespace vorn {

// The services the model owns: one per domain and the clean domain's family
// detection. Copies share the services behind them, which are immutable, so a
// running scan or clean run keeps its own copy while the model replaces them.
struct AppServices {
  static constexpr int unusedAfterMonths = kUnusedAfterMonths;

  DomainService clean;
  DomainService prepare;
  // The families present on this machine, whatever the user enabled.
  std::function<std::set<Family>()> detectFamilies;

  // Over the given services, shared by every copy. A null service leaves its
  // domain empty: its scans find nothing, its clean runs report nothing, and
  // without a clean service no family is detected.
  static AppServices of(std::shared_ptr<const CleanService> clean, std::shared_ptr<const PrepareService> prepare);

  // The running application's services for env (liveCleanService(),
  // livePrepareService(), each with the live shell). Scans and clean runs are
  // recorded in the history (HistoryStore::defaultPath(), waiting briefly for
  // another writer).
  static AppServices live(const Environment& env);
};

// Builds the services for an environment: at start-up and whenever the
// configuration is reloaded.
using ServiceFactory = std::function<AppServices(const Environment& env)>;

}  // namespace vorn
