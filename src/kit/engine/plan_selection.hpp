#pragma once

#include <set>
#include <string>
#include <vector>

#include "model/clean_target.hpp"

namespace vorn {

// The ticks over one fixed list of targets, seeded with the default
// selection. Selection is kept by id, so targets sharing an id are selected
// and deselected together.
class PlanSelection {
 public:
  // Keeps the targets in the order given and selects the preselected ones.
  explicit PlanSelection(std::vector<CleanTarget> targets);

  // Regenerable data of level safe or moderate, except clean commands of
  // unknown size (a command target of size 0), old toolchain versions and
  // targets a clean run would refuse (CleanTarget::refusal).
  static bool isPreselected(const CleanTarget& target);
  // Why the target is or is not preselected, in words (localized): the first
  // of the rule's conditions it fails, or that it meets them all.
  static std::string preselectionReason(const CleanTarget& target);

  // Flips the selection of the target at index; an index outside the list
  // changes nothing.
  void toggle(int index);

  // The selected targets, in list order.
  std::vector<CleanTarget> selectedTargets() const;

  const std::vector<CleanTarget>& targets() const { return targets_; }
  const std::set<std::string>& selectedIDs() const { return selectedIDs_; }

 private:
  std::vector<CleanTarget> targets_;
  std::set<std::string> selectedIDs_;
};

}  // namespace vorn
