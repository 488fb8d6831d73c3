#include "platform/thread_waits.hpp"

#include <sys/resource.h>

#include "platform/fast_paths.hpp"

namespace vorn {

std::optional<long> voluntaryContextSwitches() {
#if VORN_LINUX_FAST_PATHS
  rusage usage{};
  if (::getrusage(RUSAGE_THREAD, &usage) == 0) return usage.ru_nvcsw;
#endif
  return std::nullopt;
}

}  // namespace vorn
