#include "registry/registry_platform.hpp"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace vorn
