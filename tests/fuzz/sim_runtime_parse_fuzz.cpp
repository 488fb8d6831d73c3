#include <string_view>

#include "fuzz/fuzz_target.hpp"
#include "prepare/old_sim_runtime_detector.hpp"
#include "prepare/sim_runtime.hpp"

// Any tool output parses without crashing; no parsed runtime has a negative
// size, and every delete command names its runtime as a single shell word.
VORN_FUZZ_TARGET(sim_runtime_parse) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  for (const auto& runtime : vorn::SimRuntimeLister::parse(text)) {
    if (runtime.sizeBytes < 0) __builtin_trap();
    const auto command = vorn::OldSimRuntimeDetector::deleteCommand(runtime.identifier);
    const std::string_view word =
        std::string_view(command).substr(std::string_view("xcrun simctl runtime delete ").size());
    if (word != runtime.identifier && !(word.starts_with('\'') && word.ends_with('\''))) __builtin_trap();
  }
  return 0;
}
