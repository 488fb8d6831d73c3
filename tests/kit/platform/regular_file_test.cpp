#include "platform/regular_file.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "support/temp_tree.hpp"

namespace vorn {
namespace {
namespace fs = std::filesystem;

TEST(RegularFile, ReadsRegularFilesOnlyAndNeverBlocks) {
  test::TempTree t;
  t.write("plain", "content");
  t.link("link-to-plain", t / "plain");
  t.write("empty", "");
  t.write("at-the-cap", std::string(64, 'x'));
  t.write("over-the-cap", std::string(65, 'x'));
  ASSERT_EQ(::mkfifo((t / "fifo").c_str(), 0644), 0);
  t.link("zero", "/dev/zero");
  t.link("tty", "/dev/tty");
  t.link("loop", "loop");
  t.dir("folder");
  struct Case {
    const char* name;
    std::optional<std::string> expected;
  };
  const std::vector<Case> cases{
      {"plain", "content"},
      {"link-to-plain", "content"},
      {"empty", ""},
      {"at-the-cap", std::string(64, 'x')},
      {"over-the-cap", std::nullopt},
      {"fifo", std::nullopt},  // would block a plain read for ever
      {"zero", std::nullopt},  // would never end
      {"tty", std::nullopt},   // must not become the controlling terminal
      {"loop", std::nullopt},
      {"folder", std::nullopt},
      {"missing", std::nullopt},
  };
  for (const auto& c : cases) {
    // In a child with patience: a read that blocks fails the test instead of hanging it.
    const int rc = test::runInChild([&] { return readRegularFile(t / c.name, 64) == c.expected ? 0 : 1; });
    EXPECT_EQ(rc, 0) << c.name;
  }
}

TEST(RegularFile, TheCapCountsTheWholeFile) {
  test::TempTree t;
  // Sparse and large: what fstat reports is already past the cap.
  const auto big = t.write("big", "");
  ASSERT_EQ(::truncate(big.c_str(), 1 << 20), 0);
  EXPECT_EQ(readRegularFile(big, (1 << 20) - 1), std::nullopt);
  EXPECT_EQ(readRegularFile(big, 1 << 20)->size(), std::size_t{1} << 20);
}

}  // namespace
}  // namespace vorn
