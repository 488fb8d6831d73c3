#include "app_model.hpp"

#include <fmt/format.h>

#include <QMetaEnum>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "app/qt_test_registry.hpp"
#include "engine/clean_service.hpp"
#include "engine/process_probe.hpp"
#include "model/config.hpp"
#include "prepare/app_metadata.hpp"
#include "prepare/prepare_service.hpp"
#include "support/scoped_env.hpp"
#include "support/temp_tree.hpp"
#include "util/build_settings.hpp"
#include "util/version.hpp"
#include "versiongate/in_memory_store.hpp"

namespace vorn {
namespace {

using Targets = std::vector<CleanTarget>;

// Long enough never to be reached by a model that works, even under
// sanitizers on a loaded machine; short enough that one that does not fails
// instead of hanging the suite.
constexpr int kPatienceMs = 60'000;
constexpr auto kPatience = std::chrono::milliseconds(kPatienceMs);

// Waits, with the event loop running, until a future finishes; the
// expression is evaluated once.
#define VORN_AWAIT(future)                                       \
  do {                                                           \
    const auto awaited = (future);                               \
    QTRY_VERIFY_WITH_TIMEOUT(awaited.isFinished(), kPatienceMs); \
  } while (false)

CleanTarget target(const std::string& id, std::int64_t size, Level level = Level::safe,
                   Reversibility reversibility = Reversibility::regenerable) {
  return CleanTarget(id, id, Family::devMisc, CleanKind::path({"/nowhere/" + id}), size, reversibility,
                     RegenCost::rebuild, level, "");
}

QStringList ids(const Targets& targets) {
  QStringList out;
  for (const auto& t : targets) out << QString::fromStdString(t.id());
  return out;
}

QStringList ids(const std::set<std::string>& set) {
  QStringList out;
  for (const auto& id : set) out << QString::fromStdString(id);
  return out;
}

// A scan whose calls each return a fixed list once released (at once when
// constructed released), after one report of progress. Records the threads
// its calls ran on.
class ScriptedScans {
 public:
  explicit ScriptedScans(std::vector<Targets> results, bool released = false)
      : results_(std::move(results)), releasedAll_(released) {}

  std::function<Targets(const ScanProgressCallback&)> function() {
    return [this](const ScanProgressCallback& onProgress) {
      std::unique_lock lock(mutex_);
      const std::size_t call = calls_++;
      threads_.push_back(QThread::currentThread());
      changed_.wait_for(lock, kPatience, [&] { return releasedAll_ || released_.contains(call); });
      const Targets result = call < results_.size() ? results_[call] : Targets{};
      lock.unlock();
      if (onProgress) onProgress({call + 1, 10, static_cast<std::int64_t>(100 * (call + 1)), {}});
      return result;
    };
  }

  void release(std::size_t call) {
    const std::lock_guard lock(mutex_);
    released_.insert(call);
    changed_.notify_all();
  }
  void releaseAll() {
    const std::lock_guard lock(mutex_);
    releasedAll_ = true;
    changed_.notify_all();
  }
  std::size_t calls() const {
    const std::lock_guard lock(mutex_);
    return calls_;
  }
  std::vector<QThread*> threads() const {
    const std::lock_guard lock(mutex_);
    return threads_;
  }

 private:
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Targets> results_;
  std::set<std::size_t> released_;
  bool releasedAll_;
  std::size_t calls_ = 0;
  std::vector<QThread*> threads_;
};

// A clean function that reports what the test tells it and records what it
// was asked and where it ran.
struct RecordedClean {
  ExecutionReport report;
  Targets received;
  DryRun dryRun = DryRun::no;
  Force force = Force::no;
  QThread* thread = nullptr;
  QThread::Priority priority = QThread::InheritPriority;

  std::function<ExecutionReport(const Targets&, DryRun, Force, CleanControl*)> function() {
    return [this](const Targets& targets, DryRun d, Force f, CleanControl*) {
      received = targets;
      dryRun = d;
      force = f;
      thread = QThread::currentThread();
      priority = thread->priority();
      return report;
    };
  }
};

AppServices scanning(std::function<Targets(const ScanProgressCallback&)> clean,
                     std::function<Targets(const ScanProgressCallback&)> prepare = {}) {
  AppServices services;
  services.clean.scan = std::move(clean);
  services.prepare.scan = std::move(prepare);
  return services;
}

ServiceFactory noRebuild() {
  return [](const Environment&) { return AppServices{}; };
}

}  // namespace

class AppModelTest : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<test::TempTree> home_;
  std::unique_ptr<test::ScopedEnv> homeVariable_;

 private slots:
  // Every test runs with a fresh temporary tree as the user's home.
  void init() {
    home_ = std::make_unique<test::TempTree>();
    homeVariable_ = std::make_unique<test::ScopedEnv>("HOME", home_->root().string());
  }
  void cleanup() {
    homeVariable_.reset();
    home_.reset();
  }

