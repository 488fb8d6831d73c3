#include "util/format.hpp"

#include <gtest/gtest.h>

#include "platform/disk_space.hpp"

namespace vorn {
namespace {

TEST(FormatBytes, Boundaries) {
  const std::vector<std::pair<std::int64_t, std::string>> cases{
      {0, "0 B"},
      {-5, "0 B"},
      {1, "1 B"},
      {512, "512 B"},
      {1023, "1023 B"},
      {1024, "1.00 KB"},
      {1536, "1.50 KB"},
      {1048575, "1024.00 KB"},  // the unit steps only when the unrounded value reaches 1024
      {1048576, "1.00 MB"},
      {1073741824, "1.00 GB"},
      {1099511627776, "1.00 TB"},
      {1073741824LL * 1024 * 1024, "1024.00 TB"},  // no unit above TB
      {INT64_MAX, "8388608.00 TB"},
  };
  for (const auto& [n, text] : cases) EXPECT_EQ(Format::bytes(n), text) << n;
}

TEST(FormatParseBytes, ReadsWhatPeopleWriteAndWhatBytesShows) {
  const std::vector<std::pair<std::string, std::optional<std::int64_t>>> cases{
      {"100MB", 100LL << 20},
      {"1.50 KB", 1536},
      {" 2 gib ", 2LL << 30},
      {"7", 7},
      {"0.1B", 1},
      {"0", {}},
      {"-1MB", {}},
      {"1 parsec", {}},
      {"", {}},
      {"15%", {}},
  };
  for (const auto& [text, bytes] : cases) EXPECT_EQ(Format::parseBytes(text), bytes) << text;
}

TEST(DiskSpace, UsedBytesAndFraction) {
  EXPECT_EQ((DiskSpace{100, 120}.usedBytes()), 0);
  EXPECT_EQ((DiskSpace{100, 120}.usedFraction()), 0.0);
  EXPECT_EQ((DiskSpace{0, 0}.usedFraction()), 0.0);
  EXPECT_EQ((DiskSpace{200, 50}.usedBytes()), 150);
  EXPECT_EQ((DiskSpace{200, 50}.usedFraction()), 0.75);
}

TEST(DiskSpace, ReadsARealVolumeAndNothingForAMissingPath) {
  const auto here = DiskSpace::current("/");
  ASSERT_TRUE(here.has_value());
  EXPECT_GT(here->totalBytes, 0);
  EXPECT_LE(here->freeBytes, here->totalBytes);
  EXPECT_EQ(DiskSpace::current("/no/such/volume/anywhere"), std::nullopt);
}

}  // namespace
}  // namespace vorn
