#include "app_model.hpp"

#include <QCoreApplication>
#include <QPromise>
#include <QThread>
#include <algorithm>
#include <array>
#include <utility>

#include "engine/plan_selection.hpp"
#include "min_version_download.hpp"
#include "model/config.hpp"
#include "util/build_settings.hpp"
#include "util/l10n.hpp"
#include "util/version.hpp"

namespace vorn {
namespace {

constexpr std::array kDomains{AppModel::Domain::clean, AppModel::Domain::prepare};

// Scans that were cancelled but have not returned yet keep their threads;
// the bound only guards against runaway thread creation.
constexpr int kMaxWorkThreads = 256;

// A pool's thread that has had nothing to do for this long ends: the tray
// runs for days, and threads kept for the next scan would idle all along.
constexpr int kIdleThreadExpiryMs = 3000;

// Runs work on pool and hands its result to apply on context's thread.
// Neither work nor the result touch context from the worker; the model waits
// for its pools before it goes, so context outlives the posted call.
template <class Work, class Apply>
void inBackground(QThreadPool& pool, QObject* context, Work work, Apply apply) {
  pool.start([context, work = std::move(work), apply = std::move(apply)]() mutable {
    auto result = work();
    QMetaObject::invokeMethod(
        context, [apply = std::move(apply), result = std::move(result)]() mutable { apply(std::move(result)); },
        Qt::QueuedConnection);
  });
}

// A run's report and the targets that were gone before it began.
struct RunOutcome {
  ExecutionReport report;
  std::vector<std::string> gone;
};

}  // namespace

std::span<const AppModel::Domain> AppModel::allDomains() { return kDomains; }

AppModel::AppModel(AppServices services, std::optional<VersionGate> versionGate, ServiceFactory rebuild,
                   QObject* parent)
    : QObject(parent),
      services_(std::move(services)),
      versionGate_(std::move(versionGate)),
      rebuild_(std::move(rebuild)) {
  workPool_.setMaxThreadCount(kMaxWorkThreads);
  cleanPool_.setMaxThreadCount(1);
  workPool_.setExpiryTimeout(kIdleThreadExpiryMs);
  cleanPool_.setExpiryTimeout(kIdleThreadExpiryMs);
  // Removal is what the user is waiting for; it goes before background work.
  cleanPool_.setThreadPriority(QThread::HighPriority);
  // A few times a second while a clean runs: often enough to follow, seldom
  // enough to cost nothing.
  cleanProgressTimer_.setInterval(250);
  connect(&cleanProgressTimer_, &QTimer::timeout, this, [this] {
    if (cleanControl_) setCleanProgress(cleanControl_->progress());
  });
  configProblem_ = Config::read(Environment::currentHome()).problem;
}

AppModel::AppModel(const Environment& env, ServiceFactory factory, QObject* parent)
    : AppModel(factory(env), liveVersionGate(), factory, parent) {
  configProblem_ = env.configProblem;
  refreshDisk();
}

AppModel::~AppModel() {
  // Workers post their results to this object; none may outlive it.
  cleanPool_.waitForDone();
  workPool_.waitForDone();
}

VersionGate AppModel::liveVersionGate() {
  // A build without a minimum-version address never asks and never reads an
  // earlier cached answer: nothing can lock it.
  if (BuildSettings::minVersionUrl.empty()) return VersionGate(currentVersion(), nullptr, {});
  return VersionGate(currentVersion(), VersionGate::liveStore(), MinVersionDownload::live());
}

std::string AppModel::currentVersion() {
  const QString version = QCoreApplication::applicationVersion();
  return version.isEmpty() ? std::string(VORNKit::version) : version.toStdString();
}

void AppModel::setDomain(Domain domain) {
  if (domain_ == domain) return;
  domain_ = domain;
  emit domainChanged(domain_);
}

void AppModel::setTargets(std::vector<CleanTarget> targets) {
  targets_ = std::move(targets);
  emit targetsChanged();
}

void AppModel::setSelectedIDs(std::set<std::string> ids) {
  if (selectedIDs_ == ids) return;
  selectedIDs_ = std::move(ids);
  emit selectedIDsChanged();
}

void AppModel::setPhase(Phase phase) {
  if (phase_ == phase) return;
  phase_ = phase;
  emit phaseChanged(phase_);
}

void AppModel::setLastReport(std::optional<ExecutionReport> report) {
  if (!lastReport_ && !report) return;
  lastReport_ = std::move(report);
  emit lastReportChanged();
}

void AppModel::setDisk(std::optional<DiskSpace> disk) {
  if (disk_ == disk) return;
  disk_ = disk;
  emit diskChanged();
}

void AppModel::setUpdateRequired(bool updateRequired) {
  if (updateRequired_ == updateRequired) return;
  updateRequired_ = updateRequired;
  emit updateRequiredChanged(updateRequired_);
}

void AppModel::setScanProgress(const ScanProgress& progress) {
  scanProgress_ = progress;
  emit scanProgressChanged(scanProgress_);
}

bool AppModel::needsOnboarding() const { return !Config::exists(Environment::currentHome()); }

ScanSummary AppModel::summary() const { return Reporter::summarize(targets_); }

std::vector<CleanTarget> AppModel::selectedTargets() const {
  std::vector<CleanTarget> selected;
  for (const auto& target : targets_) {
    if (selectedIDs_.contains(target.id())) selected.push_back(target);
  }
  return selected;
}

QFuture<void> AppModel::startScan() {
  if (cleanRunning()) return QtFuture::makeReadyFuture();
  if (scanTask_) scanTask_->cancelled = true;
  scanTask_ = std::make_shared<ScanTask>();
  return runScan(scanTask_);
}

QFuture<void> AppModel::scan() {
  if (cleanRunning()) return QtFuture::makeReadyFuture();
  return runScan(std::make_shared<ScanTask>());
}

QFuture<void> AppModel::runScan(std::shared_ptr<ScanTask> task) {
  task->cleanEpoch = cleanEpoch_;
  setPhase(Phase::scanning);
  setLastReport(std::nullopt);
  setScanProgress({});
  ++scansRunning_;

  auto promise = std::make_shared<QPromise<void>>();
  promise->start();
  QFuture<void> future = promise->future();
  // A copy, so that a reload during the scan does not affect it.
  const DomainService service = domain_ == Domain::clean ? services_.clean : services_.prepare;
  // The scanner calls back from its own threads; each report is handed to the
  // main thread and counts only while its scan still does.
  ScanProgressCallback onProgress = [this, task](const ScanProgress& progress) {
    QMetaObject::invokeMethod(
        this,
        [this, task, progress] {
          if (!task->cancelled) setScanProgress(progress);
        },
        Qt::QueuedConnection);
  };
  inBackground(
      workPool_, this, [service, onProgress = std::move(onProgress)] { return service.scanLargestFirst(onProgress); },
      [this, task = std::move(task), promise](std::vector<CleanTarget> found) {
        finishScan(*task, std::move(found));
        promise->finish();
      });
  return future;
}

void AppModel::finishScan(const ScanTask& task, std::vector<CleanTarget> found) {
  --scansRunning_;
  if (task.cancelled || task.cleanEpoch != cleanEpoch_ || cleanRunning()) {
    // Whoever cancelled this scan has already moved the phase on (a newer
    // scan, cancelScan(), a clean run); only a phase left scanning with no
    // scan behind it returns to idle.
    if (phase_ == Phase::scanning && scansRunning_ == 0) setPhase(Phase::idle);
    return;
  }
  std::set<std::string> selected = PlanSelection(found).selectedIDs();
  scannedAt_ = std::chrono::system_clock::now();
  setTargets(std::move(found));
  setSelectedIDs(std::move(selected));
  refreshDisk();
  setPhase(Phase::idle);
}

void AppModel::cancelScan() {
  if (scanTask_) scanTask_->cancelled = true;
  if (phase_ == Phase::scanning) setPhase(Phase::idle);
}

void AppModel::clearResults() {
  cancelScan();
  scannedAt_.reset();
  setTargets({});
  setSelectedIDs({});
  setLastReport(std::nullopt);
}

void AppModel::toggle(const std::string& id) {
  std::set<std::string> ids = selectedIDs_;
  if (!ids.erase(id)) ids.insert(id);
  setSelectedIDs(std::move(ids));
}

QFuture<void> AppModel::run(DryRun dryRun, Force force) {
  // The defaults in force lack the user's exclusions.
  if (!configProblem_.empty()) return QtFuture::makeReadyFuture();
  ++cleansRunning_;
  ++cleanEpoch_;
  auto control = std::make_shared<CleanControl>();
  cleanControl_ = control;
  setCleanProgress({});
  setPhase(Phase::cleaning);
  cleanProgressTimer_.start();
  auto promise = std::make_shared<QPromise<void>>();
  promise->start();
  QFuture<void> future = promise->future();
  const DomainService service = domain_ == Domain::clean ? services_.clean : services_.prepare;
  inBackground(
      cleanPool_, this,
      [service, targets = selectedTargets(), dryRun, force, control] {
        // What is already gone is said so, never counted as freed: a run of
        // nothing but such targets does nothing and is recorded as nothing.
        RunOutcome outcome;
        std::vector<CleanTarget> present;
        for (const auto& t : targets) {
          if (service.isGone && service.isGone(t)) {
            outcome.gone.push_back(t.id());
          } else {
            present.push_back(t);
          }
        }
        outcome.report = service.run(present, dryRun, force, control.get());
        if (outcome.report.refused.empty()) {
          for (const auto& id : outcome.gone) outcome.report.skipped.push_back({id, L10n::t("run.skip.alreadyGone")});
        } else {
          outcome.gone.clear();
        }
        return outcome;
      },
      [this, promise, control](RunOutcome outcome) {
        const ExecutionReport& report = outcome.report;
        // A run started since owns the control by now.
        if (cleanControl_ == control) {
          setCleanProgress(control->progress());
          cleanControl_.reset();
          cleanProgressTimer_.stop();
        }
        finishRun(report, outcome.gone);
        promise->finish();
      });
  return future;
}

void AppModel::stopClean() {
  if (cleanControl_) cleanControl_->requestStop();
}

void AppModel::setCleanProgress(const CleanProgress& progress) {
  if (progress == cleanProgress_) return;
  cleanProgress_ = progress;
  emit cleanProgressChanged(cleanProgress_);
}

void AppModel::finishRun(const ExecutionReport& report, const std::vector<std::string>& gone) {
  --cleansRunning_;
  ++cleanEpoch_;
  setLastReport(report);
  std::set<std::string> removed(report.deleted.begin(), report.deleted.end());
  removed.insert(report.partial.begin(), report.partial.end());
  removed.insert(gone.begin(), gone.end());
  std::vector<CleanTarget> kept = targets_;
  if (std::erase_if(kept, [&](const CleanTarget& t) { return removed.contains(t.id()); }) > 0) {
    setTargets(std::move(kept));
  }
  std::set<std::string> selected = selectedIDs_;
  std::erase_if(selected, [&](const std::string& id) { return removed.contains(id); });
  setSelectedIDs(std::move(selected));
  refreshDisk();
  if (!cleanRunning()) setPhase(Phase::done);
}

QFuture<std::set<Family>> AppModel::detectCategories() {
  auto promise = std::make_shared<QPromise<std::set<Family>>>();
  promise->start();
  QFuture<std::set<Family>> future = promise->future();
  inBackground(
      workPool_, this, [detect = services_.detectFamilies] { return detect ? detect() : std::set<Family>{}; },
      [this, promise](std::set<Family> families) {
        emit categoriesDetected(families);
        promise->addResult(std::move(families));
        promise->finish();
      });
  return future;
}

QFuture<void> AppModel::checkMinimumVersion() {
  if (!versionGate_) return QtFuture::makeReadyFuture();
  auto promise = std::make_shared<QPromise<void>>();
  promise->start();
  QFuture<void> future = promise->future();
  inBackground(
      workPool_, this, [gate = *versionGate_] { return gate.verdict(); },
      [this, promise](VersionGate::Verdict verdict) {
        requiredVersion_ = std::move(verdict.minimum);
        setUpdateRequired(verdict.status == VersionStatus::mustUpdate);
        promise->finish();
      });
  return future;
}

void AppModel::completeOnboarding(const std::optional<std::set<Family>>& enabledFamilies,
                                  const std::optional<std::vector<std::string>>& projectRoots) {
  const auto home = Environment::currentHome();
  Config config = Config::load(home);
  if (projectRoots) config.projectRoots = *projectRoots;
  if (enabledFamilies) {
    std::vector<std::string> raw;
    for (const Family family : *enabledFamilies) raw.emplace_back(rawValue(family));
    std::sort(raw.begin(), raw.end());
    config.enabledFamilies = std::move(raw);
  } else {
    config.enabledFamilies.reset();
  }
  // Unsaved, the file stays missing and onboarding is simply offered again.
  static_cast<void>(config.save(home));
  reloadConfig();
}

void AppModel::reloadConfig() {
  const Environment env = Environment::live();
  services_ = rebuild_(env);
  setConfigProblem(env.configProblem);
  refreshDisk();
}

void AppModel::setConfigProblem(std::string problem) {
  if (configProblem_ == problem) return;
  configProblem_ = std::move(problem);
  emit configProblemChanged();
}

void AppModel::noteConfigKept(std::filesystem::path keptAs) {
  configKeptAs_ = std::move(keptAs);
  emit configProblemChanged();
}

void AppModel::refreshDisk() { setDisk(DiskSpace::current(Environment::currentHome())); }

}  // namespace vorn
