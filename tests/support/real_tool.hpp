#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vorn::test {

// Runs the real tool found on PATH with args, its output discarded, and
// returns its exit status; nothing when the tool is not installed. Fixtures
// use it to let git, python3 and the like make their own layouts.
std::optional<int> runTool(std::string_view tool, const std::vector<std::string>& args);

// Whether the tool exists and runTool(tool, args) exits with 0.
bool toolSucceeds(std::string_view tool, const std::vector<std::string>& args);

}  // namespace vorn::test
