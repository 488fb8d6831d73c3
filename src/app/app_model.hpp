#pragma once

#include <QFuture>
#include <QMetaType>
#include <QObject>
#include <QThreadPool>
#include <QTimer>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "app_services.hpp"
#include "engine/clean_control.hpp"
#include "engine/executor.hpp"
#include "engine/scanner.hpp"
#include "model/clean_target.hpp"
#include "model/environment.hpp"
#include "model/family.hpp"
#include "model/scan_summary.hpp"
#include "platform/disk_space.hpp"
#include "versiongate/version_gate.hpp"

namespace vorn {

// The one observable object behind the tray application's views: the state
// they show and every operation they trigger. It owns the services of both
// domains and the minimum-version gate and decides which service serves the
// current domain.
//
// The model belongs to the main thread: its properties are read and written
// there, its operations are called there and every signal is emitted there.
// Scans, clean runs, family detection and the version check run on worker
// threads and hand their results back to the main thread, so the event loop
// never waits for them. Destroying the model waits for the work it started.
class AppModel final : public QObject {
  Q_OBJECT
  Q_PROPERTY(Domain domain READ domain WRITE setDomain NOTIFY domainChanged)
  Q_PROPERTY(std::vector<vorn::CleanTarget> targets READ targets WRITE setTargets NOTIFY targetsChanged)
  Q_PROPERTY(std::set<std::string> selectedIDs READ selectedIDs WRITE setSelectedIDs NOTIFY selectedIDsChanged)
  Q_PROPERTY(Phase phase READ phase WRITE setPhase NOTIFY phaseChanged)
  Q_PROPERTY(
      std::optional<vorn::ExecutionReport> lastReport READ lastReport WRITE setLastReport NOTIFY lastReportChanged)
  Q_PROPERTY(std::optional<vorn::DiskSpace> disk READ disk WRITE setDisk NOTIFY diskChanged)
  Q_PROPERTY(bool updateRequired READ updateRequired NOTIFY updateRequiredChanged)
  Q_PROPERTY(vorn::ScanProgress scanProgress READ scanProgress NOTIFY scanProgressChanged)
  Q_PROPERTY(vorn::CleanProgress cleanProgress READ cleanProgress NOTIFY cleanProgressChanged)

 public:
  // Which service scans and cleans.
  enum class Domain { clean, prepare };
  Q_ENUM(Domain)
  // What the model is doing.
  enum class Phase { idle, scanning, cleaning, done };
  Q_ENUM(Phase)

  // The domains in the order the domain picker shows them.
  static std::span<const Domain> allDomains();

  // Over the given services and gate (none: no minimum-version check). Every
  // property starts at its initial value (domain clean, no targets, nothing
  // selected, idle, no report, no disk reading, no update required), and
  // configProblem() from the current user's configuration file.
  // reloadConfig() builds new services with rebuild.
  AppModel(AppServices services, std::optional<VersionGate> versionGate, ServiceFactory rebuild = AppServices::live,
           QObject* parent = nullptr);
  // Everything the running application needs for env: the services built by
  // factory, the live minimum-version gate and a first disk reading.
  explicit AppModel(const Environment& env, ServiceFactory factory = AppServices::live, QObject* parent = nullptr);
  ~AppModel() override;

  AppModel(const AppModel&) = delete;
  AppModel& operator=(const AppModel&) = delete;

  // The live gate: the application's version (see currentVersion()), the
  // secret-store cache and the download of the build's minimum-version
  // document.
  static VersionGate liveVersionGate();
  // QCoreApplication::applicationVersion() when the application set one,
  // otherwise the library's version.
  static std::string currentVersion();

