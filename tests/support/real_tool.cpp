#include "support/real_tool.hpp"

#include <cstdlib>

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

bool underCi() {
  const char* ci = std::getenv("CI");
  return ci != nullptr && std::string_view(ci) == "true";
}

std::optional<std::filesystem::path> requireProgram(std::string_view program) {
  auto found = findExecutableOnPath(program);
  if (!found && underCi()) {
    ADD_FAILURE() << missingProgramReason(program) << " (CI runs every test: scripts/install-deps installs it)";
  }
  return found;
}

std::string missingProgramReason(std::string_view program) { return "missing program: " + std::string(program); }

}  // namespace vorn::test
