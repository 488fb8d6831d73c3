#include "registry/registry_platform.hpp"

namespace vorn {

std::string_view rawValue(RegistryPlatform platform) {
  switch (platform) {
    case RegistryPlatform::macos:
      return "macos";
    case RegistryPlatform::linux:
      return "linux";
  }
  return "";
}

std::optional<RegistryPlatform> registryPlatformFromRaw(std::string_view raw) {
  for (const auto p : {RegistryPlatform::macos, RegistryPlatform::linux}) {
    if (rawValue(p) == raw) return p;
  }
  return std::nullopt;
}

bool familyApplies(Family family, RegistryPlatform platform) {
  if (platform == RegistryPlatform::macos) return true;
  return family != Family::xcodeCore && family != Family::simulators && family != Family::cocoapods;
}

}  // namespace vorn
