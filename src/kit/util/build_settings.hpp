#pragma once

#include <string_view>

// The product's addresses and identity, chosen when the build is configured
// (CMake cache variables of the same names).
namespace vorn::BuildSettings {
// The document naming the oldest version still allowed to run.
inline constexpr std::string_view minVersionUrl = VORN_MIN_VERSION_URL;
// The application's identifier; the service name of its secret-store items.
inline constexpr std::string_view bundleId = VORN_BUNDLE_ID;
// The product's web page, opened to update by hand.
inline constexpr std::string_view webPage = VORN_WEB_PAGE;
// The feed the tray application's updater reads.
inline constexpr std::string_view updateFeedUrl = VORN_UPDATE_FEED_URL;
}  // namespace vorn::BuildSettings
