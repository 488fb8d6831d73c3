/*
 * Checks the value types for things that can be cleaned and the summary built from them. Sums by
 * family and by level must match the input, keep zero entries and stop at the 64-bit limit. The
 * text forms of the risk enums must match exactly, and the two kinds of cleaning, paths and
 * command, must compare by what was written. Copies of a target share their storage.
 */
#include "model/clean_target.hpp"

#include <gtest/gtest.h>

#include <limits>

#include "model/scan_summary.hpp"

namespace vorn {
namespace {

// Varies just what the summary groups and adds up; the other arguments are fixed.
CleanTarget target(std::string id, Family family, Level level, std::int64_t size) {
  return CleanTarget(std::move(id), "name", family, CleanKind::path({"/x"}), size, Reversibility::regenerable,
                     RegenCost::rebuild, level, "");
}

TEST(Reporter, EmptyListGivesZeroAndEmptyMaps) {
  const auto s = Reporter::summarize({});
  EXPECT_EQ(s.totalBytes, 0);
  EXPECT_TRUE(s.byFamily.empty());
  EXPECT_TRUE(s.byLevel.empty());
  EXPECT_TRUE(s.targets.empty());
}

// docker is 100 + 50 = 150 and safe is 100 + 0 = 100. jvm stays in the map with 0, while a level
// that no target has, such as moderate, gets no key.
TEST(Reporter, SumsByFamilyAndLevelKeepingZeroEntriesAndOrder) {
  const auto s = Reporter::summarize({target("a", Family::docker, Level::safe, 100),
                                      target("b", Family::docker, Level::aggressive, 50),
                                      target("c", Family::jvm, Level::safe, 0)});
  EXPECT_EQ(s.totalBytes, 150);
  EXPECT_EQ(s.byFamily, (std::map<Family, std::int64_t>{{Family::docker, 150}, {Family::jvm, 0}}));
  EXPECT_EQ(s.byLevel, (std::map<Level, std::int64_t>{{Level::safe, 100}, {Level::aggressive, 50}}));
  ASSERT_EQ(s.targets.size(), 3u);
  EXPECT_EQ(s.targets[2].id(), "c");
}

TEST(Reporter, SumsHoldAtTheLimitsInsteadOfWrapping) {
  constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
  struct Case {
    std::vector<std::int64_t> sizes;
    std::int64_t total;
  };
  // kMax / 2 + 1 is 2^62, so two of them pass the limit by exactly one and the 5 after them must
  // not move the held value. The last case reaches the limit without passing it.
  const std::vector<Case> cases{
      {{kMax, 1}, kMax},
      {{kMax / 2 + 1, kMax / 2 + 1, 5}, kMax},
      {{kMax, kMax, kMax}, kMax},
      {{kMax - 1, 1}, kMax},
  };
  for (const auto& c : cases) {
    std::vector<CleanTarget> targets;
    for (std::size_t i = 0; i < c.sizes.size(); ++i) {
      targets.push_back(target("t" + std::to_string(i), Family::docker, Level::safe, c.sizes[i]));
    }
    const auto s = Reporter::summarize(targets);
    EXPECT_EQ(s.totalBytes, c.total) << ::testing::PrintToString(c.sizes);
    // All targets share one family and one level, so these two sums meet the same overflow as the
    // total and must hold on their own.
    EXPECT_EQ(s.byFamily.at(Family::docker), c.total);
    EXPECT_EQ(s.byLevel.at(Level::safe), c.total);
  }
}

TEST(RiskAxes, RawValuesAreExactAndCaseSensitive) {
  EXPECT_EQ(fromRawValue<Level>("safe"), Level::safe);
  EXPECT_EQ(fromRawValue<Level>("Safe"), std::nullopt);
  // Nothing is trimmed: a trailing space is enough to make the value unknown.
  EXPECT_EQ(fromRawValue<Level>("safe "), std::nullopt);
  EXPECT_EQ(fromRawValue<Reversibility>("userData"), Reversibility::userData);
  EXPECT_EQ(fromRawValue<RegenCost>("redownload"), RegenCost::redownload);
  // Turning a value into text and back must give the same value, so the two directions cannot
  // drift apart.
  for (auto l : {Level::safe, Level::moderate, Level::aggressive}) EXPECT_EQ(fromRawValue<Level>(rawValue(l)), l);
  for (auto c : {RegenCost::rebuild, RegenCost::reindex, RegenCost::redownload}) {
    EXPECT_EQ(fromRawValue<RegenCost>(rawValue(c)), c);
  }
}

TEST(CleanKind, EqualityIsByCaseAndPayloadAsWritten) {
  EXPECT_EQ(CleanKind::path({"/a", "/b"}), CleanKind::path({"/a", "/b"}));
  // The order of paths counts, and on the next line so does a doubled slash: nothing is sorted or
  // normalised before comparing.
  EXPECT_NE(CleanKind::path({"/a", "/b"}), CleanKind::path({"/b", "/a"}));
  EXPECT_NE(CleanKind::path({"/a//b"}), CleanKind::path({"/a/b"}));
  EXPECT_NE(CleanKind::path({}), CleanKind::command(""));
  EXPECT_EQ(CleanKind::command("brew cleanup -s"), CleanKind::command("brew cleanup -s"));
  // Asking for the payload of the other kind gives an empty result and does not fail, so callers
  // need no check of the kind first.
  EXPECT_TRUE(CleanKind::command("x").paths().empty());
  EXPECT_TRUE(CleanKind::path({"/a"}).commandLine().empty());
}

TEST(CleanTarget, CopiesShareTheirValues) {
  const auto a = target("a", Family::python, Level::moderate, 7);
  const CleanTarget b = a;  // NOLINT(performance-unnecessary-copy-initialization)
  EXPECT_EQ(b.id(), "a");
  EXPECT_EQ(b.sizeBytes(), 7);
  // Equal addresses prove that the copy refers to the same stored id. This works only while id()
  // returns a reference.
  EXPECT_EQ(&a.id(), &b.id());
}

// Code that fills a report sets just what happened, so every other field has to start at zero or
// empty.
TEST(ExecutionReport, StartsEmpty) {
  const ExecutionReport r;
  EXPECT_EQ(r.freedBytes, 0);
  EXPECT_TRUE(r.deleted.empty() && r.partial.empty() && r.freedUnknown.empty() && r.skipped.empty() &&
              r.errors.empty());
}

}  // namespace
}  // namespace vorn