  void startsEmptyAndNamesItsCases() {
    AppModel model(AppServices{}, std::nullopt, noRebuild());
    QCOMPARE(model.domain(), AppModel::Domain::clean);
    QVERIFY(model.targets().empty());
    QVERIFY(model.selectedIDs().empty());
    QCOMPARE(model.phase(), AppModel::Phase::idle);
    QVERIFY(!model.lastReport());
    QVERIFY(!model.disk());
    QVERIFY(!model.updateRequired());

    const auto domains = QMetaEnum::fromType<AppModel::Domain>();
    QCOMPARE(domains.keyCount(), 2);
    QCOMPARE(domains.valueToKey(static_cast<int>(AppModel::allDomains()[0])), "clean");
    QCOMPARE(domains.valueToKey(static_cast<int>(AppModel::allDomains()[1])), "prepare");
    const auto phases = QMetaEnum::fromType<AppModel::Phase>();
    QStringList names;
    for (int i = 0; i < phases.keyCount(); ++i) names << phases.key(i);
    QCOMPARE(names, QStringList({"idle", "scanning", "cleaning", "done"}));

    // The properties are reachable through the meta-object system.
    QCOMPARE(model.property("phase").value<AppModel::Phase>(), AppModel::Phase::idle);
    QVERIFY(model.setProperty("selectedIDs", QVariant::fromValue(std::set<std::string>{"a"})));
    QCOMPARE(ids(model.selectedIDs()), QStringList({"a"}));
    QVERIFY(model.property("targets").value<Targets>().empty());
    QVERIFY(!model.property("updateRequired").toBool());
    QVERIFY(!model.setProperty("updateRequired", true));
  }

  void scanSortsBySizeKeepingTiesAndPreselects() {
    ScriptedScans scans(
        {{target("small-1", 10), target("big-aggressive", 30, Level::aggressive), target("small-2", 10),
          target("big-user-data", 30, Level::safe, Reversibility::userData), target("middle", 20, Level::moderate)}},
        true);
    AppModel model(scanning(scans.function()), std::nullopt, noRebuild());
    model.setLastReport(ExecutionReport{});
    QSignalSpy phases(&model, &AppModel::phaseChanged);
    QSignalSpy progress(&model, &AppModel::scanProgressChanged);

    const QFuture<void> scan = model.scan();
    QCOMPARE(model.phase(), AppModel::Phase::scanning);
    QVERIFY(!model.lastReport());
    VORN_AWAIT(scan);

    QCOMPARE(ids(model.targets()), QStringList({"big-aggressive", "big-user-data", "middle", "small-1", "small-2"}));
    QCOMPARE(ids(model.selectedIDs()), QStringList({"middle", "small-1", "small-2"}));
    QCOMPARE(ids(model.selectedTargets()), QStringList({"middle", "small-1", "small-2"}));
    QCOMPARE(model.phase(), AppModel::Phase::idle);
    QCOMPARE(phases.size(), 2);
    QCOMPARE(phases.at(0).at(0).value<AppModel::Phase>(), AppModel::Phase::scanning);
    QCOMPARE(phases.at(1).at(0).value<AppModel::Phase>(), AppModel::Phase::idle);
    QVERIFY(model.disk().has_value());
    QCOMPARE(model.summary().totalBytes, 100);
    QCOMPARE(model.scanProgress().finished, 1u);
    QCOMPARE(model.scanProgress().bytesFound, 100);
    QVERIFY(!progress.isEmpty());
    // The service ran off the main thread.
    QCOMPARE(scans.threads().size(), 1u);
    QVERIFY(scans.threads().front() != QThread::currentThread());
  }

  // Enough targets that an unstable sort would reorder equal sizes.
  void scanKeepsTheServiceOrderAmongEqualSizes() {
    Targets found;
    QStringList expected[3];
    for (int i = 0; i < 60; ++i) {
      const int size = (i * 7) % 3;
      found.push_back(target(fmt::format("t{:02}", i), size));
      expected[2 - size] << QString::fromStdString(found.back().id());
    }
    ScriptedScans scans({found}, true);
    AppModel model(scanning(scans.function()), std::nullopt, noRebuild());
    VORN_AWAIT(model.scan());
    QCOMPARE(ids(model.targets()), expected[0] + expected[1] + expected[2]);
  }

  void scanAsksTheServiceOfTheCurrentDomain() {
    ScriptedScans clean({{target("cache", 1)}}, true);
    ScriptedScans prepare({{target("app:x", 2)}}, true);
    AppModel model(scanning(clean.function(), prepare.function()), std::nullopt, noRebuild());

    model.setDomain(AppModel::Domain::prepare);
    VORN_AWAIT(model.scan());
    QCOMPARE(ids(model.targets()), QStringList({"app:x"}));
    QCOMPARE(clean.calls(), 0u);

    // Switching domain alone keeps the targets.
    model.setDomain(AppModel::Domain::clean);
    QCOMPARE(ids(model.targets()), QStringList({"app:x"}));
    VORN_AWAIT(model.scan());
    QCOMPARE(ids(model.targets()), QStringList({"cache"}));
  }

