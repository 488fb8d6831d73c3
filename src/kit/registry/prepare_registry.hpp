#pragma once

#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "model/environment.hpp"

namespace vorn {

// A set of texts that can be searched with a string_view.
using StringSet = std::set<std::string, std::less<>>;

// The fixed knowledge that keeps the prepare domain away from the developer's
// own tools: protected applications by identifier and by name, and the folders
// it may propose applications from.
namespace PrepareRegistry {

// The protected bundle identifiers and the protected application names (lower
// case). Built once on first use (thread-safe), immutable afterwards.
const StringSet& protectedBundleIDs();
const StringSet& protectedNames();

// The first two dot-separated pieces joined by "." ("com.apple" of
// "com.apple.dt.Xcode"); nothing when either of them is empty or missing.
std::optional<std::string> brandPrefix(std::string_view bundleID);

// Whether bundleID is protected by these sets: listed; a listed identifier
// followed by "." begins it (a helper or extension); it shares the brand of a
// listed identifier (the whole vendor is protected); or its last non-empty
// piece, lower-cased, is a listed name.
bool isProtectedBundleID(std::string_view bundleID, const StringSet& bundleIDs, const StringSet& names);

// The same rules with the registry's own sets.
bool isProtectedBundleID(std::string_view bundleID);

// Whether name, lower-cased, is one of protectedNames().
bool isProtectedName(std::string_view name);

// The folders whose applications may be proposed for removal: "/Applications",
// then the home folder's "Applications".
std::vector<std::filesystem::path> userAppDirs(const Environment& env);

// The folders no prepare-domain clean may delete: exactly the clean domain's
// protected paths; the prepare domain adds none of its own.
std::vector<std::filesystem::path> prepareProtectedPaths(const Environment& env);

}  // namespace PrepareRegistry
}  // namespace vorn
