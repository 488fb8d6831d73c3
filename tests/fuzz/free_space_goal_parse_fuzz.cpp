#include <array>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <string_view>

#include "automation/free_space_goal.hpp"
#include "fuzz/fuzz_target.hpp"
#include "util/text.hpp"

namespace {

// The grammar the goal's error message promises, written apart from the
// parser: a decimal number ("20", "2.5", ".5", "1."), then a share ("%",
// strictly between 0 and 100) or a size unit (none, B, K, KB, KiB, M… to TiB,
// any letter case; at least one byte, below 2^63 bytes), with white space
// around and between.
bool promised(std::string_view raw) {
  const std::string_view text = vorn::trimWhitespace(raw);
  std::size_t i = 0;
  std::size_t digits = 0;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i, ++digits;
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i, ++digits;
  }
  if (digits == 0) return false;
  const std::string number(text.substr(0, i));
  errno = 0;
  const double value = std::strtod(number.c_str(), nullptr);
  if (errno == ERANGE) return false;  // beyond what a double holds, either way
  std::string unit(vorn::trimWhitespace(text.substr(i)));
  for (char& c : unit) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  if (unit == "%") return value > 0 && value < 100;
  static constexpr std::array<std::string_view, 5> kPrefixes{"", "k", "m", "g", "t"};
  for (std::size_t power = 0; power < kPrefixes.size(); ++power) {
    const std::string p(kPrefixes[power]);
    const bool matches =
        power == 0 ? (unit.empty() || unit == "b") : (unit == p || unit == p + "b" || unit == p + "ib");
    if (!matches) continue;
    const double bytes = std::ceil(value * std::pow(1024.0, static_cast<double>(power)));
    return bytes >= 1 && bytes < static_cast<double>(std::numeric_limits<std::int64_t>::max());
  }
  return false;
}

}  // namespace

// The free-space goal (--until-free, the schedule's goal) accepts exactly what
// its error message says it accepts, and a goal gives a positive number of
// bytes on any file system size.
VORN_FUZZ_TARGET(free_space_goal_parse) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto goal = vorn::FreeSpaceGoal::parse(text);
  if (goal.has_value() != promised(text)) __builtin_trap();
  if (goal) {
    for (const std::int64_t total :
         {std::int64_t{1}, std::int64_t{1} << 40, std::numeric_limits<std::int64_t>::max() / 2}) {
      if (goal->bytes(total) < (goal->isShare() ? 0 : 1)) __builtin_trap();
    }
    const auto again = vorn::FreeSpaceGoal::parse(goal->text());
    if (!again || !(*again == *goal)) __builtin_trap();
  }
  return 0;
}
