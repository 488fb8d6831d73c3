#pragma once

#include <memory>

#include "app_services.hpp"
#include "history/history_store.hpp"

namespace vorn {

// The services with every scan and every real clean run
// (DomainService::run(), which goes target by target so that the history
// knows what each freed) recorded in the history as the tray's; dry runs are
// not recorded. A history that cannot be
// written changes nothing for the caller.
AppServices withHistory(AppServices services, std::shared_ptr<const HistoryStore> history);

}  // namespace vorn
