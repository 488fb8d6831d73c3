#include "domain.hpp"

#include <algorithm>
#include <chrono>
#include <memory>

#include "engine/clean_service.hpp"
#include "engine/process_probe.hpp"
#include "history_command.hpp"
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
  ScanProgressCallback told = progress;
  // What each cleaner found is told restricted as the result is.
  if (only_ && progress) {
    told = [this, &progress](const ScanProgress& p) {
      ScanProgress kept = p;
      if (p.latest) {
        auto latest = std::make_shared<std::vector<CleanTarget>>(*p.latest);
        std::erase_if(*latest, [this](const CleanTarget& t) { return !only_->contains(t.family()); });
        kept.latest = std::move(latest);
      }
      progress(kept);
    };
  }
  std::vector<CleanTarget> targets = scan_(told);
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

ExecutionReport cleanRecorded(const Domain& domain, const CliHistory& history, const std::vector<CleanTarget>& targets,
                              DryRun dryRun, Force force, CleanControl& control,
                              const std::function<void(RunRecord&)>& amend) {
  if (dryRun == DryRun::yes) return domain.clean(targets, dryRun, force, &control);
  control.expect(targets.size());
  const PerTargetOutcome outcome = cleanTargetByTarget(
      targets, [&](const std::vector<CleanTarget>& one) { return domain.clean(one, dryRun, force, &control); });
  RunRecord run = makeRunRecord(outcome, history.source(), std::chrono::system_clock::now());
  if (amend) amend(run);
  history.recordRun(run);
  return outcome.report;
}

}  // namespace vorn::cli
