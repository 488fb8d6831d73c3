#include "automation/free_space_goal.hpp"

#include <charconv>
#include <cmath>

#include "util/format.hpp"
#include "util/text.hpp"

namespace vorn {

std::optional<FreeSpaceGoal> FreeSpaceGoal::parse(std::string_view raw) {
  const std::string_view text = trimWhitespace(raw);
  FreeSpaceGoal goal;
  goal.text_ = std::string(text);
  if (text.ends_with('%')) {
    const std::string_view number = trimWhitespace(text.substr(0, text.size() - 1));
    double value = 0;
    const auto [end, ec] =
        std::from_chars(number.data(), number.data() + number.size(), value, std::chars_format::fixed);
    if (number.empty() || number.front() == '-' || number.front() == '+' || ec != std::errc() ||
        end != number.data() + number.size() || !std::isfinite(value) || !(value > 0 && value < 100))
      return std::nullopt;
    goal.share_ = value;
    return goal;
  }
  const auto bytes = Format::parseBytes(text);
  if (!bytes) return std::nullopt;
  goal.bytes_ = *bytes;
  return goal;
}

std::int64_t FreeSpaceGoal::bytes(std::int64_t totalBytes) const {
  if (!share_) return bytes_;
  return static_cast<std::int64_t>(std::ceil(static_cast<double>(totalBytes) * *share_ / 100.0));
}

}  // namespace vorn
