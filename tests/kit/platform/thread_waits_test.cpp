#include "platform/thread_waits.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/fast_paths.hpp"

namespace vorn {
namespace {

using namespace std::chrono_literals;
using Clock = StepWaits::Clock;

// A sleep is a voluntary context switch of the sleeping thread.
void sleepBriefly() { std::this_thread::sleep_for(2ms); }

TEST(StepWaits, ALongStepWaitedWhenTheThreadSleptSinceTheCountWasRead) {
  StepWaits steps;
  const auto longAgo = [] { return Clock::now() - 50ms; };
  // The first long step only reads the count: nothing before it says what it was.
  sleepBriefly();
  EXPECT_FALSE(steps.waited(longAgo(), 0));

  sleepBriefly();
  EXPECT_EQ(steps.waited(longAgo(), 0), kLinuxFastPaths);
  // Nothing slept since: a long step alone is not a wait (a busy machine's preemption).
  EXPECT_FALSE(steps.waited(longAgo(), 0));

  // A sleep of the thread's own (a lock, a condition) is told beforehand and
  // does not pass for the disk's; the step after it waits again.
  steps.mayHaveWaited();
  sleepBriefly();
  EXPECT_FALSE(steps.waited(longAgo(), 0));
  sleepBriefly();
  EXPECT_EQ(steps.waited(longAgo(), 0), kLinuxFastPaths);
}

TEST(StepWaits, AStepWithinWhatItsEntriesTakeFromMemoryReadsNothing) {
  StepWaits steps;
  EXPECT_FALSE(steps.waited(Clock::now() - 50ms, 0));  // the count is read

  // Slept, but the step was short for what it read: taken as served from
  // memory, and the count is not read again...
  sleepBriefly();
  const Clock::time_point now = Clock::now();
  EXPECT_FALSE(steps.waited(now, 0, now));
  EXPECT_FALSE(steps.waited(now - 5ms, 1000, now));
  // ...so the next long step still sees that sleep.
  EXPECT_EQ(steps.waited(now - 50ms, 0, now), kLinuxFastPaths);
}

}  // namespace
}  // namespace vorn
