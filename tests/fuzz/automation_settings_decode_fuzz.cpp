#include <string_view>

#include "automation/automation_settings.hpp"
#include "automation/free_space_goal.hpp"
#include "fuzz/fuzz_target.hpp"

// automation.json decodes only to settings a run can act on (a goal that
// parses, a warning level from 1 to 99), and what decodes survives a round trip.
VORN_FUZZ_TARGET(automation_settings_decode) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto settings = vorn::AutomationSettings::decode(text);
  if (!settings) return 0;
  if (!vorn::FreeSpaceGoal::parse(settings->untilFree)) __builtin_trap();
  if (settings->warnBelowPercent < 1 || settings->warnBelowPercent > 99) __builtin_trap();
  const auto again = vorn::AutomationSettings::decode(settings->encoded());
  if (!again || !(*again == *settings)) __builtin_trap();
  return 0;
}
