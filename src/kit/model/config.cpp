#include "model/config.hpp"

#include <sys/stat.h>

#include <climits>
#include <nlohmann/json.hpp>

#include "util/atomic_file.hpp"
#include "util/regular_file.hpp"

namespace vorn {
namespace {

using nlohmann::json;

// Far beyond any configuration a person writes.
constexpr std::size_t kMaxFileBytes = 16 * 1024 * 1024;

std::optional<std::vector<std::string>> stringArray(const json& value) {
  if (!value.is_array()) return std::nullopt;
  std::vector<std::string> out;
  out.reserve(value.size());
  for (const auto& item : value) {
    if (!item.is_string()) return std::nullopt;
    out.push_back(item.get<std::string>());
  }
  return out;
}

}  // namespace

Config::Config(std::vector<std::string> projectRoots_, std::vector<std::string> extraExclusions_,
               std::string defaultLevel_, std::int64_t keepRecentDays_,
               std::optional<std::vector<std::string>> enabledFamilies_)
    : projectRoots(std::move(projectRoots_)),
      extraExclusions(std::move(extraExclusions_)),
      defaultLevel(std::move(defaultLevel_)),
      keepRecentDays(keepRecentDays_),
      enabledFamilies(std::move(enabledFamilies_)) {}

const Config& Config::defaults() {
  static const Config value({"~/workspace"}, {}, "moderate", 3, std::nullopt);
  return value;
}

std::filesystem::path Config::filePath(const std::filesystem::path& home) {
  return home / ".config" / "vorn" / "config.json";
}

bool Config::exists(const std::filesystem::path& home) {
  struct stat st {};
  return ::stat(filePath(home).c_str(), &st) == 0;
}

std::optional<Config> Config::decode(std::string_view text) {
  const json doc = json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (!doc.is_object()) return std::nullopt;
  const auto member = [&](const char* key) -> const json* {
    const auto it = doc.find(key);
    return it == doc.end() ? nullptr : &*it;
  };
  const json* roots = member("projectRoots");
  const json* exclusions = member("extraExclusions");
  const json* level = member("defaultLevel");
  const json* days = member("keepRecentDays");
  if (roots == nullptr || exclusions == nullptr || level == nullptr || days == nullptr) return std::nullopt;
  auto rootList = stringArray(*roots);
  auto exclusionList = stringArray(*exclusions);
  if (!rootList || !exclusionList || !level->is_string()) return std::nullopt;
  // Only an integer that fits a signed 64-bit value: 3.5 and 3.0 are refused.
  if (!days->is_number_integer()) return std::nullopt;
  if (days->is_number_unsigned() && days->get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX)) {
    return std::nullopt;
  }
  std::optional<std::vector<std::string>> families;
  if (const json* f = member("enabledFamilies"); f != nullptr && !f->is_null()) {
    families = stringArray(*f);
    if (!families) return std::nullopt;
  }
  return Config(std::move(*rootList), std::move(*exclusionList), level->get<std::string>(), days->get<std::int64_t>(),
                std::move(families));
}

Config::Reading Config::read(const std::filesystem::path& home) {
  if (!exists(home)) return {FileState::missing, defaults()};
  // Read only as a regular file of sensible size: a FIFO or a device planted
  // under the name must not block or exhaust the reader.
  const auto content = readRegularFile(filePath(home), kMaxFileBytes);
  auto decoded = content ? decode(*content) : std::nullopt;
  if (!decoded) return {FileState::ignored, defaults()};
  return {FileState::present, std::move(*decoded)};
}

Config Config::load(const std::filesystem::path& home) { return read(home).config; }

std::string Config::encoded() const {
  json doc = json::object();  // std::map underneath: keys come out sorted
  doc["projectRoots"] = projectRoots;
  doc["extraExclusions"] = extraExclusions;
  doc["defaultLevel"] = defaultLevel;
  doc["keepRecentDays"] = keepRecentDays;
  if (enabledFamilies) doc["enabledFamilies"] = *enabledFamilies;
  return doc.dump(2, ' ', false, json::error_handler_t::replace) + "\n";
}

std::error_code Config::save(const std::filesystem::path& home) const {
  return writeSettingsFile(filePath(home), encoded());
}

}  // namespace vorn
