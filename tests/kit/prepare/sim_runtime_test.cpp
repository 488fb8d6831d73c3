/*
 * Covers the path from the simulator tool's JSON to deletion targets. The lister turns the text
 * into SimRuntime values, and the detector, given a lister function, a number of months and the
 * current time, keeps the deletable ones that are old enough and gives each a shell command. The
 * last test runs such commands through a real shell, with a harmless program in place of the tool,
 * to prove the quoting.
 */
#include "prepare/sim_runtime.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>

#include "platform/process.hpp"
#include "prepare/old_sim_runtime_detector.hpp"
#include "support/fixed_now.hpp"
#include "support/target_ids.hpp"
#include "support/temp_tree.hpp"
#include "util/l10n.hpp"

namespace vorn {
namespace {

using namespace std::chrono;

using test::kNow;

// The keys are out of alphabetical order, so a parser that sorted them would fail. A size that is
// text or negative becomes 0, and 1e300 is held at INT64_MAX. Deletable takes true or 1, while the
// text "yes" counts as false. A missing or empty version falls back to the identifier's last part,
// "iOS-17-2", or else to the entry's key, "CCC-5".
TEST(SimRuntimeListerTest, ParsesEntriesInDocumentOrder) {
  const auto runtimes = SimRuntimeLister::parse(R"({
    "ZZZ-1": {"version": "17.2", "runtimeIdentifier": "com.apple.CoreSimulator.SimRuntime.iOS-17-2",
              "sizeBytes": 7516192768, "deletable": true, "lastUsedAt": "2024-01-15T10:30:00Z"},
    "AAA-2": {"version": "10.1", "runtimeIdentifier": "com.apple.CoreSimulator.SimRuntime.watchOS-10-1",
              "sizeBytes": 1.5e9, "deletable": 1, "lastUsedAt": "2024-01-15T10:30:00.123Z"},
    "MMM-3": {"version": "1.0", "runtimeIdentifier": "com.apple.CoreSimulator.SimRuntime.xrOS-1-0",
              "deletable": 0, "lastUsedAt": "2024-01-15T12:30:00+02:00"},
    "BBB-4": {"runtimeIdentifier": "com.apple.CoreSimulator.SimRuntime.iOS-17-2", "sizeBytes": "12",
              "deletable": "yes"},
    "CCC-5": {"version": "", "sizeBytes": -5, "lastUsedAt": ""},
    "DDD-6": {"version": "17.0", "runtimeIdentifier": "tvOS and iOS", "sizeBytes": 1e300},
    "skipped": [1, 2],
    "also skipped": "text"
  })");
  // 12:30 at +02:00 is 10:30 UTC, so MMM-3 shares this instant with ZZZ-1.
  const auto jan15 = sys_days{year{2024} / January / 15} + 10h + 30min;
  EXPECT_EQ(runtimes, (std::vector<SimRuntime>{
                          {"ZZZ-1", "iOS 17.2", 7516192768, true, jan15},
                          {"AAA-2", "watchOS 10.1", 1500000000, true, std::nullopt},  // fractions do not parse
                          {"MMM-3", "iOS 1.0", 0, false, jan15},                      // no platform named: iOS
                          {"BBB-4", "iOS-17-2", 0, false, std::nullopt},
                          {"CCC-5", "CCC-5", 0, false, std::nullopt},
                          {"DDD-6", "tvOS 17.0", INT64_MAX, false, std::nullopt},  // first platform in list order
                      }));
}

TEST(SimRuntimeListerTest, AnythingButAnObjectGivesNothing) {
  // The last text starts with a valid object, yet what follows it makes the whole text invalid.
  for (const char* data : {"[{\"version\": \"17.2\"}]", "{\"a\": ", "", "null", "\"text\"", "42", "{} trailing"}) {
    EXPECT_TRUE(SimRuntimeLister::parse(data).empty()) << data;
  }
  EXPECT_TRUE(SimRuntimeLister::parse("{}").empty());
}

TEST(SimRuntimeListerTest, LiveIsEmptyWithoutTheTool) {
  // With the tool present the answer depends on the machine, so only its absence can be tested.
  if (::access("/usr/bin/xcrun", X_OK) == 0) GTEST_SKIP() << "xcrun is present here";
  EXPECT_TRUE(SimRuntimeLister::live().empty());
}

using test::idsOf;

TEST(OldSimRuntimeDetectorTest, KeepsOldDeletableRuntimesInListerOrder) {
  // Six months count as 180 days. The comparison is strict: a runtime last used exactly at the
  // cutoff stays, one used a second earlier is offered.
  const auto cutoff = kNow - days{180};
  const std::vector<SimRuntime> listed = {
      {"exact", "iOS 1", 10, true, cutoff},
      {"older", "iOS 2", 20, true, cutoff - seconds{1}},
      {"ancient-locked", "iOS 3", 30, false, cutoff - days{999}},
      {"unknown", "iOS 4", 40, true, std::nullopt},
      {"empty", "iOS 5", 0, true, cutoff - days{1}},
      {"recent", "iOS 6", 60, true, kNow},
  };
  int calls = 0;
  const auto lister = [&] { return ++calls, listed; };
  const OldSimRuntimeDetector detector(lister, 6, kNow);
  EXPECT_EQ(detector.id(), "sim-runtimes");
  EXPECT_EQ(detector.name(), "Runtimes de simulador viejos");
  EXPECT_EQ(detector.family(), Family::simulators);

  const auto targets = detector.scan();
  // One call in all, counting both the constructor and the scan.
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(idsOf(targets), (std::vector<std::string>{"sim-runtime:older", "sim-runtime:empty"}));
  const auto& t = targets.at(0);
  EXPECT_EQ(t.name(), L10n::t("cleaner.simRuntime.target", std::string("iOS 2")));
  EXPECT_EQ(t.kind(), CleanKind::command("xcrun simctl runtime delete older"));
  EXPECT_EQ(t.sizeBytes(), 20);
  EXPECT_EQ(t.reversibility(), Reversibility::regenerable);
  EXPECT_EQ(t.regenCost(), RegenCost::redownload);
  EXPECT_EQ(t.level(), Level::aggressive);
  EXPECT_EQ(t.notes(), "Re-descargable desde Xcode.");
  EXPECT_EQ(targets.at(1).sizeBytes(), 0);  // sizes are not filtered

  // Without a current time age is not judged, so even the recent runtime and the one with no date
  // are offered; only the locked one stays out.
  EXPECT_EQ(idsOf(OldSimRuntimeDetector(lister, 6, std::nullopt).scan()),
            (std::vector<std::string>{"sim-runtime:exact", "sim-runtime:older", "sim-runtime:unknown",
                                      "sim-runtime:empty", "sim-runtime:recent"}));
  EXPECT_TRUE(OldSimRuntimeDetector(lister, INT_MAX, kNow).scan().empty());  // held, not overflowed
  // A detector given no lister finds nothing.
  EXPECT_TRUE(OldSimRuntimeDetector({}, 6, kNow).scan().empty());
}

TEST(OldSimRuntimeDetectorTest, DeleteCommandQuotesAnythingButPlainIdentifiers) {
  EXPECT_EQ(OldSimRuntimeDetector::deleteCommand("6F1B2C3D-AAAA-4BBB-8CCC-0123456789AB"),
            "xcrun simctl runtime delete 6F1B2C3D-AAAA-4BBB-8CCC-0123456789AB");
  EXPECT_EQ(OldSimRuntimeDetector::deleteCommand("com.apple.iOS_17.2"),
            "xcrun simctl runtime delete com.apple.iOS_17.2");
  EXPECT_EQ(OldSimRuntimeDetector::deleteCommand("a b"), "xcrun simctl runtime delete 'a b'");
  // A quote cannot be escaped inside single quotes, so the word is closed, an escaped quote added
  // and a new quoted part opened: 'it' then \' then 's'.
  EXPECT_EQ(OldSimRuntimeDetector::deleteCommand("it's"), "xcrun simctl runtime delete 'it'\\''s'");

  // Whatever the identifier holds, the shell hands it over as one unchanged word.
  test::TempTree tree;
  // Several identifiers below try to create this file; its absence at the end shows that none of
  // them ran.
  const std::string marker = (tree / "pwned").string();
  const std::string hostile[] = {
      "x; touch " + marker,
      "$(touch " + marker + ")",
      "`touch " + marker + "`",
      "a'b'; touch " + marker + "; '",
      "*",
      "line\nbreak",
      "tab\there",
      "\\",
      "",
      "caf\xC3\xA9",
      "x|touch " + marker,
      "~",
      "a&&b",
      "\"q\"",
      "#c",
  };
  for (const auto& id : hostile) {
    std::string command = OldSimRuntimeDetector::deleteCommand(id);
    const std::string prefix = "xcrun simctl runtime delete ";
    ASSERT_TRUE(command.starts_with(prefix));
    // printf '%s' writes its argument back with nothing added, so the output can be compared byte
    // for byte. An identifier split into words would lose its spaces: a and b as two arguments
    // print as "ab".
    command.replace(0, prefix.size(), "printf '%s' ");
    const auto result = runProcess("/bin/sh", {"-c", command});
    ASSERT_TRUE(result.started);
    EXPECT_EQ(result.exitStatus, 0) << id;
    EXPECT_EQ(result.output, id);
  }
  EXPECT_FALSE(std::filesystem::exists(marker));
}

}  // namespace
}  // namespace vorn
