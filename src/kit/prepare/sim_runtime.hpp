#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vorn {

// One installed simulator runtime, as the simulator control tool lists it.
struct SimRuntime {
  std::string identifier;  // the tool's key for it; also what its delete command takes
  std::string name;        // for display: "iOS 17.2" and the like
  std::int64_t sizeBytes = 0;
  bool isDeletable = false;
  std::optional<std::chrono::system_clock::time_point> lastUsed;

  friend bool operator==(const SimRuntime&, const SimRuntime&) = default;
};

namespace SimRuntimeLister {

// Runs "/usr/bin/xcrun simctl runtime list -j" (only where it exists) and
// parses what it prints; empty when the tool is missing, cannot start, exits
// with an error or prints no JSON object.
std::vector<SimRuntime> live();

// The runtimes of the tool's JSON output, one per member of the top-level
// object whose value is an object, in the document's member order. Missing or
// malformed fields take their defaults (size 0, not deletable, no last use);
// "lastUsedAt" counts only as an internet date-time without fractional
// seconds. Empty when the data is not a JSON object.
std::vector<SimRuntime> parse(std::string_view data);

}  // namespace SimRuntimeLister
}  // namespace vorn
