#include <cstdint>
#include <limits>
#include <string_view>

#include "automation/free_space_goal.hpp"
#include "fuzz/fuzz_target.hpp"
#include "fuzz/size_grammar.hpp"

// The free-space goal (--until-free, the schedule's goal) accepts exactly what
// its error message says it accepts, and a goal gives a positive number of
// bytes on any file system size.
VORN_FUZZ_TARGET(free_space_goal_parse) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto goal = vorn::FreeSpaceGoal::parse(text);
  if (goal.has_value() != (vorn::fuzz::promisedAs(text) != vorn::fuzz::Written::neither)) __builtin_trap();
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
