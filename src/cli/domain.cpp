#include "domain.hpp"

#include <algorithm>
#include <chrono>
#include <memory>

#include "engine/clean_service.hpp"
#include "engine/process_probe.hpp"
#include "platform/process.hpp"
#include "prepare/prepare_service.hpp"

namespace vorn::cli {
namespace {

// As the tray application counts them: an application unused for six months is unused.
constexpr int kUnusedAfterMonths = 6;

}  // namespace

RunCommand cleanCommandRunner(const Environment& env) {
  return [variables = Executor::commandVariables(env)](const std::string& commandLine) -> std::int32_t {
    const ProcessResult result = runProcess("/bin/sh", {"-c", commandLine}, StdStreams::outputToError, variables);
    return result.started ? result.exitStatus : -1;
  };
}

Domain::Domain(DomainKind kind, const Environment& env, std::optional<std::set<Family>> only,
               RegistryPlatform platform) {
  auto probe = std::make_shared<LiveProcessProbe>();
  if (kind == DomainKind::clean) {
    Environment restricted = env;
    if (only) restricted.enabledFamilies = only;
    const CleanService service(restricted, probe, cleanCommandRunner(restricted.resolved()), platform);
    scan_ = [service](const ScanProgressCallback& progress) { return service.scan(progress); };
    clean_ = [service](const std::vector<CleanTarget>& targets, DryRun dryRun, Force force, CleanControl* control) {
      return service.clean(targets, dryRun, force, control);
    };
  } else {
    const PrepareService service(env, probe, cleanCommandRunner(env.resolved()), kUnusedAfterMonths,
                                 std::chrono::system_clock::now(), nullptr);
    scan_ = [service](const ScanProgressCallback& progress) { return service.scan(progress); };
    clean_ = [service](const std::vector<CleanTarget>& targets, DryRun dryRun, Force force, CleanControl* control) {
      return service.clean(targets, dryRun, force, control);
    };
    only_ = std::move(only);
  }
}

std::vector<CleanTarget> Domain::scan(const ScanProgressCallback& progress) const {
  std::vector<CleanTarget> targets = scan_(progress);
  if (only_) std::erase_if(targets, [this](const CleanTarget& t) { return !only_->contains(t.family()); });
  // As the application model orders them: largest first, ties in the order
  // the service returned them.
  std::ranges::stable_sort(targets, std::ranges::greater{}, &CleanTarget::sizeBytes);
  return targets;
}

ExecutionReport Domain::clean(const std::vector<CleanTarget>& targets, DryRun dryRun, Force force,
                              CleanControl* control) const {
  return clean_(targets, dryRun, force, control);
}

}  // namespace vorn::cli
