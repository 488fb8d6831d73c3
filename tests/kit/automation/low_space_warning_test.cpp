#include "automation/low_space_warning.hpp"

#include <gtest/gtest.h>

#include "automation/free_space_source.hpp"

namespace vorn {
namespace {

TEST(LowSpaceWarning, WarnsOncePerCrossingBelowTheThreshold) {
  struct Case {
    const char* name;
    std::vector<std::optional<std::int64_t>> freePercent;  // of a 100-byte disk; nothing: unreadable
    std::vector<bool> warns;
  };
  const std::vector<Case> cases{
      {"plenty of space", {50, 40, 11, 10}, {false, false, false, false}},
      {"one warning while it stays low", {20, 9, 8, 5, 9}, {false, true, false, false, false}},
      {"already low at the first check", {5, 5}, {true, false}},
      {"hovering at the line warns once", {9, 10, 9, 10, 9}, {true, false, false, false, false}},
      {"a climb past the margin arms it again", {9, 11, 9}, {true, false, true}},
      {"an unreadable disk changes nothing", {9, std::nullopt, 20, std::nullopt, 8}, {true, false, false, false, true}},
  };
  for (const Case& c : cases) {
    std::vector<std::optional<DiskSpace>> readings;
    for (const auto& p : c.freePercent) readings.push_back(p ? std::optional(DiskSpace{100, *p}) : std::nullopt);
    const StubFreeSpaceSource source(readings);
    LowSpaceWarning warning(10);
    std::vector<bool> warned;
    for (std::size_t i = 0; i < readings.size(); ++i) warned.push_back(warning.check(source.read()));
    EXPECT_EQ(warned, c.warns) << c.name;
  }
}

}  // namespace
}  // namespace vorn
