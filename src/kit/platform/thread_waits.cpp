#include "platform/thread_waits.hpp"

#include <sys/resource.h>

#include "platform/fast_paths.hpp"

namespace vorn {

namespace {

// A step from memory: a few system calls of some microseconds each, plus one
// for each entry read (a stat, a share of the listing). A read from the disk
// takes a hundred microseconds or more, so a step that waited for one is
// longer than this for the few entries a disk read brings in.
constexpr auto kStepAllowance = std::chrono::microseconds(50);
constexpr auto kEntryAllowance = std::chrono::microseconds(8);

}  // namespace

std::optional<long> voluntaryContextSwitches() {
#if VORN_LINUX_FAST_PATHS
  rusage usage{};
  if (::getrusage(RUSAGE_THREAD, &usage) == 0) return usage.ru_nvcsw;
#endif
  return std::nullopt;
}

bool StepWaits::waited(Clock::time_point start, std::size_t entries, Clock::time_point now) {
  if (now - start < kStepAllowance + kEntryAllowance * entries) return false;
  const std::optional<long> switches = voluntaryContextSwitches();
  if (!switches) return false;
  const bool rose = known_ && *switches != switches_;
  switches_ = *switches;
  known_ = true;
  return rose;
}

}  // namespace vorn
