#include "app_services.hpp"

namespace vorn {

// Wired to the clean and prepare services as they land.
AppServices AppServices::live(const Environment&) { return {}; }

}  // namespace vorn
