#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "versiongate/version_gate.hpp"

namespace vorn::MinVersionDownload {

// Long enough for the tiny document over any link that works; a server that
// accepts the connection and never answers must not hold the check for ever.
inline constexpr std::chrono::milliseconds defaultTimeout = std::chrono::seconds(15);

// One plain GET of url with the HTTP client's defaults (no custom headers or
// cache policy; redirects followed unless they lower security). Returns the
// body whatever the HTTP status, left for the caller to judge. Nothing when
// the text is not an absolute URL, on a transport failure (connection
// refused, unknown host, connection dropped before the answer was complete)
// or when the whole answer has not arrived within timeout.
//
// Blocks its caller while it runs an event loop of its own, so it is called
// off the main thread; any thread will do, several at once.
std::optional<std::string> get(std::string_view url, std::chrono::milliseconds timeout = defaultTimeout);

// The gate's fetch in the running application: get() of the build's
// minimum-version address.
VersionGate::Fetch live();

}  // namespace vorn::MinVersionDownload
