#include "prepare/app_metadata.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include "support/temp_tree.hpp"

namespace vorn {
namespace {

using namespace std::chrono;
using test::TempTree;

TEST(AppMetadataTest, StubAnswersByBundleFileName) {
  const auto d = system_clock::time_point{} + hours{1000};
  const StubAppMetadata stub({{"Foo.app", d}});
  EXPECT_EQ(stub.lastUsed("/Applications/Foo.app"), d);
  EXPECT_EQ(stub.lastUsed("/Users/u/Applications/Foo.app/"), d);
  EXPECT_EQ(stub.lastUsed("/Applications/Bar.app"), std::nullopt);
  EXPECT_EQ(stub.lastUsed("/Applications/Foo"), std::nullopt);
}

TEST(AppMetadataTest, ContentModificationDateIsTheLaterOfBundleAndContents) {
  TempTree tree;
  const auto bundle = tree.dir("Tool.app");
  tree.dir("Tool.app/Contents");
  const auto secondsAgo = [](std::int64_t s) { return system_clock::now() - seconds{s}; };

  test::setModifiedSecondsAgo(bundle / "Contents", 5000);
  test::setModifiedSecondsAgo(bundle, 9000);
  auto date = LiveAppMetadata::contentModificationDate(bundle);
  ASSERT_TRUE(date);
  EXPECT_LT(*date, secondsAgo(4900));
  EXPECT_GT(*date, secondsAgo(5100));

  test::setModifiedSecondsAgo(bundle, 1000);
  date = LiveAppMetadata::contentModificationDate(bundle);
  ASSERT_TRUE(date);
  EXPECT_GT(*date, secondsAgo(1100));

  const auto bare = tree.dir("Bare.app");
  test::setModifiedSecondsAgo(bare, 7000);
  date = LiveAppMetadata::contentModificationDate(bare);  // no Contents: the bundle's own date
  ASSERT_TRUE(date);
  EXPECT_LT(*date, secondsAgo(6900));

  EXPECT_EQ(LiveAppMetadata::contentModificationDate(tree / "Missing.app"), std::nullopt);
}

TEST(AppMetadataTest, LiveFallsBackToFileDatesWithoutSpotlight) {
  if (::access("/usr/bin/mdls", X_OK) == 0) GTEST_SKIP() << "Spotlight is present here";
  TempTree tree;
  const auto bundle = tree.dir("Tool.app/Contents").parent_path();
  test::setModifiedSecondsAgo(bundle / "Contents", 3000);
  test::setModifiedSecondsAgo(bundle, 4000);
  const LiveAppMetadata live;
  EXPECT_EQ(live.lastUsed(bundle), LiveAppMetadata::contentModificationDate(bundle));
  EXPECT_TRUE(live.lastUsed(bundle));
  EXPECT_EQ(live.lastUsed(tree / "Missing.app"), std::nullopt);
}

TEST(AppMetadataTest, LiveTakesOneSpotlightDateAndFallsBackOnAnythingElse) {
  TempTree tree;
  const auto bundle = tree.dir("Tool.app/Contents").parent_path();
  test::setModifiedSecondsAgo(bundle / "Contents", 3000);
  const auto fileDate = LiveAppMetadata::contentModificationDate(bundle);
  ASSERT_TRUE(fileDate);
  const auto spotlightDate = sys_days{year{2024} / May / 2} + 8h + 9min + 10s;

  struct Case {
    const char* script;
    std::optional<system_clock::time_point> expected;
  };
  const Case cases[] = {
      {"printf '  2024-05-02 10:09:10 +0200\\n'", spotlightDate},  // trimmed, offset applied
      {"printf '(null)\\n'", fileDate},
      {"printf ''", fileDate},
      {"printf '2024-05-02 10:09:10 +0200'; exit 1", fileDate},  // a failed query
      {"printf 'yesterday'", fileDate},
      {"printf '2024-05-02 10:09:10.5 +0200'", fileDate},
      // The tool is asked about this bundle's last-used date.
      {"[ \"$*\" = \"-raw -name kMDItemLastUsedDate $BUNDLE\" ] && printf '2024-05-02 08:09:10 +0000'", spotlightDate},
  };
  for (const auto& c : cases) {
    const auto tool =
        tree.write("mdls", std::string("#!/bin/sh\nBUNDLE='") + bundle.string() + "'\n" + c.script + "\n");
    std::filesystem::permissions(tool, std::filesystem::perms::owner_all);
    EXPECT_EQ(LiveAppMetadata(tool).lastUsed(bundle), c.expected) << c.script;
  }
  EXPECT_EQ(LiveAppMetadata(tree / "no-such-tool").lastUsed(bundle), fileDate);
}

}  // namespace
}  // namespace vorn
