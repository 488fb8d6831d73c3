#include "registry/registry_platform.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace vorn {
namespace {

TEST(RegistryPlatform, RawValues) {
  EXPECT_EQ(rawValue(RegistryPlatform::macos), "macos");
  EXPECT_EQ(rawValue(RegistryPlatform::linux), "linux");
  for (const auto p : {RegistryPlatform::macos, RegistryPlatform::linux}) {
    EXPECT_EQ(registryPlatformFromRaw(rawValue(p)), p);
  }
  for (const auto* raw : {"", "Linux", "macOS", "darwin", " linux", "linux "}) {
    EXPECT_EQ(registryPlatformFromRaw(raw), std::nullopt) << raw;
  }
}

TEST(RegistryPlatform, CurrentIsTheBuildPlatform) {
#if defined(__APPLE__)
  EXPECT_EQ(currentPlatform(), RegistryPlatform::macos);
#else
  EXPECT_EQ(currentPlatform(), RegistryPlatform::linux);
#endif
}

// Only Apple's tools are left out on Linux; macOS has every family.
TEST(RegistryPlatform, FamiliesThatApplyOnEachPlatform) {
  std::vector<Family> notOnLinux;
  for (const Family f : allFamilies()) {
    EXPECT_TRUE(familyApplies(f, RegistryPlatform::macos)) << rawValue(f);
    if (!familyApplies(f, RegistryPlatform::linux)) notOnLinux.push_back(f);
  }
  EXPECT_EQ(notOnLinux, (std::vector<Family>{Family::xcodeCore, Family::simulators, Family::cocoapods}));
}

}  // namespace
}  // namespace vorn
