#include "support/real_tool.hpp"

#include "platform/path_search.hpp"
#include "platform/process.hpp"

namespace vorn::test {

std::optional<int> runTool(std::string_view tool, const std::vector<std::string>& args) {
  const auto program = findExecutableOnPath(tool);
  if (!program) return std::nullopt;
  const auto result = runProcess(*program, args, StdStreams::discard);
  if (!result.started) return std::nullopt;
  return result.exitStatus;
}

bool toolSucceeds(std::string_view tool, const std::vector<std::string>& args) { return runTool(tool, args) == 0; }

}  // namespace vorn::test
