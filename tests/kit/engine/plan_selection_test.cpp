#include "engine/plan_selection.hpp"

#include <gtest/gtest.h>

#include "support/target_ids.hpp"
#include "util/l10n.hpp"

namespace vorn {
namespace {

CleanTarget target(std::string id, CleanKind kind, std::int64_t size, Level level = Level::safe,
                   Reversibility reversibility = Reversibility::regenerable, Family family = Family::devMisc) {
  return CleanTarget(std::move(id), "name", family, std::move(kind), size, reversibility, RegenCost::rebuild, level,
                     "");
}

TEST(PlanSelection, Preselection) {
  const auto path = CleanKind::path({"/x"});
  const auto command = CleanKind::command("tool clean");
  struct Case {
    CleanTarget target;
    bool preselected;
    std::string reason;  // in words, the first condition failed
  };
  const std::string yesSafe = L10n::t("target.preselect.yes", L10n::t("panel.risk.safe"));
  const Case cases[] = {
      {target("safe path of size 0", path, 0), true, yesSafe},
      {target("moderate path", path, 5, Level::moderate), true,
       L10n::t("target.preselect.yes", L10n::t("panel.risk.moderate"))},
      {target("aggressive path", path, 5, Level::aggressive), false, L10n::t("target.preselect.aggressive")},
      {target("user data", path, 5, Level::safe, Reversibility::userData), false, L10n::t("target.preselect.userData")},
      {target("command of unknown size", command, 0), false, L10n::t("target.preselect.unknownSize")},
      {target("command with an estimate", command, 1), true, yesSafe},
      {target("aggressive command with an estimate", command, 1, Level::aggressive), false,
       L10n::t("target.preselect.aggressive")},
      {target("old toolchain version", path, 5, Level::moderate, Reversibility::regenerable, Family::oldToolchains),
       false, L10n::t("target.preselect.oldToolchain")},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PlanSelection::isPreselected(c.target), c.preselected) << c.target.id();
    EXPECT_EQ(PlanSelection({c.target}).selectedIDs().contains(c.target.id()), c.preselected) << c.target.id();
    EXPECT_EQ(PlanSelection::preselectionReason(c.target), c.reason) << c.target.id();
  }
}

TEST(PlanSelection, EmptyListSelectsNothing) {
  PlanSelection selection({});
  selection.toggle(0);
  EXPECT_TRUE(selection.selectedIDs().empty());
  EXPECT_TRUE(selection.selectedTargets().empty());
}

TEST(PlanSelection, ToggleFlipsByIdAndIgnoresIndicesOutsideTheList) {
  const auto path = CleanKind::path({"/x"});
  PlanSelection selection({target("a", path, 1), target("b", path, 1, Level::aggressive), target("c", path, 1)});
  EXPECT_EQ(test::idsOf(selection.selectedTargets()), (std::vector<std::string>{"a", "c"}));

  selection.toggle(-1);
  selection.toggle(3);
  EXPECT_EQ(selection.selectedIDs(), (std::set<std::string>{"a", "c"}));

  selection.toggle(0);
  EXPECT_EQ(test::idsOf(selection.selectedTargets()), std::vector<std::string>{"c"});
  selection.toggle(1);
  selection.toggle(0);
  EXPECT_EQ(test::idsOf(selection.selectedTargets()), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(test::idsOf(selection.targets()), (std::vector<std::string>{"a", "b", "c"}));
}

TEST(PlanSelection, TargetsSharingAnIdGoTogether) {
  const auto path = CleanKind::path({"/x"});
  PlanSelection selection({target("same", path, 1), target("other", path, 1), target("same", path, 2)});
  EXPECT_EQ(test::idsOf(selection.selectedTargets()), (std::vector<std::string>{"same", "other", "same"}));
  selection.toggle(2);
  EXPECT_EQ(test::idsOf(selection.selectedTargets()), std::vector<std::string>{"other"});
}

}  // namespace
}  // namespace vorn