  // The first scan returns while the second still runs: its result is
  // discarded, the phase stays with the running scan, and the progress shown
  // is the second scan's alone.
  void secondStartScanDiscardsTheFirst() {
    ScriptedScans scans({{target("first", 1)}, {target("second", 2)}});
    AppModel model(scanning(scans.function()), std::nullopt, noRebuild());
    const auto release = qScopeGuard([&] { scans.releaseAll(); });
    model.setTargets({target("earlier", 5)});
    model.setSelectedIDs({"earlier"});

    const QFuture<void> first = model.startScan();
    QTRY_COMPARE_WITH_TIMEOUT(scans.calls(), 1u, kPatienceMs);  // the calls are numbered in the order of the scans
    const QFuture<void> second = model.startScan();
    QCOMPARE(model.phase(), AppModel::Phase::scanning);

    scans.release(0);
    VORN_AWAIT(first);
    QCOMPARE(ids(model.targets()), QStringList({"earlier"}));
    QCOMPARE(ids(model.selectedIDs()), QStringList({"earlier"}));
    QCOMPARE(model.phase(), AppModel::Phase::scanning);
    QCOMPARE(model.scanProgress().total, 0u);

    scans.release(1);
    VORN_AWAIT(second);
    QCOMPARE(ids(model.targets()), QStringList({"second"}));
    QCOMPARE(model.phase(), AppModel::Phase::idle);
    QCOMPARE(model.scanProgress().bytesFound, 200);
    // Both scans were running at once, on threads of their own.
    QCOMPARE(scans.calls(), 2u);
  }

  // The second scan returns first and is kept; the first, returning later,
  // changes nothing.
  void lateResultOfACancelledScanChangesNothing() {
    ScriptedScans scans({{target("first", 1)}, {target("second", 2)}});
    AppModel model(scanning(scans.function()), std::nullopt, noRebuild());
    const auto release = qScopeGuard([&] { scans.releaseAll(); });

    const QFuture<void> first = model.startScan();
    QTRY_COMPARE_WITH_TIMEOUT(scans.calls(), 1u, kPatienceMs);  // the calls are numbered in the order of the scans
    const QFuture<void> second = model.startScan();
    scans.release(1);
    VORN_AWAIT(second);
    QCOMPARE(ids(model.targets()), QStringList({"second"}));
    QSignalSpy targets(&model, &AppModel::targetsChanged);
    QSignalSpy phases(&model, &AppModel::phaseChanged);

    scans.release(0);
    VORN_AWAIT(first);
    QCOMPARE(ids(model.targets()), QStringList({"second"}));
    QCOMPARE(model.phase(), AppModel::Phase::idle);
    QCOMPARE(targets.size(), 0);
    QCOMPARE(phases.size(), 0);
  }

  void cancelScanLeavesOnlyScanning_data() {
    QTest::addColumn<AppModel::Phase>("before");
    QTest::addColumn<AppModel::Phase>("after");
    QTest::newRow("idle") << AppModel::Phase::idle << AppModel::Phase::idle;
    QTest::newRow("scanning") << AppModel::Phase::scanning << AppModel::Phase::idle;
    QTest::newRow("cleaning") << AppModel::Phase::cleaning << AppModel::Phase::cleaning;
    QTest::newRow("done") << AppModel::Phase::done << AppModel::Phase::done;
  }
  void cancelScanLeavesOnlyScanning() {
    QFETCH(AppModel::Phase, before);
    QFETCH(AppModel::Phase, after);
    AppModel model(AppServices{}, std::nullopt, noRebuild());
    model.setPhase(before);
    model.cancelScan();
    QCOMPARE(model.phase(), after);
  }

  void cancelledScanKeepsThePreviousResults() {
    ScriptedScans scans({{target("found", 1)}});
    AppModel model(scanning(scans.function()), std::nullopt, noRebuild());
    const auto release = qScopeGuard([&] { scans.releaseAll(); });
    model.setTargets({target("earlier", 5)});

    const QFuture<void> scan = model.startScan();
    model.cancelScan();
    QCOMPARE(model.phase(), AppModel::Phase::idle);
    QSignalSpy phases(&model, &AppModel::phaseChanged);

    scans.releaseAll();
    VORN_AWAIT(scan);
    QCOMPARE(ids(model.targets()), QStringList({"earlier"}));
    QCOMPARE(model.phase(), AppModel::Phase::idle);
    QCOMPARE(phases.size(), 0);
  }

  void clearResultsCancelsAndEmpties() {
    ScriptedScans scans({{target("found", 1)}});
    AppModel model(scanning(scans.function()), std::nullopt, noRebuild());
    const auto release = qScopeGuard([&] { scans.releaseAll(); });
    model.setTargets({target("earlier", 5)});
    model.setSelectedIDs({"earlier"});
    model.setLastReport(ExecutionReport{});

    const QFuture<void> scan = model.startScan();
    model.clearResults();
    QCOMPARE(model.phase(), AppModel::Phase::idle);
    scans.releaseAll();
    VORN_AWAIT(scan);
    QVERIFY(model.targets().empty());
    QVERIFY(model.selectedIDs().empty());
    QVERIFY(!model.lastReport());
  }