  Domain domain() const { return domain_; }
  // Targets of the last completed scan, largest first, minus what clean runs
  // removed.
  const std::vector<CleanTarget>& targets() const { return targets_; }
  // Ids chosen for the next clean run; not checked against targets.
  const std::set<std::string>& selectedIDs() const { return selectedIDs_; }
  Phase phase() const { return phase_; }
  // A clean run has begun and its report has not been applied yet.
  bool cleanRunning() const { return cleansRunning_ > 0; }
  // Some scan, detection or version check is still at work on a worker
  // thread, cancelled ones included.
  bool backgroundWorkRunning() const { return workPool_.activeThreadCount() > 0; }
  // When the scan whose targets are shown finished; none before the first
  // and after clearResults().
  const std::optional<std::chrono::system_clock::time_point>& scannedAt() const { return scannedAt_; }
  // Report of the last clean run; cleared by the next scan.
  const std::optional<ExecutionReport>& lastReport() const { return lastReport_; }
  // Capacity of the home folder's volume; none when it cannot be read.
  const std::optional<DiskSpace>& disk() const { return disk_; }
  // The running version is older than the published minimum.
  bool updateRequired() const { return updateRequired_; }
  // The version the minimum-version check compares (the gate's; without a
  // gate, currentVersion()).
  std::string runningVersion() const { return versionGate_ ? versionGate_->currentVersion : currentVersion(); }
  // The published minimum the last check compared with; empty before the
  // first check and when none is known.
  const std::string& requiredVersion() const { return requiredVersion_; }
  // How far the running scan has come: parts finished of total, bytes found
  // so far (before double counting is removed). Zero when a scan starts.
  const ScanProgress& scanProgress() const { return scanProgress_; }
  // How far the running clean has come: the target at hand, n of m, and the
  // bytes the removal walk has freed so far; read from the run a few times a
  // second while the phase is cleaning. Zero when a clean starts.
  const CleanProgress& cleanProgress() const { return cleanProgress_; }
  // Whether a clean run is going on (and could be stopped).
  bool isCleaning() const { return cleanControl_ != nullptr; }
  // Why the configuration file, which exists, is not in force (it does not
  // decode, or is no regular file); empty when it is in force or missing.
  // While it is set the defaults apply without the user's exclusions, and
  // run() removes nothing.
  const std::string& configProblem() const { return configProblem_; }
  // Where a file that was not in force was kept when the settings were last
  // saved over it; nothing when no save had to keep one.
  const std::optional<std::filesystem::path>& configKeptAs() const { return configKeptAs_; }
  // Records where a save kept the file it replaced (see Config::saveExplained).
  void noteConfigKept(std::filesystem::path keptAs);

  void setDomain(Domain domain);
  void setTargets(std::vector<CleanTarget> targets);
  void setSelectedIDs(std::set<std::string> ids);
  void setPhase(Phase phase);
  void setLastReport(std::optional<ExecutionReport> report);
  void setDisk(std::optional<DiskSpace> disk);

  // No configuration file exists in the current user's home folder.
  bool needsOnboarding() const;
  // Totals of the current targets, computed on every call.
  ScanSummary summary() const;
  // The targets whose id is selected, in the order of targets.
  std::vector<CleanTarget> selectedTargets() const;

  // Scans the current domain: phase scanning and no report at once; when the
  // service returns, the targets sorted by size (largest first, ties in the
  // service's order), the default selection, a fresh disk reading and phase
  // idle. A scan started here cannot be cancelled. The future finishes once
  // the result has been applied.
  //
  // While a clean run is under way no scan starts (the future is finished at
  // once), and the result of a scan that began before a clean run ended is
  // discarded: it may list what the run removed.
  QFuture<void> scan();
  // Flips the selection of one id.
  void toggle(const std::string& id);
  // Cleans the selected targets with the current domain's service
  // (DomainService::run(): one run at a time per user, what interrupted runs
  // left finished first) on a worker thread of high priority: phase cleaning
  // at once; when the report
  // comes, it becomes lastReport, the targets it lists as deleted or partly
  // deleted leave targets and the selection (skipped ones and those with
  // errors stay), the disk is read again and the phase is done once no run
  // is left. The future finishes once the report has been applied.
  // A path target of which nothing at all is left at any path as the run
  // begins (removed elsewhere since the scan) is not handed to the service:
  // it gets a skipped entry saying it was already gone, is not counted as
  // freed, and leaves targets and the selection as a removed one does.
  // While configProblem() is set nothing runs: the future is finished at once.
  QFuture<void> run(DryRun dryRun, Force force);
  // Asks the running clean, if any, to stop: the item being removed is left
  // for the next run to finish, targets not reached are skipped as
  // interrupted, and the report arrives as for a whole run (run()'s future
  // finishes then).
  void stopClean();
  // The families present on this machine (the clean service's detection).
  // The result is delivered on the main thread, through the future and
  // through categoriesDetected().
  QFuture<std::set<Family>> detectCategories();
  // Asks the gate on a worker thread, then sets requiredVersion and
  // updateRequired; without a gate it does nothing. The future finishes once
  // updateRequired is set.
  QFuture<void> checkMinimumVersion();
  // Writes the configuration with the given families enabled (none: every
  // family) and, when given, the project folders, keeping its other
  // settings, then reloads it. A file that cannot be written is left as it is.
  void completeOnboarding(const std::optional<std::set<Family>>& enabledFamilies,
                          const std::optional<std::vector<std::string>>& projectRoots = std::nullopt);

