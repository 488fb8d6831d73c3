/*
 * Decides which targets start out ticked and keeps the ticks as a set of ids beside the fixed
 * list. The constructor seeds the set through isPreselected(), toggle() changes it, and
 * selectedTargets() filters the list by it.
 */
#include "engine/plan_selection.hpp"

#include "util/l10n.hpp"

namespace vorn {

bool PlanSelection::isPreselected(const CleanTarget& target) {
  // What a clean run would refuse is neither ticked nor counted.
  if (!target.refusal().empty()) return false;
  if (target.reversibility() != Reversibility::regenerable) return false;
  if (target.level() == Level::aggressive) return false;
  // An old toolchain version is ticked by the person who knows no project needs it.
  if (target.family() == Family::oldToolchains) return false;
  // A path target of size 0 is still ticked; a command of size 0 is not.
  return !(target.kind().isCommand() && target.sizeBytes() == 0);
}

std::string PlanSelection::preselectionReason(const CleanTarget& target) {
  // The tests mirror isPreselected() in the same order, so a condition changed in one must change
  // in the other.
  if (!target.refusal().empty()) return L10n::t("target.preselect.refused", target.refusal());
  if (target.reversibility() != Reversibility::regenerable) return L10n::t("target.preselect.userData");
  if (target.level() == Level::aggressive) return L10n::t("target.preselect.aggressive");
  if (target.family() == Family::oldToolchains) return L10n::t("target.preselect.oldToolchain");
  if (target.kind().isCommand() && target.sizeBytes() == 0) return L10n::t("target.preselect.unknownSize");
  return L10n::t("target.preselect.yes", L10n::t("panel.risk." + std::string(rawValue(target.level()))));
}

PlanSelection::PlanSelection(std::vector<CleanTarget> targets) : targets_(std::move(targets)) {
  // Reads the member, since the parameter has been moved from.
  for (const auto& t : targets_) {
    if (isPreselected(t)) selectedIDs_.insert(t.id());
  }
}

void PlanSelection::toggle(int index) {
  if (index < 0 || static_cast<std::size_t>(index) >= targets_.size()) return;
  const std::string& id = targets_[static_cast<std::size_t>(index)].id();
  // erase() returns 0 when the id was not selected, and only then is it inserted.
  if (selectedIDs_.erase(id) == 0) selectedIDs_.insert(id);
}

std::vector<CleanTarget> PlanSelection::selectedTargets() const {
  std::vector<CleanTarget> selected;
  for (const auto& t : targets_) {
    if (selectedIDs_.contains(t.id())) selected.push_back(t);
  }
  return selected;
}

}  // namespace vorn
