#include "history_recording.hpp"

#include <QTest>
#include <memory>

#include "app/qt_test_registry.hpp"
#include "app_model.hpp"
#include "engine/clean_service.hpp"
#include "engine/process_probe.hpp"
#include "model/config.hpp"
#include "support/scoped_env.hpp"
#include "support/temp_tree.hpp"
#include "util/l10n.hpp"

namespace vorn {
namespace {

// A temporary home as the running user's, with no tools on PATH.
struct Home {
  test::TempTree tree;
  test::ScopedEnv home{"HOME", tree.root().string()};
  test::ScopedEnv path{"PATH", (tree.root() / "no-tools").string()};
  test::ScopedEnv tmp{"TMPDIR", tree.dir("tmp").string()};
};

// The real clean service over an environment, recorded in history.
ServiceFactory recordedIn(std::shared_ptr<const HistoryStore> history) {
  return [history](const Environment& env) {
    const auto probe = std::make_shared<const StubProcessProbe>(std::vector<std::string>{}, std::vector<std::string>{});
    return withHistory(AppServices::of(std::make_shared<const CleanService>(env, probe), {}), history);
  };
}

}  // namespace

// The tray's scans and clean runs, through the model and the real clean
// service over a fixture home, end up in the history as the tray's.
class HistoryRecordingTest : public QObject {
  Q_OBJECT

 private slots:
  void scansAndCleanRunsOfTheModelAreRecorded() {
    const Home fixture;
    const test::TempTree& home = fixture.tree;
    home.file(".npm/_cacache/index-v5/entry", 8 * 1024);
    home.file(".cache/uv/archive-v0/wheel.whl", 32 * 1024);
    QVERIFY(!Config({}, {}, "moderate", 3, std::vector<std::string>{"devMisc", "jsPackages"}).save(home.root()));
    const auto history = std::make_shared<const HistoryStore>(home / "state/history.sqlite");
    const ServiceFactory factory = recordedIn(history);
    AppModel model(factory(Environment::live()), std::nullopt, factory);

    const auto scanned = model.startScan();
    QTRY_VERIFY_WITH_TIMEOUT(scanned.isFinished(), 60000);
    QCOMPARE(model.targets().size(), 2u);
    const auto ran = model.run(DryRun::no, Force::no);
    QTRY_VERIFY_WITH_TIMEOUT(ran.isFinished(), 60000);
    QCOMPARE(model.lastReport()->deleted.size(), 2u);

    const auto report = history->report(std::nullopt);
    QVERIFY(report.has_value());
    QCOMPARE(report->runs.size(), 1u);
    QCOMPARE(report->runs[0].source, RunSource::tray);
    QCOMPARE(report->runs[0].freedBytes, model.lastReport()->freedBytes);
    QCOMPARE(report->runs[0].targets.size(), 2u);
    for (const auto& t : report->runs[0].targets) {
      QCOMPARE(QString::fromStdString(t.outcome), QStringLiteral("deleted"));
      QVERIFY(t.freedBytes > 0);
    }
  }

  // A history that cannot be written is said as the command-line tool says
  // it: among the scan's problems, and as a note of the clean run.
  void aHistoryThatCannotBeWrittenIsSaid() {
    const Home fixture;
    const test::TempTree& home = fixture.tree;
    home.file(".npm/_cacache/index-v5/entry", 8 * 1024);
    QVERIFY(!Config({}, {}, "moderate", 3, std::vector<std::string>{"jsPackages"}).save(home.root()));
    home.write("state", "a file where the history's folder should be");
    const auto history = std::make_shared<const HistoryStore>(home / "state/history.sqlite");
    const ServiceFactory factory = recordedIn(history);
    AppModel model(factory(Environment::live()), std::nullopt, factory);

    const auto scanned = model.startScan();
    QTRY_VERIFY_WITH_TIMEOUT(scanned.isFinished(), 60000);
    QCOMPARE(model.targets().size(), 1u);
    const auto& problems = model.scanProgress().problems;
    QCOMPARE(problems.size(), 1u);
    QVERIFY2(problems[0].starts_with(L10n::t("history.notRecorded.scan", history->file().string(), "")),
             problems[0].c_str());
    const auto ran = model.run(DryRun::no, Force::no);
    QTRY_VERIFY_WITH_TIMEOUT(ran.isFinished(), 60000);
    QCOMPARE(model.lastReport()->deleted.size(), 1u);
    QCOMPARE(model.lastReport()->notes.size(), 1u);
    QVERIFY(model.lastReport()->notes[0].starts_with(L10n::t("history.notRecorded.run", history->file().string(), "")));
  }
};

VORN_QT_TEST(HistoryRecordingTest);

}  // namespace vorn

#include "history_recording_test.moc"
