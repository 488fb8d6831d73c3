#pragma once

#include <cstdint>
#include <string>

namespace vorn::Format {

// The one way sizes are written for people: base 1024, two decimals, units
// B, KB, MB, GB, TB; "0 B" for anything below 1.
std::string bytes(std::int64_t count);

}  // namespace vorn::Format
