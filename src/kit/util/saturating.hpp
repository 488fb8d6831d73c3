#pragma once

#include <cstdint>
#include <limits>

namespace vorn {

// a + b, held at the limits of the type instead of wrapping: sums of sizes
// from hostile or huge trees stay meaningful.
inline std::int64_t saturatingAdd(std::int64_t a, std::int64_t b) {
  std::int64_t sum = 0;
  if (__builtin_add_overflow(a, b, &sum)) {
    return b > 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
  }
  return sum;
}

}  // namespace vorn