 public slots:
  // Cancels the scan of the last startScan() and starts a new one, as scan()
  // does. A cancelled scan is not interrupted; its result is discarded when
  // it arrives. The future finishes once the result has been applied or
  // discarded.
  QFuture<void> startScan();
  // Cancels the scan of the last startScan(), if any; a scanning phase
  // becomes idle.
  void cancelScan();
  // Cancels as cancelScan() does and drops targets, selection and report.
  void clearResults();
  // Reads the configuration file again and rebuilds both services from it;
  // targets, selection, phase and report stay as they are.
  void reloadConfig();
  // Reads the capacity of the home folder's volume again.
  void refreshDisk();

 signals:
  void domainChanged(vorn::AppModel::Domain domain);
  void targetsChanged();
  void selectedIDsChanged();
  void phaseChanged(vorn::AppModel::Phase phase);
  void lastReportChanged();
  void diskChanged();
  void updateRequiredChanged(bool updateRequired);
  void scanProgressChanged(const vorn::ScanProgress& progress);
  void cleanProgressChanged(const vorn::CleanProgress& progress);
  void categoriesDetected(const std::set<vorn::Family>& families);
  void configProblemChanged();

 private:
  // One scan's claim on the result; set only on the main thread.
  struct ScanTask {
    bool cancelled = false;
    // cleanEpoch_ when the scan began: a clean run that began or ended since
    // makes its result stale.
    std::uint64_t cleanEpoch = 0;
  };

  QFuture<void> runScan(std::shared_ptr<ScanTask> task);
  void finishScan(const ScanTask& task, std::vector<CleanTarget> found);
  // gone: the selected targets found gone as the run began; they leave the
  // targets as the removed ones do.
  void finishRun(const ExecutionReport& report, const std::vector<std::string>& gone);
  void setUpdateRequired(bool updateRequired);
  void setScanProgress(const ScanProgress& progress);
  void setCleanProgress(const CleanProgress& progress);
  void setConfigProblem(std::string problem);

  AppServices services_;
  std::optional<VersionGate> versionGate_;
  ServiceFactory rebuild_;
  std::shared_ptr<ScanTask> scanTask_;  // the scan of the last startScan()
  int scansRunning_ = 0;
  int cleansRunning_ = 0;
  // Counts the beginnings and ends of clean runs.
  std::uint64_t cleanEpoch_ = 0;

  Domain domain_ = Domain::clean;
  std::vector<CleanTarget> targets_;
  std::set<std::string> selectedIDs_;
  Phase phase_ = Phase::idle;
  std::optional<ExecutionReport> lastReport_;
  std::optional<std::chrono::system_clock::time_point> scannedAt_;
  std::optional<DiskSpace> disk_;
  bool updateRequired_ = false;
  std::string requiredVersion_;
  ScanProgress scanProgress_;
  CleanProgress cleanProgress_;
  std::string configProblem_;
  std::optional<std::filesystem::path> configKeptAs_;
  // The running clean's control; none between runs.
  std::shared_ptr<CleanControl> cleanControl_;
  QTimer cleanProgressTimer_;

  // Scans, detection and version checks: each on a thread of its own, so a
  // scan that is slow to return never holds up the next.
  QThreadPool workPool_;
  // Clean runs, one at a time.
  QThreadPool cleanPool_;
};

}  // namespace vorn

Q_DECLARE_METATYPE(std::vector<vorn::CleanTarget>)
Q_DECLARE_METATYPE(std::set<std::string>)
Q_DECLARE_METATYPE(std::optional<vorn::ExecutionReport>)
Q_DECLARE_METATYPE(std::optional<vorn::DiskSpace>)
Q_DECLARE_METATYPE(vorn::ScanProgress)
Q_DECLARE_METATYPE(vorn::CleanProgress)
Q_DECLARE_METATYPE(std::set<vorn::Family>)
