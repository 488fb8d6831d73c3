#include "util/date_text.hpp"

#include <gtest/gtest.h>

namespace vorn {
namespace {

using namespace std::chrono;

// 2024-02-29 13:45:30 UTC.
const system_clock::time_point kLeapDay = sys_days{year{2024} / February / 29} + 13h + 45min + 30s;

TEST(DateTextTest, SpotlightDates) {
  const std::pair<const char*, std::optional<system_clock::time_point>> cases[] = {
      {"2024-02-29 13:45:30 +0000", kLeapDay},
      {"2024-02-29 15:45:30 +0200", kLeapDay},
      {"2024-02-29 08:15:30 -0530", kLeapDay},
      {"2023-02-29 13:45:30 +0000", std::nullopt},   // no such day
      {"2024-13-01 13:45:30 +0000", std::nullopt},   // no such month
      {"2024-02-29 24:00:00 +0000", std::nullopt},   // hour out of range
      {"2024-02-29 13:60:30 +0000", std::nullopt},   // minute out of range
      {"2024-02-29 13:45:60 +0000", std::nullopt},   // second out of range
      {"2024-02-29 13:45:30 +00:00", std::nullopt},  // colon in the offset
      {"2024-02-29 13:45:30 0000", std::nullopt},    // no sign
      {"2024-02-29 13:45:30 +2400", std::nullopt},   // offset out of range
      {"2024-02-29T13:45:30 +0000", std::nullopt},   // T separator
      {"2024-2-29 13:45:30 +0000", std::nullopt},    // short field
      {" 2024-02-29 13:45:30 +0000", std::nullopt},  // surrounding space
      {"2024-02-29 13:45:30 +0000 ", std::nullopt},
      {"2024-02-29 13:45:30", std::nullopt},
      {"(null)", std::nullopt},
      {"9999-12-31 23:59:59 -2359", std::nullopt},  // beyond what a time point holds
      {"", std::nullopt},
      {"2024-02-29 13:4a:30 +0000", std::nullopt},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(DateText::parseSpotlightDate(text), expected) << text;
}

TEST(DateTextTest, InternetDateTimes) {
  const std::pair<const char*, std::optional<system_clock::time_point>> cases[] = {
      {"2024-02-29T13:45:30Z", kLeapDay},
      {"2024-02-29T14:45:30+01:00", kLeapDay},
      {"2024-02-29T10:15:30-03:30", kLeapDay},
      {"1970-01-01T00:00:00Z", system_clock::time_point{}},
      {"2024-02-29T13:45:30.123Z", std::nullopt},  // fractional seconds
      {"2024-02-29T13:45:30z", std::nullopt},      // lower-case zone
      {"2024-02-29t13:45:30Z", std::nullopt},      // lower-case separator
      {"2024-02-29 13:45:30Z", std::nullopt},      // space separator
      {"2024-02-29T13:45:30", std::nullopt},       // no zone
      {"2024-02-29T13:45:30+0100", std::nullopt},  // offset without colon
      {"2024-02-29T13:45:30+01", std::nullopt},
      {"2024-02-29T13:45:30+01:60", std::nullopt},
      {"2024-02-30T13:45:30Z", std::nullopt},
      {"2024-02-29T13:45:30ZZ", std::nullopt},
      {"20240229T134530Z", std::nullopt},      // basic format
      {"9999-12-31T23:59:59Z", std::nullopt},  // beyond what a time point holds
      {"0001-01-01T00:00:00+23:59", std::nullopt},
      {"2261-12-31T23:59:59Z", sys_days{year{2261} / December / 31} + 23h + 59min + 59s},
      {"", std::nullopt},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(DateText::parseInternetDateTime(text), expected) << text;
}

}  // namespace
}  // namespace vorn
