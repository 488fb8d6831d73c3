#include "util/format.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>

#include "util/text.hpp"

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

std::optional<std::int64_t> parseBytes(std::string_view raw) {
  const std::string_view text = trimWhitespace(raw);
  std::size_t numberEnd = 0;
  while (numberEnd < text.size() && ((text[numberEnd] >= '0' && text[numberEnd] <= '9') || text[numberEnd] == '.')) {
    ++numberEnd;
  }
  if (numberEnd == 0) return std::nullopt;
  double value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + numberEnd, value);
  if (ec != std::errc() || end != text.data() + numberEnd || !std::isfinite(value)) return std::nullopt;
  std::string unit(trimWhitespace(text.substr(numberEnd)));
  for (char& c : unit) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  static constexpr std::array<std::pair<std::string_view, int>, 14> kUnits{{
      {"", 0},
      {"b", 0},
      {"k", 1},
      {"kb", 1},
      {"kib", 1},
      {"m", 2},
      {"mb", 2},
      {"mib", 2},
      {"g", 3},
      {"gb", 3},
      {"gib", 3},
      {"t", 4},
      {"tb", 4},
      {"tib", 4},
  }};
  const auto it = std::ranges::find(kUnits, std::string_view(unit), &std::pair<std::string_view, int>::first);
  if (it == kUnits.end()) return std::nullopt;
  const double bytes = std::ceil(value * std::pow(1024.0, it->second));
  if (!(bytes >= 1) || bytes >= static_cast<double>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
  return static_cast<std::int64_t>(bytes);
}

}  // namespace vorn::Format
