#pragma once

#include <filesystem>
#include <vector>

#include "cleaners/cleaner.hpp"
#include "model/environment.hpp"

namespace vorn::CleanerRegistry {

// Every cleaner of the clean domain for env, in catalogue order: 103, or 102
// when env has no Flutter SDK cache. Families are not filtered here. Builds
// values only (the clock is read once, for the per-project cleaner's age test).
CleanerList makeCleaners(const Environment& env);

// The folders below env.home that no clean run may delete, in order.
std::vector<std::filesystem::path> protectedPaths(const Environment& env);

}  // namespace vorn::CleanerRegistry
