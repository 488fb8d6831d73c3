#include "registry/prepare_registry.hpp"

#include "registry/cleaner_registry.hpp"
#include "util/text.hpp"

namespace vorn::PrepareRegistry {

const StringSet& protectedBundleIDs() {
  static const StringSet ids{
      "com.apple.dt.Xcode",    "com.google.android.studio",  "com.microsoft.VSCode",      "com.docker.docker",
      "com.googlecode.iterm2", "com.apple.Terminal",         "com.google.Chrome",         "com.apple.Safari",
      "org.mozilla.firefox",   "company.thebrowser.Browser", "com.apple.iphonesimulator",
  };
  return ids;
}

const StringSet& protectedNames() {
  static const StringSet names{
      "xcode",     "android studio", "visual studio code", "code",   "cursor",  "docker",
      "iterm",     "terminal",       "google chrome",      "safari", "firefox", "arc",
      "simulator", "vorn",
  };
  return names;
}

std::optional<std::string> brandPrefix(std::string_view bundleID) {
  const auto first = bundleID.find('.');
  if (first == std::string_view::npos || first == 0) return std::nullopt;
  const auto second = bundleID.find('.', first + 1);
  const auto vendor =
      bundleID.substr(first + 1, second == std::string_view::npos ? std::string_view::npos : second - first - 1);
  if (vendor.empty()) return std::nullopt;
  return std::string(bundleID.substr(0, first + 1 + vendor.size()));
}

bool isProtectedBundleID(std::string_view bundleID, const StringSet& bundleIDs, const StringSet& names) {
  if (bundleIDs.contains(bundleID)) return true;
  const auto brand = brandPrefix(bundleID);
  for (const auto& listed : bundleIDs) {
    if (bundleID.size() > listed.size() && bundleID.starts_with(listed) && bundleID[listed.size()] == '.') {
      return true;
    }
    if (brand && brandPrefix(listed) == brand) return true;
  }
  const auto pieces = splitDroppingEmpty(bundleID, '.');
  return !pieces.empty() && names.contains(lowercaseUnicode(pieces.back()));
}

bool isProtectedBundleID(std::string_view bundleID) {
  return isProtectedBundleID(bundleID, protectedBundleIDs(), protectedNames());
}

bool isProtectedName(std::string_view name) { return protectedNames().contains(lowercaseUnicode(name)); }

std::vector<std::filesystem::path> userAppDirs(const Environment& env) {
  return {"/Applications", env.home / "Applications"};
}

std::vector<std::filesystem::path> prepareProtectedPaths(const Environment& env) {
  return CleanerRegistry::protectedPaths(env);
}

}  // namespace vorn::PrepareRegistry
