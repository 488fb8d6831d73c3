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
#include "prepare/sandbox_probe.hpp"
#include "prepare/sim_runtime.hpp"
#include "prepare/system_folders.hpp"
#include "registry/prepare_registry.hpp"

namespace vorn::PrepareRegistry {

// The prepare-domain detectors, in this order: orphaned leftovers, unused
// applications, old simulator runtimes, then the leftovers of removed Flatpak
// applications and snaps, and old toolchain versions. Installed applications are looked up in
// appIndexDirs, or when absent in the standard folders of env.home; unused
// applications are proposed from userAppDirs(env). Each detector looks only
// where its own folders are, so on a system without them it finds nothing.
// system: where the system's Flatpak and snap folders are; a null sandbox
// probe means the live one.
CleanerList makePreparers(const Environment& env, int olderThanMonths, std::chrono::system_clock::time_point now,
                          std::shared_ptr<const AppMetadata> metadata,
                          std::function<std::vector<SimRuntime>()> simLister,
                          const std::optional<std::vector<std::filesystem::path>>& appIndexDirs,
                          std::shared_ptr<const ProcessProbe> probe, const SystemFolders& system = {},
                          std::shared_ptr<const SandboxProbe> sandbox = {});

}  // namespace vorn::PrepareRegistry
