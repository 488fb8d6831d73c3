#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "versiongate/key_value_store.hpp"

namespace vorn {

enum class VersionStatus { ok, mustUpdate };

// The minimum-version document: a JSON object whose "minVersion" member is a
// string; any other members are ignored.
struct MinVersionInfo {
  std::string minVersion;

  // Nothing when the bytes are not a JSON object with a string "minVersion".
  static std::optional<MinVersionInfo> decode(std::string_view bytes);
  // {"minVersion":"..."}
  std::string encoded() const;

  friend bool operator==(const MinVersionInfo&, const MinVersionInfo&) = default;
};

// Answers whether the running version is older than the minimum the product
// publishes. Forgiving about the network, strict about what it has seen: when
// the document cannot be fetched or decoded, the last minimum decoded still
// applies; when none was ever decoded, the application runs. Immutable; one
// gate may be checked from several threads at once.
struct VersionGate {
  // The raw minimum-version document, or nothing when it could not be
  // obtained. May block; must be safe to call from any thread.
  using Fetch = std::function<std::optional<std::string>()>;

  // Where the last minimum decoded is kept, exactly as received.
  static constexpr std::string_view cacheKey = "minVersionCached";

  std::string currentVersion;
  Fetch fetch;                           // empty: always nothing
  std::shared_ptr<KeyValueStore> store;  // null: nothing is cached

  VersionGate(std::string currentVersion, std::shared_ptr<KeyValueStore> store, Fetch fetch);

  // The running application's cache: a CompositeStore of the Secret Service
  // store named after the bundle identifier (the primary) and the state file
  // (the copy that survives a desktop without a Secret Service).
  static std::shared_ptr<KeyValueStore> liveStore();

  // Fetches the document; a decoded minimum is cached and decides, even when
  // it is lower than the cached one. Otherwise the cached minimum decides, and
  // without one the result is ok. Blocks for as long as fetch and the store
  // do, so callers run it off the user-interface thread. Never fails.
  VersionStatus check() const;

  // What check() decides, with the minimum it compared the running version
  // with (empty when it knew none).
  struct Verdict {
    VersionStatus status = VersionStatus::ok;
    std::string minimum;
  };
  Verdict verdict() const;

  // Whether version a is strictly older than b. Both are split at ".", empty
  // pieces dropped; each piece is a signed 64-bit decimal ("+" or "-" and
  // ASCII digits only), anything else counting as 0. Components compare as
  // numbers, a missing one as 0: 1.9 < 1.10, 1.2 == 1.2.0 == 1.2.0-beta.
  static bool isOlder(std::string_view a, std::string_view b);
};

}  // namespace vorn
