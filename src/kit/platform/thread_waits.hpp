#pragma once

#include <chrono>
#include <cstddef>
#include <optional>

namespace vorn {

// How often the calling thread has slept in the kernel of its own accord
// (waiting for a read from the disk, for a lock, ...): its voluntary context
// switches so far. Being preempted by other work is not counted. Nothing
// where the system does not tell it per thread.
std::optional<long> voluntaryContextSwitches();

// Tells, step by step, whether one thread's steps (opening and listing a
// folder, ...) waited for the disk, at the cost of a system call only after a
// step that took long. A step served from memory takes a few microseconds per
// entry it reads; one shorter than that allowance is taken not to have waited
// and reads nothing from the kernel. A longer one waited if the thread's
// voluntary context switches rose since they were last read. The thread's own
// waits for a lock or a condition rise them too: whoever may have made one
// says so with mayHaveWaited(), and the next long step then only takes a new
// count. Where the system does not count switches per thread, no step waited.
// Belongs to one thread.
class StepWaits {
 public:
  using Clock = std::chrono::steady_clock;

  // Whether the step that began at `start` and read `entries` entries waited.
  bool waited(Clock::time_point start, std::size_t entries, Clock::time_point now = Clock::now());

  // The thread is about to wait, or may have: its count so far says nothing
  // about the next step.
  void mayHaveWaited() { known_ = false; }

 private:
  long switches_ = 0;  // when last read
  bool known_ = false;
};

}  // namespace vorn
