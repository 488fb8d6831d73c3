#pragma once

namespace vorn {

// How many processors this process may run on: its CPU affinity where the
// system tells it (a container or `taskset` may allow fewer than the machine
// has), else the machine's count; at least 1.
unsigned usableProcessors();

}  // namespace vorn