  void toggleFlipsOneId() {
    AppModel model(AppServices{}, std::nullopt, noRebuild());
    model.setSelectedIDs({"a", "b"});
    QSignalSpy changed(&model, &AppModel::selectedIDsChanged);
    model.toggle("a");
    QCOMPARE(ids(model.selectedIDs()), QStringList({"b"}));
    model.toggle("a");
    QCOMPARE(ids(model.selectedIDs()), QStringList({"a", "b"}));
    model.toggle("not-a-target");
    QCOMPARE(ids(model.selectedIDs()), QStringList({"a", "b", "not-a-target"}));
    QCOMPARE(changed.size(), 3);
  }

  // Deleted and partly deleted targets leave; skipped ones and those with
  // errors stay listed and selected, in their order.
  void runAppliesTheReport() {
    RecordedClean clean;
    clean.report.freedBytes = 42;
    clean.report.deleted = {"gone"};
    clean.report.partial = {"half"};
    clean.report.skipped = {{"busy", "exec.skip.processRunning"}};
    clean.report.errors = {{"broken", "exec.error.x"}};
    AppServices services;
    services.clean.clean = clean.function();
    AppModel model(std::move(services), std::nullopt, noRebuild());
    model.setTargets(
        {target("busy", 50), target("gone", 40), target("kept", 30), target("half", 20), target("broken", 10)});
    model.setSelectedIDs({"busy", "gone", "half", "broken"});
    QSignalSpy phases(&model, &AppModel::phaseChanged);

    const QFuture<void> run = model.run(DryRun::yes, Force::yes);
    QCOMPARE(model.phase(), AppModel::Phase::cleaning);
    VORN_AWAIT(run);

    QCOMPARE(ids(clean.received), QStringList({"busy", "gone", "half", "broken"}));
    QCOMPARE(clean.dryRun, DryRun::yes);
    QCOMPARE(clean.force, Force::yes);
    QVERIFY(clean.thread != QThread::currentThread());
    QCOMPARE(clean.priority, QThread::HighPriority);
    QCOMPARE(ids(model.targets()), QStringList({"busy", "kept", "broken"}));
    QCOMPARE(ids(model.selectedIDs()), QStringList({"broken", "busy"}));
    QVERIFY(model.lastReport().has_value());
    QCOMPARE(model.lastReport()->freedBytes, 42);
    QVERIFY(model.disk().has_value());
    QCOMPARE(model.phase(), AppModel::Phase::done);
    QCOMPARE(phases.size(), 2);
  }

  // The running clean's progress is read from its control while it runs,
  // and stopClean() reaches the control; the stopped run's report is applied
  // as any other.
  void stopCleanReachesTheRunAndItsProgressIsShown() {
    std::atomic<bool> stopSeen = false;
    AppServices services;
    services.clean.clean = [&](const Targets& targets, DryRun, Force, CleanControl* control) {
      ExecutionReport report;
      if (control == nullptr) return report;
      control->beginRun(targets.size());
      control->beginTarget(targets[0].id(), targets[0].name());
      control->freedCounter() += 4096;
      const auto deadline = std::chrono::steady_clock::now() + kPatience;
      while (!control->stopRequested() && std::chrono::steady_clock::now() < deadline) QThread::msleep(1);
      stopSeen = control->stopRequested();
      report.partial.push_back(targets[0].id());
      report.skipped.push_back({targets[1].id(), "interrupted"});
      report.freedBytes = 4096;
      return report;
    };
    AppModel model(std::move(services), std::nullopt, noRebuild());
    model.setTargets({target("first", 5000), target("second", 10)});
    model.setSelectedIDs({"first", "second"});
    QSignalSpy progressSpy(&model, &AppModel::cleanProgressChanged);
    const QFuture<void> run = model.run(DryRun::no, Force::no);
    QVERIFY(model.isCleaning());
    const CleanProgress expected{"first", "first", 1, 2, 4096};
    QTRY_VERIFY_WITH_TIMEOUT(model.cleanProgress() == expected, kPatienceMs);
    QVERIFY(!progressSpy.isEmpty());
    model.stopClean();
    VORN_AWAIT(run);
    QVERIFY(stopSeen.load());
    QVERIFY(!model.isCleaning());
    QCOMPARE(model.phase(), AppModel::Phase::done);
    QCOMPARE(ids(model.targets()), QStringList{"second"});
    model.stopClean();  // nothing runs: nothing happens
  }

