#include "prepare/prepare_summary.hpp"

#include <gtest/gtest.h>

#include "util/format.hpp"
#include "util/l10n.hpp"

namespace vorn {
namespace {

CleanTarget target(const std::string& id, Family family, std::int64_t size, bool command = false) {
  return CleanTarget(id, id, family, command ? CleanKind::command("true") : CleanKind::path({"/tmp/" + id}), size,
                     Reversibility::regenerable, RegenCost::redownload, Level::moderate, "");
}

std::string willFree(std::int64_t bytes) { return L10n::t("prepare.summary.willFree", Format::bytes(bytes)); }
const std::string kPermanent = L10n::t("prepare.summary.permanent");

TEST(PrepareSummaryTest, EmptyList) { EXPECT_EQ(PrepareSummary::line({}), willFree(0) + kPermanent); }

TEST(PrepareSummaryTest, PartsInOrderJoinedByMiddleDots) {
  const std::vector<CleanTarget> targets = {
      target("r", Family::simulators, 1000),    target("l1", Family::appLeftovers, 2000),
      target("x", Family::docker, 4000),  // counted in the total, in no part
      target("l2", Family::appLeftovers, 3000), target("t", Family::oldToolchains, 500),
  };
  EXPECT_EQ(PrepareSummary::line(targets), willFree(10500) + " (" + L10n::t("prepare.summary.leftovers", 2) +
                                               " \u00B7 " + L10n::t("prepare.summary.runtimes", 1) + " \u00B7 " +
                                               L10n::t("prepare.summary.toolchains", 1) + ")" + kPermanent);
}

TEST(PrepareSummaryTest, ApplicationsAreCountedAndAnnounced) {
  const auto one = PrepareSummary::line({target("a", Family::unusedApps, 5)});
  EXPECT_EQ(one, willFree(5) + " (" + L10n::t("prepare.summary.apps", 1) + ")" + kPermanent +
                     L10n::t("prepare.summary.willUninstall.one"));
  const auto three = PrepareSummary::line(
      {target("a", Family::unusedApps, 1), target("b", Family::unusedApps, 1), target("c", Family::unusedApps, 1)});
  EXPECT_EQ(three, willFree(3) + " (" + L10n::t("prepare.summary.apps", 3) + ")" + kPermanent +
                       L10n::t("prepare.summary.willUninstall.many", 3));
  EXPECT_NE(L10n::t("prepare.summary.willUninstall.many", 3), L10n::t("prepare.summary.willUninstall.many"));
}

TEST(PrepareSummaryTest, CommandsOfUnknownSize) {
  const auto line =
      PrepareSummary::line({target("r", Family::simulators, 0, true), target("p", Family::appLeftovers, 0),
                            target("s", Family::simulators, 7, true)});
  EXPECT_EQ(line, willFree(7) + " (" + L10n::t("prepare.summary.leftovers", 1) + " \u00B7 " +
                      L10n::t("prepare.summary.runtimes", 2) + ")" + L10n::t("prepare.summary.unknownCount", 1) +
                      kPermanent);
}

TEST(PrepareSummaryTest, TotalDoesNotOverflow) {
  const auto line = PrepareSummary::line(
      {target("a", Family::appLeftovers, INT64_MAX), target("b", Family::appLeftovers, INT64_MAX)});
  EXPECT_TRUE(line.starts_with(willFree(INT64_MAX))) << line;
}

}  // namespace
}  // namespace vorn
