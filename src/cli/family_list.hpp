#pragma once

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "model/family.hpp"

namespace vorn::cli {

// Family names as a person types them on the command line.
struct FamilyList {
  std::set<Family> families;
  std::vector<std::string> unknown;  // the names that named no family, as typed

  // Each name is looked up as an alias first (any letter case), then as a
  // family's own raw value (exact). Surrounding white space is ignored and
  // blank names are passed over.
  static FamilyList parse(const std::vector<std::string>& names);
};

// The name a person would type for the family: its first alias.
std::string_view typedName(Family family);

// Every accepted name for an error message: the aliases, then the raw values.
std::string acceptedFamilyNames();

}  // namespace vorn::cli