  // A scan that began before a clean run ended may list what the run
  // removed: its result is dropped, whether it comes during the run or after.
  void scanResultFromBeforeACleanRunEndedIsDiscarded_data() {
    QTest::addColumn<bool>("scanReturnsDuringTheRun");
    QTest::newRow("during the run") << true;
    QTest::newRow("after the run") << false;
  }
  void scanResultFromBeforeACleanRunEndedIsDiscarded() {
    QFETCH(bool, scanReturnsDuringTheRun);
    ScriptedScans scans({{target("leftover", 826), target("other", 1)}});
    std::atomic<bool> cleanReleased = false;
    AppServices services = scanning(scans.function());
    services.clean.clean = [&](const Targets& targets, DryRun, Force, CleanControl*) {
      while (!cleanReleased.load()) QThread::msleep(1);
      ExecutionReport report;
      for (const auto& t : targets) report.deleted.push_back(t.id());
      report.freedBytes = 826;
      return report;
    };
    AppModel model(std::move(services), std::nullopt, noRebuild());
    const auto release = qScopeGuard([&] {
      scans.releaseAll();
      cleanReleased = true;
    });
    model.setTargets({target("leftover", 826), target("other", 1)});
    model.setSelectedIDs({"leftover"});

    const QFuture<void> scan = model.startScan();
    QTRY_COMPARE_WITH_TIMEOUT(scans.calls(), 1u, kPatienceMs);
    const QFuture<void> run = model.run(DryRun::no, Force::no);
    QCOMPARE(model.phase(), AppModel::Phase::cleaning);
    if (scanReturnsDuringTheRun) {
      scans.releaseAll();
      VORN_AWAIT(scan);
      QCOMPARE(model.phase(), AppModel::Phase::cleaning);
      QCOMPARE(ids(model.selectedIDs()), QStringList({"leftover"}));
      cleanReleased = true;
      VORN_AWAIT(run);
    } else {
      cleanReleased = true;
      VORN_AWAIT(run);
      scans.releaseAll();
      VORN_AWAIT(scan);
    }
    QCOMPARE(ids(model.targets()), QStringList({"other"}));
    QVERIFY(model.selectedIDs().empty());
    QCOMPARE(model.phase(), AppModel::Phase::done);
    QCOMPARE(model.lastReport()->freedBytes, 826);
  }

  void noScanStartsWhileACleanRuns() {
    ScriptedScans scans({{target("found", 1)}}, true);
    std::atomic<bool> cleanReleased = false;
    AppServices services = scanning(scans.function());
    services.clean.clean = [&](const Targets&, DryRun, Force, CleanControl*) {
      while (!cleanReleased.load()) QThread::msleep(1);
      return ExecutionReport{};
    };
    AppModel model(std::move(services), std::nullopt, noRebuild());
    const auto release = qScopeGuard([&] { cleanReleased = true; });
    const QFuture<void> run = model.run(DryRun::no, Force::no);
    QVERIFY(model.cleanRunning());
    QVERIFY(model.startScan().isFinished());
    QVERIFY(model.scan().isFinished());
    QCOMPARE(model.phase(), AppModel::Phase::cleaning);
    cleanReleased = true;
    VORN_AWAIT(run);
    QVERIFY(!model.cleanRunning());
    QCOMPARE(scans.calls(), 0u);
    QCOMPARE(model.phase(), AppModel::Phase::done);
  }

  void runCleansWithTheServiceOfTheCurrentDomain() {
    RecordedClean clean;
    RecordedClean prepare;
    prepare.report.deleted = {"app:x"};
    AppServices services;
    services.clean.clean = clean.function();
    services.prepare.clean = prepare.function();
    AppModel model(std::move(services), std::nullopt, noRebuild());
    model.setTargets({target("app:x", 1)});
    model.setSelectedIDs({"app:x"});
    model.setDomain(AppModel::Domain::prepare);

    VORN_AWAIT(model.run(DryRun::no, Force::no));
    QCOMPARE(ids(prepare.received), QStringList({"app:x"}));
    QVERIFY(clean.thread == nullptr);
    QVERIFY(model.targets().empty());
  }

  void detectCategoriesDeliversOnTheMainThread() {
    std::atomic<QThread*> detectedOn = nullptr;
    AppServices services;
    services.detectFamilies = [&] {
      detectedOn = QThread::currentThread();
      return std::set<Family>{Family::docker, Family::python};
    };
    AppModel model(std::move(services), std::nullopt, noRebuild());
    QSignalSpy detected(&model, &AppModel::categoriesDetected);

    QFuture<std::set<Family>> future = model.detectCategories();
    VORN_AWAIT(future);

    QVERIFY(future.result() == (std::set<Family>{Family::docker, Family::python}));
    QCOMPARE(detected.size(), 1);
    QVERIFY(detected.at(0).at(0).value<std::set<Family>>() == future.result());
    QVERIFY(detectedOn.load() != QThread::currentThread());
  }

  void checkMinimumVersion_data() {
    QTest::addColumn<QString>("fetched");  // null: nothing fetched
    QTest::addColumn<QString>("cached");   // null: nothing cached
    QTest::addColumn<bool>("updateRequired");
    QTest::addColumn<QString>("cachedAfter");

    QTest::newRow("newer minimum") << "{\"minVersion\":\"1.10\"}" << QString() << true << "1.10";
    QTest::newRow("equal minimum") << "{\"minVersion\":\"1.9.0\"}" << QString() << false << "1.9.0";
    QTest::newRow("fresh minimum wins over the cache") << "{\"minVersion\":\"1.0\"}"
                                                       << "9.0" << false << "1.0";
    QTest::newRow("offline, cached newer") << QString() << "9.0" << true << "9.0";
    QTest::newRow("offline, nothing cached") << QString() << QString() << false << QString();
    QTest::newRow("undecodable, cache decides") << "{\"minVersion\":2}"
                                                << "9.0" << true << "9.0";
  }
  void checkMinimumVersion() {
    QFETCH(QString, fetched);
    QFETCH(QString, cached);
    QFETCH(bool, updateRequired);
    QFETCH(QString, cachedAfter);
    const auto store = std::make_shared<InMemoryStore>();
    if (!cached.isNull()) store->set(cached.toStdString(), VersionGate::cacheKey);
    std::atomic<QThread*> fetchedOn = nullptr;
    VersionGate gate("1.9", store, [&]() -> std::optional<std::string> {
      fetchedOn = QThread::currentThread();
      if (fetched.isNull()) return std::nullopt;
      return fetched.toStdString();
    });
    AppModel model(AppServices{}, gate, noRebuild());

    const QFuture<void> check = model.checkMinimumVersion();
    VORN_AWAIT(check);

    QCOMPARE(model.updateRequired(), updateRequired);
    QVERIFY(fetchedOn.load() != nullptr && fetchedOn.load() != QThread::currentThread());
    const auto after = store->string(VersionGate::cacheKey);
    QCOMPARE(after ? QString::fromStdString(*after) : QString(), cachedAfter);
  }

