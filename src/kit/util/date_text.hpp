#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace vorn::DateText {

using TimePoint = std::chrono::system_clock::time_point;

// "yyyy-MM-dd HH:mm:ss +hhmm" (a numeric zone offset, sign and four digits),
// as Spotlight prints dates. Exactly that shape, fields in range (seconds up
// to 59), no surrounding space; anything else gives nothing. No locale.
std::optional<TimePoint> parseSpotlightDate(std::string_view text);

// An internet date-time, "yyyy-MM-ddTHH:mm:ss" followed by "Z" or an offset
// "+hh:mm" / "-hh:mm"; no fractional seconds, no lower-case letters, no
// surrounding space. Anything else gives nothing. No locale.
std::optional<TimePoint> parseInternetDateTime(std::string_view text);

enum class Zone { utc, local };

// The second of `at`, written by a strftime pattern of numeric fields (%Y, %m,
// %d, %H, %M, %S) and plain text, in UTC or in the local time zone; no locale.
std::string written(TimePoint at, const char* pattern, Zone zone);

}  // namespace vorn::DateText
