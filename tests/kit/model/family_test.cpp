#include "model/family.hpp"

#include <algorithm>

#include <gtest/gtest.h>

#include "util/l10n.hpp"

namespace vorn {
namespace {

TEST(Family, RawValuesRoundTripInDeclarationOrder) {
  ASSERT_EQ(allFamilies().size(), 21u);
  EXPECT_EQ(rawValue(allFamilies().front()), "xcodeCore");
  EXPECT_EQ(rawValue(allFamilies().back()), "otherCaches");
  for (const Family f : allFamilies()) EXPECT_EQ(fromRawValue<Family>(rawValue(f)), f);
  EXPECT_EQ(fromRawValue<Family>("docker"), Family::docker);
  EXPECT_EQ(fromRawValue<Family>("Docker"), std::nullopt);
}

TEST(Family, AliasLookup) {
  const std::vector<std::pair<std::string, std::optional<Family>>> cases{
      {"Docker", Family::docker},
      {"DOCKER", Family::docker},
      {" docker", std::nullopt},
      {".NET", Family::dotNet},
      {"xcodecore", std::nullopt},
      {"xcodeCore", std::nullopt},
      {"devMisc", Family::devMisc},
      {"py", Family::python},
      {"Kotlin", Family::jvm},
      {"leftovers", Family::appLeftovers},
      {"apps", Family::unusedApps},
      {"", std::nullopt},
      {"Toolchains", Family::oldToolchains},
      {"Caches", Family::otherCaches},
  };
  for (const auto& [alias, expected] : cases) EXPECT_EQ(familyFromAlias(alias), expected) << alias;
}

TEST(Family, PublishedAliasesAreTheOnesTheLookupAccepts) {
  ASSERT_EQ(familyAliases().size(), 28u);
  for (const auto& [alias, family] : familyAliases()) EXPECT_EQ(familyFromAlias(alias), family) << alias;
  // Every family can be named by some alias.
  for (const Family f : allFamilies()) {
    EXPECT_TRUE(std::ranges::any_of(familyAliases(), [f](const auto& entry) { return entry.second == f; }))
        << rawValue(f);
  }
}

TEST(Family, CleanDomainLeavesOutThePrepareFamilies) {
  const auto domain = cleanDomainFamilies();
  ASSERT_EQ(domain.size(), 18u);
  EXPECT_EQ(domain[0], Family::xcodeCore);
  EXPECT_EQ(domain[1], Family::simulators);
  EXPECT_EQ(domain[10], Family::dotNet);
  for (const Family f : domain) {
    EXPECT_NE(f, Family::appLeftovers);
    EXPECT_NE(f, Family::unusedApps);
    EXPECT_NE(f, Family::oldToolchains);
  }
  EXPECT_EQ(domain.back(), Family::otherCaches);
}

TEST(Family, IconsGuardedProcessesAndNames) {
  EXPECT_EQ(iconName(Family::xcodeCore), "hammer");
  EXPECT_EQ(iconName(Family::docker), "shippingbox.fill");
  ASSERT_EQ(guardedProcesses(Family::androidGradle).size(), 4u);
  EXPECT_EQ(guardedProcesses(Family::androidGradle)[2], "qemu-system-aarch64");
  EXPECT_TRUE(guardedProcesses(Family::python).empty());
  EXPECT_EQ(displayName(Family::jvm), L10n::t("family.jvm"));
#if !defined(__APPLE__)
  // The family that holds the trash, editors' caches and logs is not called
  // after macOS elsewhere; its raw value stays.
  EXPECT_EQ(displayName(Family::macosGeneral), L10n::t("family.macosGeneral.linux"));
  EXPECT_NE(displayName(Family::macosGeneral), L10n::t("family.macosGeneral"));
  EXPECT_EQ(rawValue(Family::macosGeneral), "macosGeneral");
#endif
  EXPECT_NE(displayName(Family::jvm), "family.jvm");
}

}  // namespace
}  // namespace vorn
