#include "automation/automation_settings.hpp"

#include <nlohmann/json.hpp>

#include "automation/free_space_goal.hpp"
#include "platform/atomic_file.hpp"
#include "platform/regular_file.hpp"

namespace vorn {
namespace {

using nlohmann::json;

constexpr std::size_t kMaxFileBytes = 1024 * 1024;

}  // namespace

std::string_view rawValue(ScheduleFrequency frequency) {
  return frequency == ScheduleFrequency::weekly ? "weekly" : "daily";
}

std::optional<ScheduleFrequency> scheduleFrequencyFromRaw(std::string_view raw) {
  if (raw == "daily") return ScheduleFrequency::daily;
  if (raw == "weekly") return ScheduleFrequency::weekly;
  return std::nullopt;
}

const AutomationSettings& AutomationSettings::defaults() {
  static const AutomationSettings value{};
  return value;
}

std::filesystem::path AutomationSettings::filePath(const std::filesystem::path& home) {
  return home / ".config" / "vorn" / "automation.json";
}

std::optional<AutomationSettings> AutomationSettings::decode(std::string_view text) {
  const json doc = json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (!doc.is_object()) return std::nullopt;
  const auto member = [&](const char* key) -> const json* {
    const auto it = doc.find(key);
    return it == doc.end() ? nullptr : &*it;
  };
  const json* enabled = member("scheduleEnabled");
  const json* frequency = member("scheduleFrequency");
  const json* goal = member("untilFree");
  const json* warning = member("warningEnabled");
  const json* percent = member("warnBelowPercent");
  if (enabled == nullptr || frequency == nullptr || goal == nullptr || warning == nullptr || percent == nullptr) {
    return std::nullopt;
  }
  if (!enabled->is_boolean() || !frequency->is_string() || !goal->is_string() || !warning->is_boolean()) {
    return std::nullopt;
  }
  // Only a whole number of percent that leaves a warning meaning something.
  // (0 reads as an unsigned number, so both bounds hold for either kind.)
  if (!percent->is_number_integer()) return std::nullopt;
  const bool inRange = percent->is_number_unsigned()
                           ? percent->get<std::uint64_t>() >= 1 && percent->get<std::uint64_t>() <= 99
                           : percent->get<std::int64_t>() >= 1 && percent->get<std::int64_t>() <= 99;
  if (!inRange) return std::nullopt;
  const auto parsedFrequency = scheduleFrequencyFromRaw(frequency->get<std::string>());
  if (!parsedFrequency || !FreeSpaceGoal::parse(goal->get<std::string>())) return std::nullopt;
  AutomationSettings s;
  s.scheduleEnabled = enabled->get<bool>();
  s.scheduleFrequency = *parsedFrequency;
  s.untilFree = goal->get<std::string>();
  s.warningEnabled = warning->get<bool>();
  s.warnBelowPercent = percent->get<std::int64_t>();
  return s;
}

AutomationSettings AutomationSettings::load(const std::filesystem::path& home) {
  const auto content = readRegularFile(filePath(home), kMaxFileBytes);
  if (!content) return defaults();
  return decode(*content).value_or(defaults());
}

std::string AutomationSettings::encoded() const {
  json doc = json::object();
  doc["scheduleEnabled"] = scheduleEnabled;
  doc["scheduleFrequency"] = rawValue(scheduleFrequency);
  doc["untilFree"] = untilFree;
  doc["warningEnabled"] = warningEnabled;
  doc["warnBelowPercent"] = warnBelowPercent;
  return doc.dump(2, ' ', false, json::error_handler_t::replace) + "\n";
}

std::error_code AutomationSettings::save(const std::filesystem::path& home) const {
  return writeSettingsFile(filePath(home), encoded());
}

}  // namespace vorn