  void checkMinimumVersionWithoutAGateDoesNothing() {
    AppModel model(AppServices{}, std::nullopt, noRebuild());
    QSignalSpy changed(&model, &AppModel::updateRequiredChanged);
    QVERIFY(model.checkMinimumVersion().isFinished());
    QVERIFY(!model.updateRequired());
    QCOMPARE(changed.size(), 0);
  }

  // A later check that finds a lower minimum lifts the requirement.
  void updateRequiredFollowsTheLatestCheck() {
    const auto store = std::make_shared<InMemoryStore>();
    std::string published = R"({"minVersion":"2.0"})";
    AppModel model(AppServices{}, VersionGate("1.5", store, [&] { return std::optional(published); }), noRebuild());
    VORN_AWAIT(model.checkMinimumVersion());
    QVERIFY(model.updateRequired());
    published = R"({"minVersion":"1.0"})";
    VORN_AWAIT(model.checkMinimumVersion());
    QVERIFY(!model.updateRequired());
  }

  void onboardingWritesSortedFamilies() {
    std::vector<Environment> built;
    AppModel model(AppServices{}, std::nullopt, [&](const Environment& env) {
      built.push_back(env);
      return AppServices{};
    });
    QVERIFY(model.needsOnboarding());

    model.completeOnboarding(std::set<Family>{Family::python, Family::docker, Family::androidGradle});

    QVERIFY(!model.needsOnboarding());
    const Config config = Config::load(home_->root());
    QVERIFY(config.enabledFamilies.has_value());
    QCOMPARE(config.enabledFamilies->size(), 3u);
    QCOMPARE(QString::fromStdString((*config.enabledFamilies)[0]), "androidGradle");
    QCOMPARE(QString::fromStdString((*config.enabledFamilies)[1]), "docker");
    QCOMPARE(QString::fromStdString((*config.enabledFamilies)[2]), "python");
    // The services were rebuilt from the file just written.
    QCOMPARE(built.size(), 1u);
    QVERIFY(built[0].home == home_->root());
    QVERIFY(built[0].enabledFamilies == (std::set<Family>{Family::python, Family::docker, Family::androidGradle}));
  }

  void onboardingWithoutFamiliesKeepsTheOtherSettings() {
    Config existing({"~/code", "/srv/src"}, {"~/keep"}, "aggressive", 9, std::vector<std::string>{"docker"});
    QVERIFY(!existing.save(home_->root()));
    AppModel model(AppServices{}, std::nullopt, noRebuild());
    QVERIFY(!model.needsOnboarding());

    model.completeOnboarding(std::nullopt);

    Config expected = existing;
    expected.enabledFamilies.reset();
    QVERIFY(Config::load(home_->root()) == expected);
    QVERIFY(test::readFile(Config::filePath(home_->root())).find("enabledFamilies") == std::string::npos);
  }

  void reloadConfigRebuildsTheServicesFromTheFile() {
    ScriptedScans before({{target("old-service", 1)}}, true);
    ScriptedScans after({{target("new-service", 1)}}, true);
    std::vector<Environment> built;
    AppModel model(scanning(before.function()), std::nullopt, [&](const Environment& env) {
      built.push_back(env);
      return scanning(after.function());
    });
    model.setTargets({target("listed", 3)});
    model.setSelectedIDs({"listed"});
    model.setPhase(AppModel::Phase::done);
    QVERIFY(!Config({"~/work"}, {}, "safe", 1, std::vector<std::string>{"docker"}).save(home_->root()));

    model.reloadConfig();

    QCOMPARE(built.size(), 1u);
    QVERIFY(built[0].home == home_->root());
    QVERIFY(built[0].enabledFamilies == std::set<Family>{Family::docker});
    QCOMPARE(built[0].keepRecentDays, 1);
    QCOMPARE(ids(model.targets()), QStringList({"listed"}));
    QCOMPARE(ids(model.selectedIDs()), QStringList({"listed"}));
    QCOMPARE(model.phase(), AppModel::Phase::done);
    QVERIFY(model.disk().has_value());
    VORN_AWAIT(model.scan());
    QCOMPARE(ids(model.targets()), QStringList({"new-service"}));
    QCOMPARE(before.calls(), 0u);
  }

