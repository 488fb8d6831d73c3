#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "model/risk.hpp"

namespace vorn {

// The category under which targets are grouped, counted and switched on or
// off. Declaration order is the order of allFamilies().
enum class Family {
  xcodeCore,
  simulators,
  cocoapods,
  flutterDart,
  androidGradle,
  jsPackages,
  devMisc,
  perProject,
  macosGeneral,
  docker,
  appLeftovers,
  unusedApps,
  dotNet,
  reactNative,
  webBuild,
  jvm,
  python,
  gameEngines,
  otherLangs,
  oldToolchains,  // old versions kept by language version managers; prepare domain only
  otherCaches,    // folders of the user's cache folder that no catalogue row names
};

std::string_view rawValue(Family family);
template <>
std::optional<Family> fromRawValue<Family>(std::string_view raw);

// Lenient lookup of a family name typed by a person ("Docker", ".NET", "py").
std::optional<Family> familyFromAlias(std::string_view alias);
// The names familyFromAlias accepts (lower case), in lookup order.
std::span<const std::pair<std::string_view, Family>> familyAliases();

// The 21 families in declaration order.
std::span<const Family> allFamilies();
// The 18 families of the clean domain: all but appLeftovers, unusedApps and
// oldToolchains, which belong to the prepare domain.
std::span<const Family> cleanDomainFamilies();

// Localized name, looked up anew on every call ("family." + raw value; on
// systems other than macOS "family." + raw value + ".linux" where the tables
// have that).
std::string displayName(Family family);
// Name of the family's symbol image.
std::string_view iconName(Family family);
// Processes whose running makes removal of the family's data unsafe.
std::span<const std::string_view> guardedProcesses(Family family);

}  // namespace vorn
