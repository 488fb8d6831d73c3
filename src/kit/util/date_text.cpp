#include "util/date_text.hpp"

#include <cstddef>
#include <ctime>

namespace vorn::DateText {
namespace {

// Reads `count` ASCII digits at text[at]; nothing unless all are digits.
std::optional<int> digits(std::string_view text, std::size_t at, std::size_t count) {
  if (at + count > text.size()) return std::nullopt;
  int value = 0;
  for (std::size_t i = at; i < at + count; ++i) {
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
    value = value * 10 + (text[i] - '0');
  }
  return value;
}

using Seconds = std::chrono::sys_seconds;

// "yyyy-MM-dd?HH:mm:ss" with `separator` between date and time: the instant
// it names in UTC, before any zone offset, in whole seconds (every four-digit
// year fits).
std::optional<Seconds> dateAndTime(std::string_view text, char separator) {
  if (text.size() < 19 || text[4] != '-' || text[7] != '-' || text[10] != separator || text[13] != ':' ||
      text[16] != ':') {
    return std::nullopt;
  }
  const auto y = digits(text, 0, 4), mo = digits(text, 5, 2), d = digits(text, 8, 2);
  const auto h = digits(text, 11, 2), mi = digits(text, 14, 2), s = digits(text, 17, 2);
  if (!y || !mo || !d || !h || !mi || !s || *h > 23 || *mi > 59 || *s > 59) return std::nullopt;
  const std::chrono::year_month_day date{std::chrono::year{*y}, std::chrono::month{static_cast<unsigned>(*mo)},
                                         std::chrono::day{static_cast<unsigned>(*d)}};
  if (!date.ok()) return std::nullopt;
  return Seconds{std::chrono::sys_days{date}} + std::chrono::hours{*h} + std::chrono::minutes{*mi} +
         std::chrono::seconds{*s};
}

// The instant as a time point; nothing outside the range it can represent
// (system_clock counts nanoseconds: about the years 1678 to 2261).
std::optional<TimePoint> representable(Seconds instant) {
  using Duration = TimePoint::duration;
  const auto limit = std::chrono::duration_cast<std::chrono::seconds>(Duration::max()).count() - 1;
  const auto count = instant.time_since_epoch().count();
  if (count > limit || count < -limit) return std::nullopt;
  return TimePoint{std::chrono::duration_cast<Duration>(instant.time_since_epoch())};
}

// Applies a zone offset written as sign, hours and minutes: local time minus offset is UTC.
std::optional<TimePoint> withOffset(Seconds local, char sign, std::optional<int> hours, std::optional<int> minutes) {
  if ((sign != '+' && sign != '-') || !hours || !minutes || *hours > 23 || *minutes > 59) return std::nullopt;
  const auto offset = std::chrono::hours{*hours} + std::chrono::minutes{*minutes};
  return representable(sign == '+' ? local - offset : local + offset);
}

}  // namespace

std::optional<TimePoint> parseSpotlightDate(std::string_view text) {
  if (text.size() != 25 || text[19] != ' ') return std::nullopt;
  const auto local = dateAndTime(text, ' ');
  if (!local) return std::nullopt;
  return withOffset(*local, text[20], digits(text, 21, 2), digits(text, 23, 2));
}

std::optional<TimePoint> parseInternetDateTime(std::string_view text) {
  const auto local = dateAndTime(text, 'T');
  if (!local) return std::nullopt;
  if (text.size() == 20 && text[19] == 'Z') return representable(*local);
  if (text.size() != 25 || text[22] != ':') return std::nullopt;
  return withOffset(*local, text[19], digits(text, 20, 2), digits(text, 23, 2));
}

std::string written(TimePoint at, const char* pattern, Zone zone) {
  const std::time_t t = std::chrono::system_clock::to_time_t(at);
  std::tm tm{};
  if (zone == Zone::utc) {
    gmtime_r(&t, &tm);
  } else {
    localtime_r(&t, &tm);
  }
  char buffer[64];
  const std::size_t n = std::strftime(buffer, sizeof buffer, pattern, &tm);
  return std::string(buffer, n);
}

}  // namespace vorn::DateText
