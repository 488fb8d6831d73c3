#include "model/family.hpp"

#include <array>
#include <vector>

#include "util/l10n.hpp"
#include "util/text.hpp"

namespace vorn {
namespace {

struct FamilyInfo {
  Family family;
  std::string_view raw;
  std::string_view icon;
  std::span<const std::string_view> guarded;
};

constexpr std::array<std::string_view, 1> xcodeProcs{"Xcode"};
constexpr std::array<std::string_view, 2> simulatorProcs{"Xcode", "Simulator"};
constexpr std::array<std::string_view, 1> dartProcs{"dart"};
constexpr std::array<std::string_view, 4> androidProcs{"studio", "qemu-system-x86_64", "qemu-system-aarch64", "java"};
constexpr std::array<std::string_view, 2> dockerProcs{"Docker", "com.docker.backend"};
constexpr std::array<std::string_view, 2> gameProcs{"Unity", "UnrealEditor"};

constexpr std::array<FamilyInfo, 21> families{{
    {Family::xcodeCore, "xcodeCore", "hammer", xcodeProcs},
    {Family::simulators, "simulators", "iphone", simulatorProcs},
    {Family::cocoapods, "cocoapods", "shippingbox", {}},
    {Family::flutterDart, "flutterDart", "bird", dartProcs},
    {Family::androidGradle, "androidGradle", "cube", androidProcs},
    {Family::jsPackages, "jsPackages", "cube.box", {}},
    {Family::devMisc, "devMisc", "wrench.and.screwdriver", {}},
    {Family::perProject, "perProject", "folder", {}},
    {Family::macosGeneral, "macosGeneral", "internaldrive", {}},
    {Family::docker, "docker", "shippingbox.fill", dockerProcs},
    {Family::appLeftovers, "appLeftovers", "trash", {}},
    {Family::unusedApps, "unusedApps", "app.dashed", {}},
    {Family::dotNet, "dotNet", "cube.transparent", {}},
    {Family::reactNative, "reactNative", "atom", {}},
    {Family::webBuild, "webBuild", "globe", {}},
    {Family::jvm, "jvm", "cup.and.saucer", {}},
    {Family::python, "python", "terminal", {}},
    {Family::gameEngines, "gameEngines", "gamecontroller", gameProcs},
    {Family::otherLangs, "otherLangs", "curlybraces", {}},
    {Family::oldToolchains, "oldToolchains", "hammer", {}},
    {Family::otherCaches, "otherCaches", "archivebox", {}},
}};

constexpr std::array<std::pair<std::string_view, Family>, 28> aliases{{
    {"xcode", Family::xcodeCore},
    {"gradle", Family::androidGradle},
    {"flutter", Family::flutterDart},
    {"js", Family::jsPackages},
    {"projects", Family::perProject},
    {"macos", Family::macosGeneral},
    {"simulators", Family::simulators},
    {"cocoapods", Family::cocoapods},
    {"docker", Family::docker},
    {"devmisc", Family::devMisc},
    {"leftovers", Family::appLeftovers},
    {"apps", Family::unusedApps},
    {"dotnet", Family::dotNet},
    {".net", Family::dotNet},
    {"rn", Family::reactNative},
    {"reactnative", Family::reactNative},
    {"web", Family::webBuild},
    {"jvm", Family::jvm},
    {"scala", Family::jvm},
    {"kotlin", Family::jvm},
    {"python", Family::python},
    {"py", Family::python},
    {"games", Family::gameEngines},
    {"unity", Family::gameEngines},
    {"unreal", Family::gameEngines},
    {"langs", Family::otherLangs},
    {"toolchains", Family::oldToolchains},
    {"caches", Family::otherCaches},
}};

constexpr bool isPrepareFamily(Family f) {
  return f == Family::appLeftovers || f == Family::unusedApps || f == Family::oldToolchains;
}

const FamilyInfo& info(Family family) { return families.at(static_cast<size_t>(family)); }

constexpr std::array<Family, families.size()> all = [] {
  std::array<Family, families.size()> list{};
  for (size_t i = 0; i < families.size(); ++i) list[i] = families[i].family;
  return list;
}();

constexpr std::array<Family, 18> cleanDomain = [] {
  std::array<Family, 18> list{};
  size_t n = 0;
  for (const auto& f : families) {
    if (!isPrepareFamily(f.family)) list[n++] = f.family;
  }
  return list;
}();

}  // namespace

std::string_view rawValue(Family family) { return info(family).raw; }

template <>
std::optional<Family> fromRawValue<Family>(std::string_view raw) {
  for (const auto& f : families) {
    if (f.raw == raw) return f.family;
  }
  return std::nullopt;
}

std::optional<Family> familyFromAlias(std::string_view alias) {
  const std::string lowered = lowercaseUnicode(alias);
  for (const auto& [name, family] : aliases) {
    if (name == lowered) return family;
  }
  return std::nullopt;
}

std::span<const std::pair<std::string_view, Family>> familyAliases() { return aliases; }

std::span<const Family> allFamilies() { return all; }
std::span<const Family> cleanDomainFamilies() { return cleanDomain; }

std::string displayName(Family family) {
  const std::string key = "family." + std::string(rawValue(family));
#if !defined(__APPLE__)
  // A family whose name speaks of macOS has a name of its own elsewhere
  // (macosGeneral holds the trash, editors' caches and logs on Linux too).
  const std::string local = key + ".linux";
  if (std::string text = L10n::t(local); text != local) return text;
#endif
  return L10n::t(key);
}
std::string_view iconName(Family family) { return info(family).icon; }
std::span<const std::string_view> guardedProcesses(Family family) { return info(family).guarded; }

}  // namespace vorn
