#include "automation/free_space_goal.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>

#include "util/text.hpp"

namespace vorn {
namespace {

std::string lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

std::string_view trimmed(std::string_view text) { return trimWhitespace(text); }

}  // namespace

std::optional<FreeSpaceGoal> FreeSpaceGoal::parse(std::string_view raw) {
  const std::string_view text = trimmed(raw);
  std::size_t numberEnd = 0;
  while (numberEnd < text.size() && ((text[numberEnd] >= '0' && text[numberEnd] <= '9') || text[numberEnd] == '.')) {
    ++numberEnd;
  }
  if (numberEnd == 0) return std::nullopt;
  double value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + numberEnd, value);
  if (ec != std::errc() || end != text.data() + numberEnd || !std::isfinite(value)) return std::nullopt;
  const std::string unit = lower(trimmed(text.substr(numberEnd)));

  FreeSpaceGoal goal;
  goal.text_ = std::string(text);
  if (unit == "%") {
    if (!(value > 0 && value < 100)) return std::nullopt;
    goal.share_ = value;
    return goal;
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
  goal.bytes_ = static_cast<std::int64_t>(bytes);
  return goal;
}

std::int64_t FreeSpaceGoal::bytes(std::int64_t totalBytes) const {
  if (!share_) return bytes_;
  return static_cast<std::int64_t>(std::ceil(static_cast<double>(totalBytes) * *share_ / 100.0));
}

}  // namespace vorn
