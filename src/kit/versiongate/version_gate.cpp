#include "versiongate/version_gate.hpp"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <vector>

#include "util/build_settings.hpp"
#include "util/text.hpp"
#include "versiongate/composite_store.hpp"
#include "versiongate/secret_service_store.hpp"
#include "versiongate/state_file_store.hpp"

namespace vorn {
namespace {

// Strict decimal: an optional sign, then one or more ASCII digits, in range.
std::int64_t component(std::string_view piece) {
  std::string_view digits = piece;
  if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) digits.remove_prefix(1);
  if (digits.empty() || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return 0;
  }
  // from_chars takes "-" but not "+"; the digits were checked above.
  if (piece.front() == '+') piece.remove_prefix(1);
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(piece.data(), piece.data() + piece.size(), value);
  if (error != std::errc() || end != piece.data() + piece.size()) return 0;
  return value;
}

std::vector<std::int64_t> components(std::string_view version) {
  std::vector<std::int64_t> out;
  for (const auto piece : splitDroppingEmpty(version, '.')) out.push_back(component(piece));
  return out;
}

}  // namespace

std::optional<MinVersionInfo> MinVersionInfo::decode(std::string_view bytes) {
  const auto doc = nlohmann::json::parse(bytes, nullptr, /*allow_exceptions=*/false);
  if (!doc.is_object()) return std::nullopt;
  const auto it = doc.find("minVersion");
  if (it == doc.end() || !it->is_string()) return std::nullopt;
  return MinVersionInfo{it->get<std::string>()};
}

std::string MinVersionInfo::encoded() const { return nlohmann::json{{"minVersion", minVersion}}.dump(); }

VersionGate::VersionGate(std::string currentVersion_, std::shared_ptr<KeyValueStore> store_, Fetch fetch_)
    : currentVersion(std::move(currentVersion_)), fetch(std::move(fetch_)), store(std::move(store_)) {}

std::shared_ptr<KeyValueStore> VersionGate::liveStore() {
  return std::make_shared<CompositeStore>(std::vector<std::shared_ptr<KeyValueStore>>{
      std::make_shared<SecretServiceStore>(std::string(BuildSettings::bundleId)), std::make_shared<StateFileStore>()});
}

VersionStatus VersionGate::check() const { return verdict().status; }

VersionGate::Verdict VersionGate::verdict() const {
  const auto judged = [this](std::string minimum) {
    const auto status = isOlder(currentVersion, minimum) ? VersionStatus::mustUpdate : VersionStatus::ok;
    return Verdict{status, std::move(minimum)};
  };
  const auto bytes = fetch ? fetch() : std::nullopt;
  if (bytes) {
    if (auto info = MinVersionInfo::decode(*bytes)) {
      if (store) store->set(info->minVersion, cacheKey);
      return judged(std::move(info->minVersion));
    }
  }
  auto cached = store ? store->string(cacheKey) : std::nullopt;
  if (!cached) return {};
  return judged(std::move(*cached));
}

bool VersionGate::isOlder(std::string_view a, std::string_view b) {
  const auto left = components(a);
  const auto right = components(b);
  const size_t n = std::max(left.size(), right.size());
  for (size_t i = 0; i < n; ++i) {
    const std::int64_t x = i < left.size() ? left[i] : 0;
    const std::int64_t y = i < right.size() ? right[i] : 0;
    if (x != y) return x < y;
  }
  return false;
}

}  // namespace vorn
