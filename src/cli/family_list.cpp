#include "family_list.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "util/text.hpp"

namespace vorn::cli {

FamilyList FamilyList::parse(const std::vector<std::string>& names) {
  FamilyList list;
  for (const auto& name : names) {
    const std::string_view trimmed = trimWhitespace(name);
    if (trimmed.empty()) continue;
    if (const auto byAlias = familyFromAlias(trimmed)) {
      list.families.insert(*byAlias);
    } else if (const auto byRaw = fromRawValue<Family>(trimmed)) {
      list.families.insert(*byRaw);
    } else {
      list.unknown.emplace_back(trimmed);
    }
  }
  return list;
}

std::string_view typedName(Family family) {
  for (const auto& [alias, f] : familyAliases()) {
    if (f == family) return alias;
  }
  return rawValue(family);
}

std::string acceptedFamilyNames() {
  std::vector<std::string_view> aliases;
  for (const auto& entry : familyAliases()) aliases.push_back(entry.first);
  std::vector<std::string_view> raws;
  for (const Family f : allFamilies()) raws.push_back(rawValue(f));
  return fmt::format("{} (in any letter case), or a family's own name: {}", fmt::join(aliases, ", "),
                     fmt::join(raws, ", "));
}

}  // namespace vorn::cli