  // A scan keeps the services it started with, even across a reload.
  void scanInFlightKeepsItsServices() {
    ScriptedScans before({{target("old-service", 1)}});
    ScriptedScans after({{target("new-service", 1)}}, true);
    AppModel model(scanning(before.function()), std::nullopt,
                   [&](const Environment&) { return scanning(after.function()); });
    const auto release = qScopeGuard([&] { before.releaseAll(); });

    const QFuture<void> scan = model.startScan();
    model.reloadConfig();
    before.releaseAll();
    VORN_AWAIT(scan);
    QCOMPARE(ids(model.targets()), QStringList({"old-service"}));
    QCOMPARE(after.calls(), 0u);
  }

  // The clean service itself over a fixture home: a scan lists what is there,
  // largest first, and preselects; a clean run removes the selection except
  // what a running tool guards, which stays listed and selected.
  void cleanServiceOverAFixtureHome() {
    const auto npm = home_->file(".npm/_cacache/index-v5/entry", 8 * 1024);
    const auto gradle = home_->file(".gradle/caches/modules-2/lib.jar", 64 * 1024);
    const auto uv = home_->file(".cache/uv/archive-v0/wheel.whl", 32 * 1024);
    const auto models = home_->file(".cache/huggingface/hub/model.bin", 256 * 1024);
    QVERIFY(!Config({}, {}, "moderate", 3, std::vector<std::string>{"androidGradle", "devMisc", "jsPackages"})
                 .save(home_->root()));
    // No tool is installed and the temporary folder is the fixture's own.
    const test::ScopedEnv path("PATH", (home_->root() / "no-tools").string());
    const test::ScopedEnv tmp("TMPDIR", home_->dir("tmp").string());
    // A running java guards the Gradle caches.
    const auto probe =
        std::make_shared<const StubProcessProbe>(std::vector<std::string>{"java"}, std::vector<std::string>{});
    const ServiceFactory factory = [probe](const Environment& env) {
      return AppServices::of(std::make_shared<const CleanService>(env, probe), {});
    };
    AppModel model(factory(Environment::live()), std::nullopt, factory);

    VORN_AWAIT(model.startScan());
    QCOMPARE(ids(model.targets()), QStringList({"huggingface-cache", "gradle-caches", "uv-cache", "npm-cache"}));
    QCOMPARE(ids(model.selectedIDs()), QStringList({"gradle-caches", "npm-cache", "uv-cache"}));
    QCOMPARE(model.scanProgress().finished, model.scanProgress().total);
    QVERIFY(model.scanProgress().bytesFound >= (8 + 64 + 32 + 256) * 1024);

    model.toggle("uv-cache");
    VORN_AWAIT(model.run(DryRun::no, Force::no));

    QCOMPARE(ids(model.targets()), QStringList({"huggingface-cache", "gradle-caches", "uv-cache"}));
    QCOMPARE(ids(model.selectedIDs()), QStringList({"gradle-caches"}));
    QVERIFY(model.lastReport().has_value());
    QCOMPARE(model.lastReport()->deleted, std::vector<std::string>{"npm-cache"});
    QCOMPARE(model.lastReport()->skipped.size(), 1u);
    QCOMPARE(QString::fromStdString(model.lastReport()->skipped[0].id), "gradle-caches");
    QVERIFY(!std::filesystem::exists(npm));
    QVERIFY(std::filesystem::exists(gradle));
    QVERIFY(std::filesystem::exists(uv));
    QVERIFY(std::filesystem::exists(models));
    QCOMPARE(model.phase(), AppModel::Phase::done);
  }

  void detectCategoriesWithTheCleanService() {
    home_->file(".gradle/caches/lib.jar", 4096);
    home_->file(".npm/_cacache/entry", 4096);
    QVERIFY(!Config({}, {}, "moderate", 3, std::vector<std::string>{"docker"}).save(home_->root()));
    const test::ScopedEnv path("PATH", (home_->root() / "no-tools").string());
    const test::ScopedEnv tmp("TMPDIR", home_->dir("tmp").string());
    const auto probe = std::make_shared<const StubProcessProbe>(std::vector<std::string>{}, std::vector<std::string>{});
    AppModel model(AppServices::of(std::make_shared<const CleanService>(Environment::live(), probe), {}), std::nullopt,
                   noRebuild());

    QFuture<std::set<Family>> detected = model.detectCategories();
    VORN_AWAIT(detected);
    // Detection looks past the enabled families.
    QVERIFY(detected.result() == (std::set<Family>{Family::androidGradle, Family::jsPackages}));
  }

