#pragma once

#include <memory>

#include "app_services.hpp"
#include "history/history_store.hpp"

namespace vorn {

// The services with every scan and every real clean run
// (DomainService::run(), which goes target by target so that the history
// knows what each freed) recorded in the history as the tray's; dry runs are
// not recorded. A history that cannot be written changes nothing else for
// the caller, and is said as the command-line tool says it: as one of the
// scan's problems (its progress callback hears of it once more) or as a note
// of the clean run's report.
AppServices withHistory(AppServices services, std::shared_ptr<const HistoryStore> history);

}  // namespace vorn
