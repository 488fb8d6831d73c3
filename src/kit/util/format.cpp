#include "util/format.hpp"

#include <fmt/format.h>
#include <array>

namespace vorn::Format {

std::string bytes(std::int64_t count) {
  if (count < 1) return "0 B";
  if (count < 1024) return fmt::format("{} B", count);
  static constexpr std::array<const char*, 4> units{"KB", "MB", "GB", "TB"};
  double value = static_cast<double>(count) * (1.0 / 1024.0);
  size_t unit = 0;
  while (value >= 1024.0 && unit + 1 < units.size()) {
    value *= 1.0 / 1024.0;
    ++unit;
  }
  return fmt::format("{:.2f} {}", value, units[unit]);
}

}  // namespace vorn::Format
