#pragma once

#include <optional>

namespace vorn {

// How often the calling thread has slept in the kernel of its own accord
// (waiting for a read from the disk, for a lock, ...): its voluntary context
// switches so far. Being preempted by other work is not counted. Nothing
// where the system does not tell it per thread.
std::optional<long> voluntaryContextSwitches();

}  // namespace vorn
