#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "cleaners/cleaner.hpp"
#include "engine/process_probe.hpp"
#include "model/environment.hpp"
#include "prepare/app_metadata.hpp"
#include "prepare/sim_runtime.hpp"
#include "registry/prepare_registry.hpp"

namespace vorn::PrepareRegistry {

// The three prepare-domain detectors, in this order: orphaned leftovers,
// unused applications, old simulator runtimes. Installed applications are
// looked up in appIndexDirs, or when absent in the standard folders of
// env.home; unused applications are proposed from userAppDirs(env).
CleanerList makePreparers(const Environment& env, int olderThanMonths, std::chrono::system_clock::time_point now,
                          std::shared_ptr<const AppMetadata> metadata,
                          std::function<std::vector<SimRuntime>()> simLister,
                          const std::optional<std::vector<std::filesystem::path>>& appIndexDirs,
                          std::shared_ptr<const ProcessProbe> probe);

}  // namespace vorn::PrepareRegistry