  // The prepare service itself over a fixture home: data of an application
  // that is not installed and an old simulator runtime, listed largest first,
  // the leftover preselected; a clean run removes the one's folders and runs
  // the other's delete command.
  void prepareServiceOverAFixtureHome() {
    const auto caches = home_->file("Library/Caches/com.gone.tool/blob", 16 * 1024);
    const auto support = home_->file("Library/Application Support/com.gone.tool/db", 8 * 1024);
    auto commands = std::make_shared<std::vector<std::string>>();
    const auto now = std::chrono::system_clock::now();
    const auto service = std::make_shared<const PrepareService>(
        Environment::live(),
        std::make_shared<const StubProcessProbe>(std::vector<std::string>{}, std::vector<std::string>{}),
        [commands](const std::string& line) {
          commands->push_back(line);
          return 0;
        },
        6, now, std::make_shared<const StubAppMetadata>(std::map<std::string, AppMetadata::TimePoint>{}),
        [now] {
          return std::vector<SimRuntime>{
              {"rt-old", "iOS 15.0", std::int64_t{1} << 30, true, now - std::chrono::hours(24 * 400)}};
        },
        std::vector<std::filesystem::path>{home_->dir("Applications")});
    AppModel model(AppServices::of(nullptr, service), std::nullopt, noRebuild());
    model.setDomain(AppModel::Domain::prepare);

    VORN_AWAIT(model.startScan());
    QCOMPARE(ids(model.targets()), QStringList({"sim-runtime:rt-old", "leftover:com.gone.tool"}));
    QCOMPARE(ids(model.selectedIDs()), QStringList({"leftover:com.gone.tool"}));

    model.toggle("sim-runtime:rt-old");
    VORN_AWAIT(model.run(DryRun::no, Force::no));

    QVERIFY(model.targets().empty());
    QVERIFY(model.selectedIDs().empty());
    QCOMPARE(commands->size(), 1u);
    QVERIFY(commands->front().find("rt-old") != std::string::npos);
    QVERIFY(!std::filesystem::exists(caches.parent_path()));
    QVERIFY(!std::filesystem::exists(support.parent_path()));
  }

  // The same, with a runtime list that the first scan waits on: the second
  // scan's result stands, the first one's is discarded when it arrives.
  void secondScanOfThePrepareServiceDiscardsTheFirst() {
    home_->file("Library/Caches/com.gone.tool/blob", 4096);
    std::promise<void> open;
    const std::shared_future<void> opened = open.get_future().share();
    auto calls = std::make_shared<std::atomic<int>>(0);
    const auto now = std::chrono::system_clock::now();
    const auto service = std::make_shared<const PrepareService>(
        Environment::live(),
        std::make_shared<const StubProcessProbe>(std::vector<std::string>{}, std::vector<std::string>{}), RunCommand{},
        6, now, std::make_shared<const StubAppMetadata>(std::map<std::string, AppMetadata::TimePoint>{}),
        [now, calls, opened] {
          const int call = (*calls)++;
          if (call == 0) opened.wait_for(kPatience);
          return std::vector<SimRuntime>{
              {"rt-" + std::to_string(call), "iOS", 1 << 20, true, now - std::chrono::hours(24 * 400)}};
        },
        std::vector<std::filesystem::path>{home_->dir("Applications")});
    AppModel model(AppServices::of(nullptr, service), std::nullopt, noRebuild());
    const auto release = qScopeGuard([&] {
      if (opened.wait_for(std::chrono::seconds(0)) != std::future_status::ready) open.set_value();
    });
    model.setDomain(AppModel::Domain::prepare);

    // The first scan waits in the runtime list; the second passes it.
    const QFuture<void> first = model.startScan();
    QTRY_COMPARE_WITH_TIMEOUT(calls->load(), 1, kPatienceMs);
    VORN_AWAIT(model.startScan());
    QCOMPARE(ids(model.targets()), QStringList({"sim-runtime:rt-1", "leftover:com.gone.tool"}));
    QCOMPARE(model.phase(), AppModel::Phase::idle);

    open.set_value();
    VORN_AWAIT(first);
    QCOMPARE(ids(model.targets()), QStringList({"sim-runtime:rt-1", "leftover:com.gone.tool"}));
    QCOMPARE(model.phase(), AppModel::Phase::idle);
  }

  void fromAnEnvironment() {
    std::vector<Environment> built;
    Environment env;
    env.home = home_->root();
    env.tmpDir = home_->root();
    AppModel model(env, [&](const Environment& e) {
      built.push_back(e);
      return AppServices{};
    });
    QCOMPARE(built.size(), 1u);
    QVERIFY(built[0].home == env.home);
    QVERIFY(model.disk().has_value());
    QCOMPARE(model.phase(), AppModel::Phase::idle);
    QVERIFY(!model.updateRequired());
  }

  void currentVersionPrefersTheApplications() {
    QCoreApplication::setApplicationVersion({});
    QCOMPARE(QString::fromStdString(AppModel::currentVersion()), QString(VORNKit::version));
    QCoreApplication::setApplicationVersion("4.5.6");
    QCOMPARE(QString::fromStdString(AppModel::currentVersion()), "4.5.6");
    QCOMPARE(QString::fromStdString(AppModel::liveVersionGate().currentVersion), "4.5.6");
    QCoreApplication::setApplicationVersion({});
  }

  // A build that names no minimum-version address asks nobody and keeps no
  // cached verdict, so no server can lock the installation.
  void liveGateWithoutAnAddressAsksNothing() {
    if (!BuildSettings::minVersionUrl.empty()) QSKIP("this build names a minimum-version address");
    const VersionGate gate = AppModel::liveVersionGate();
    QVERIFY(!gate.fetch);
    QVERIFY(!gate.store);
    QCOMPARE(gate.check(), VersionStatus::ok);
  }
};

VORN_QT_TEST(AppModelTest);

}  // namespace vorn

#include "app_model_test.moc"
