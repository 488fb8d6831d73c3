#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace vorn {

// How often a scheduled clean runs.
enum class ScheduleFrequency { daily, weekly };
std::string_view rawValue(ScheduleFrequency frequency);
std::optional<ScheduleFrequency> scheduleFrequencyFromRaw(std::string_view raw);

// The settings of the budget, the schedule and the low-space warning:
// ~/.config/vorn/automation.json, beside the configuration file, which keeps
// its own members only. Read as strictly as the configuration: every member
// is required with its type and a meaningful value, and one bad member makes
// the whole file the defaults.
struct AutomationSettings {
  bool scheduleEnabled = false;
  ScheduleFrequency scheduleFrequency = ScheduleFrequency::daily;
  std::string untilFree = "15%";  // a FreeSpaceGoal as written
  bool warningEnabled = true;
  std::int64_t warnBelowPercent = 10;  // 1 to 99

  // Schedule off, daily, goal 15%, warning on below 10%.
  static const AutomationSettings& defaults();

  // home + ".config/vorn/automation.json".
  static std::filesystem::path filePath(const std::filesystem::path& home);
  // The file's content, or the defaults; never fails, never changes the file.
  static AutomationSettings load(const std::filesystem::path& home);
  static std::optional<AutomationSettings> decode(std::string_view text);

  // Pretty-printed JSON with sorted keys.
  std::string encoded() const;
  // Writes the file atomically, creating its folder; the error, empty on success.
  [[nodiscard]] std::error_code save(const std::filesystem::path& home) const;

  friend bool operator==(const AutomationSettings&, const AutomationSettings&) = default;
};

}  // namespace vorn
