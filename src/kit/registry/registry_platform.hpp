#pragma once

#include <optional>
#include <string_view>

#include "model/family.hpp"

namespace vorn {

// Which operating system's folders the cleaner catalogue names. Either table
// can be built on any machine, so a Mac home folder on a mounted disk or in a
// backup can be scanned from Linux, and tests can check both.
enum class RegistryPlatform { macos, linux };

// The platform this program was built for: macOS on Apple systems, Linux on
// every other (other Unix systems keep their tools' folders where Linux does).
constexpr RegistryPlatform currentPlatform() {
#if defined(__APPLE__)
  return RegistryPlatform::macos;
#else
  return RegistryPlatform::linux;
#endif
}

// "macos" and "linux"; construction from a raw string is exact and
// case-sensitive.
std::string_view rawValue(RegistryPlatform platform);
std::optional<RegistryPlatform> registryPlatformFromRaw(std::string_view raw);

// Whether anything of the family can exist on platform: Xcode, its simulators
// and CocoaPods (whose pods build for Apple systems) only on macOS, every other
// family on both. The catalogue keeps their rows in both tables; this is what
// a front end offers to switch on.
bool familyApplies(Family family, RegistryPlatform platform = currentPlatform());

}  // namespace vorn
