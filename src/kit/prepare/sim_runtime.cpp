#include "prepare/sim_runtime.hpp"

#include <unistd.h>

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

#include "platform/process.hpp"
#include "util/date_text.hpp"

namespace vorn::SimRuntimeLister {
namespace {

using Json = nlohmann::ordered_json;

constexpr const char* kXcrun = "/usr/bin/xcrun";

std::string replaceAll(std::string text, std::string_view what) {
  for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at)) text.erase(at, what.size());
  return text;
}

std::string displayName(const std::string& id, const Json& entry) {
  const auto version = entry.find("version");
  const auto runtime = entry.find("runtimeIdentifier");
  const bool hasRuntime = runtime != entry.end() && runtime->is_string();
  if (version != entry.end() && version->is_string() && !version->get_ref<const std::string&>().empty()) {
    std::string platform = "iOS";
    if (hasRuntime) {
      const auto& text = runtime->get_ref<const std::string&>();
      for (const char* candidate : {"watchOS", "tvOS", "visionOS", "iOS"}) {
        if (text.find(candidate) != std::string::npos) {
          platform = candidate;
          break;
        }
      }
    }
    return platform + " " + version->get_ref<const std::string&>();
  }
  if (hasRuntime) return replaceAll(runtime->get<std::string>(), "com.apple.CoreSimulator.SimRuntime.");
  return id;
}

// A JSON number as a byte count: integers as they are (held to the signed
// range), other numbers truncated; 0 for anything else, and for negatives.
std::int64_t sizeOf(const Json& entry) {
  const auto size = entry.find("sizeBytes");
  if (size == entry.end()) return 0;
  std::int64_t bytes = 0;
  if (size->is_number_unsigned()) {
    const auto value = size->get<std::uint64_t>();
    bytes = value > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())
                ? std::numeric_limits<std::int64_t>::max()
                : static_cast<std::int64_t>(value);
  } else if (size->is_number_integer()) {
    bytes = size->get<std::int64_t>();
  } else if (size->is_number_float()) {
    const double value = size->get<double>();
    if (std::isnan(value)) return 0;
    bytes =
        value >= 9.2e18 ? std::numeric_limits<std::int64_t>::max() : static_cast<std::int64_t>(std::max(value, 0.0));
  }
  return std::max<std::int64_t>(bytes, 0);
}

bool deletableOf(const Json& entry) {
  const auto flag = entry.find("deletable");
  if (flag == entry.end()) return false;
  if (flag->is_boolean()) return flag->get<bool>();
  if (flag->is_number()) return flag->get<double>() != 0.0;
  return false;
}

std::optional<std::chrono::system_clock::time_point> lastUsedOf(const Json& entry) {
  const auto date = entry.find("lastUsedAt");
  if (date == entry.end() || !date->is_string()) return std::nullopt;
  return DateText::parseInternetDateTime(date->get_ref<const std::string&>());
}

}  // namespace

std::vector<SimRuntime> live() {
  if (::access(kXcrun, X_OK) != 0) return {};
  const auto result = runProcess(kXcrun, {"simctl", "runtime", "list", "-j"});
  if (!result.started || result.exitStatus != 0) return {};
  return parse(result.output);
}

std::vector<SimRuntime> parse(std::string_view data) {
  const Json document = Json::parse(data, nullptr, /*allow_exceptions=*/false);
  if (!document.is_object()) return {};
  std::vector<SimRuntime> runtimes;
  for (const auto& [key, value] : document.items()) {
    if (!value.is_object()) continue;
    runtimes.push_back(SimRuntime{key, displayName(key, value), sizeOf(value), deletableOf(value), lastUsedOf(value)});
  }
  return runtimes;
}

}  // namespace vorn::SimRuntimeLister
