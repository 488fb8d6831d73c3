#include <gtest/gtest.h>
#include <signal.h>

#include <QTimer>

#include <QCheckBox>
#include <QComboBox>
#include <QDBusMessage>
#include <QDBusServiceWatcher>
#include <QDBusVirtualObject>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>
#include <QToolTip>
#include <atomic>
#include <fstream>
#include <thread>

#include "automation_section.hpp"
#include "desktop_notifier.hpp"
#include "fixture_home.hpp"
#include "history_strip.hpp"
#include "low_space_monitor.hpp"
#include "platform/file_manager.hpp"
#include "support/real_tool.hpp"
#include "support/scoped_env.hpp"
#include "support/temp_tree.hpp"
#include "target_row.hpp"
#include "util/format.hpp"
#include "util/l10n.hpp"

namespace vorn {
namespace {
namespace fs = std::filesystem;

// Keeps what it was asked to show.
class RecordingNotifier final : public DesktopNotifier {
 public:
  void notify(const QString& title, const QString& body, const QString& action) override {
    shown.push_back({title, body, action});
  }
  std::vector<std::array<QString, 3>> shown;
};

TEST(LowSpaceMonitor, OneNotificationPerCrossingWithTheLastScansFindings) {
  const auto source = std::make_shared<const StubFreeSpaceSource>(std::vector<std::optional<DiskSpace>>{
      DiskSpace{1000, 300}, DiskSpace{1000, 80}, DiskSpace{1000, 70}, DiskSpace{1000, 200}, DiskSpace{1000, 50}});
  RecordingNotifier notifier;
  AutomationSettings settings;
  LowSpaceMonitor monitor(
      source, &notifier, [] { return std::optional<std::int64_t>(5 * 1024 * 1024); }, [&] { return settings; },
      std::chrono::hours(1));
  std::vector<bool> shown;
  for (int i = 0; i < 5; ++i) shown.push_back(monitor.check());
  EXPECT_EQ(shown, (std::vector<bool>{false, true, false, false, true}));
  ASSERT_EQ(notifier.shown.size(), 2u);
  EXPECT_TRUE(notifier.shown[0][1].contains(QStringLiteral("8%"))) << notifier.shown[0][1].toStdString();
  EXPECT_TRUE(notifier.shown[0][1].contains(QString::fromStdString(Format::bytes(5 * 1024 * 1024))));
  EXPECT_FALSE(notifier.shown[0][2].isEmpty());

  settings.warningEnabled = false;
  EXPECT_FALSE(monitor.check());
}

// Runs a private session bus with the dbus-daemon at program; its address
// is empty when the daemon did not start.
class PrivateBus {
 public:
  explicit PrivateBus(const fs::path& program) {
    QProcess& p = process_;
    p.start(QString::fromStdString(program.string()),
            {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
    if (!p.waitForReadyRead(10000)) return;
    address_ = QString::fromUtf8(p.readLine()).trimmed();
  }
  ~PrivateBus() {
    process_.kill();
    process_.waitForFinished();
  }
  const QString& address() const { return address_; }

 private:
  QProcess process_;
  QString address_;
};

// A notification service on the private bus, as a desktop has one.
class NotificationServer final : public QDBusVirtualObject {
 public:
  QStringList summaries;
  QStringList actions;

  bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
    if (message.member() != QStringLiteral("Notify") || message.arguments().size() != 8) return false;
    summaries << message.arguments()[3].toString();
    actions = message.arguments()[5].toStringList();
    connection.send(message.createReply(QVariant::fromValue(uint(7))));
    return true;
  }
  QString introspect(const QString&) const override { return {}; }
};

TEST(DesktopNotifier, UsesTheSessionBusServiceAndOpensThePanelOnItsAction) {
  VORN_REQUIRE_PROGRAM("dbus-daemon");
  PrivateBus bus(*test::requireProgram("dbus-daemon"));
  ASSERT_FALSE(bus.address().isEmpty()) << "dbus-daemon did not start a session bus";
  QDBusConnection server = QDBusConnection::connectToBus(bus.address(), QStringLiteral("server"));
  QDBusConnection client = QDBusConnection::connectToBus(bus.address(), QStringLiteral("client"));
  ASSERT_TRUE(server.isConnected());
  EXPECT_EQ(DBusNotifier::on(client), nullptr);  // no service yet

  NotificationServer service;
  ASSERT_TRUE(server.registerVirtualObject(QStringLiteral("/org/freedesktop/Notifications"), &service));
  ASSERT_TRUE(server.registerService(QStringLiteral("org.freedesktop.Notifications")));
  auto notifier = DBusNotifier::on(client);
  ASSERT_NE(notifier, nullptr);
  QSignalSpy opened(notifier.get(), &DesktopNotifier::openRequested);
  notifier->notify(QStringLiteral("Disk almost full"), QStringLiteral("body"), QStringLiteral("Open VORN"));
  QTRY_COMPARE_WITH_TIMEOUT(notifier->lastId(), 7u, 10000);
  EXPECT_EQ(service.summaries, QStringList{QStringLiteral("Disk almost full")});
  EXPECT_EQ(service.actions, (QStringList{QStringLiteral("default"), QStringLiteral("Open VORN")}));

  // Another notification's action, then its own, then a name taken on the
  // bus: the bus delivers the server's messages in the order they were sent,
  // and the name's announcement after them, so once the client has seen the
  // name both actions have reached the notifier.
  const QString marker = QStringLiteral("dev.vorn.test.AfterTheActions");
  QDBusServiceWatcher watcher(marker, client, QDBusServiceWatcher::WatchForRegistration);
  QSignalSpy markerSeen(&watcher, &QDBusServiceWatcher::serviceRegistered);
  for (const uint id : {8u, 7u}) {
    QDBusMessage signal =
        QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/Notifications"),
                                   QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("ActionInvoked"));
    signal << id << QStringLiteral("default");
    server.send(signal);
  }
  ASSERT_TRUE(server.registerService(marker));
  ASSERT_TRUE(markerSeen.wait(10000));
  EXPECT_EQ(opened.count(), 1);  // only its own notification's action
  QDBusConnection::disconnectFromBus(QStringLiteral("server"));
  QDBusConnection::disconnectFromBus(QStringLiteral("client"));
}

// The desktop's file manager on the private bus: keeps the items asked for.
class FileManagerServer final : public QDBusVirtualObject {
 public:
  QStringList items;

  bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
    if (message.member() != QStringLiteral("ShowItems") || message.arguments().size() != 2) return false;
    items = message.arguments()[0].toStringList();
    connection.send(message.createReply());
    return true;
  }
  QString introspect(const QString&) const override { return {}; }
};

// "Open folder" hands the file manager a file URI with its spaces and other
// special characters percent-encoded, as the URI syntax requires.
TEST(FileManager, ShowItemsGetsAPercentEncodedUri) {
  VORN_REQUIRE_PROGRAM("dbus-daemon");
  PrivateBus bus(*test::requireProgram("dbus-daemon"));
  ASSERT_FALSE(bus.address().isEmpty()) << "dbus-daemon did not start a session bus";
  QDBusConnection server = QDBusConnection::connectToBus(bus.address(), QStringLiteral("fileManager"));
  ASSERT_TRUE(server.isConnected());
  FileManagerServer service;
  ASSERT_TRUE(server.registerVirtualObject(QStringLiteral("/org/freedesktop/FileManager1"), &service));
  ASSERT_TRUE(server.registerService(QStringLiteral("org.freedesktop.FileManager1")));
  const test::ScopedEnv address("DBUS_SESSION_BUS_ADDRESS", bus.address().toStdString());
  const fs::path path = "/home/me/My Projects/100% done#1/node_modules";
  // The call waits for the reply, which this thread's event loop sends.
  std::atomic<int> shown = -1;
  std::thread caller([&] { shown = showInFileManager(path) ? 1 : 0; });
  EXPECT_TRUE(QTest::qWaitFor([&] { return shown.load() != -1; }, 20000));
  caller.join();
  EXPECT_EQ(shown.load(), 1);
  EXPECT_EQ(service.items, QStringList{QStringLiteral("file:///home/me/My%20Projects/100%25%20done%231/node_modules")});
  QDBusConnection::disconnectFromBus(QStringLiteral("fileManager"));
}

TEST(AutomationSection, SwitchingTheScheduleOnWritesTheUnitsThroughSystemctl) {
  test::FixtureHome home;
  const fs::path bin = home.tree().dir("stand-in-bin");
  home.tree().write("stand-in-bin/systemctl", "#!/bin/sh\necho \"$*\" >> \"${0%/*}/calls.log\"\nexit 0\n");
  fs::permissions(bin / "systemctl", fs::perms::owner_all);
  const test::ScopedEnv path("PATH", bin.string());
  const fs::path units = fs::path(std::getenv("XDG_CONFIG_HOME")) / "systemd/user";

  AutomationSection section(QStringLiteral("/opt/vorn/bin/vorn"), home.schedule());
  section.load();
  ASSERT_TRUE(test::waitFor([&] { return !section.checking(); }));
  EXPECT_FALSE(section.scheduleSwitch()->isChecked());
  section.scheduleSwitch()->setChecked(true);
  section.frequencyPicker()->setCurrentIndex(1);
  section.goalField()->setText(QStringLiteral("25GiB"));
  section.thresholdStepper()->setValue(7);
  section.save();
  ASSERT_TRUE(test::waitFor([&] { return !section.checking(); }));

  EXPECT_NE(
      test::readFile(units / "vorn-clean.service").find("ExecStart=/opt/vorn/bin/vorn clean --yes --until-free 25GiB"),
      std::string::npos);
  EXPECT_NE(test::readFile(units / "vorn-clean.timer").find("OnCalendar=weekly"), std::string::npos);
  EXPECT_NE(test::readFile(bin / "calls.log").find("--user enable --now vorn-clean.timer"), std::string::npos);
  const AutomationSettings saved = AutomationSettings::load(home.home());
  EXPECT_EQ(saved, (AutomationSettings{true, ScheduleFrequency::weekly, "25GiB", true, 7}));

  AutomationSection again(QStringLiteral("/opt/vorn/bin/vorn"), home.schedule());
  again.load();
  ASSERT_TRUE(test::waitFor([&] { return !again.checking(); }));
  EXPECT_TRUE(again.scheduleSwitch()->isChecked());
  EXPECT_EQ(again.goalField()->text(), QStringLiteral("25GiB"));
  again.scheduleSwitch()->setChecked(false);
  again.save();
  ASSERT_TRUE(test::waitFor([&] { return !again.checking(); }));
  EXPECT_FALSE(fs::exists(units / "vorn-clean.service"));
  EXPECT_FALSE(fs::exists(units / "vorn-clean.timer"));
}

// Where no user systemd answers, switching the schedule on installs nothing,
// so the switch goes back off and is saved off; the note offers the crontab line.
TEST(AutomationSection, WithoutAUserSystemdTheScheduleStaysOff) {
  test::FixtureHome home;
  const fs::path bin = home.tree().dir("stand-in-bin");
  home.tree().write("stand-in-bin/systemctl", "#!/bin/sh\necho 'Failed to connect to bus' >&2\nexit 1\n");
  fs::permissions(bin / "systemctl", fs::perms::owner_all);
  const test::ScopedEnv path("PATH", bin.string());

  AutomationSection section(QStringLiteral("/opt/vorn/bin/vorn"), home.schedule());
  section.load();
  ASSERT_TRUE(test::waitFor([&] { return !section.checking(); }));
  section.scheduleSwitch()->setChecked(true);
  section.save();
  ASSERT_TRUE(test::waitFor([&] { return !section.checking(); }));
  EXPECT_FALSE(section.scheduleSwitch()->isChecked());
  ASSERT_TRUE(section.scheduleNote());
  EXPECT_TRUE(section.scheduleNote()->contains(QStringLiteral("17 3 * * * VORN_RUN_SOURCE=schedule")));
  EXPECT_FALSE(AutomationSettings::load(home.home()).scheduleEnabled);
  EXPECT_FALSE(fs::exists(fs::path(std::getenv("XDG_CONFIG_HOME")) / "systemd/user/vorn-clean.timer"));
}

// A systemctl that does not answer (a hung user bus) never stops the event
// loop: the section asks it off the thread that draws, and the loop keeps
// serving (a timer fires) while it hangs.
TEST(AutomationSection, AHangingSystemctlLeavesTheEventLoopServing) {
  test::FixtureHome home;
  const fs::path bin = home.tree().dir("stand-in-bin");
  // The first call hangs; later ones fail at once, as a bus that went away.
  home.tree().write(
      "stand-in-bin/systemctl",
      "#!/bin/sh\npid=\"${0%/*}/hanging.pid\"\n[ -e \"$pid\" ] && exit 1\necho $$ > \"$pid\"\nexec /bin/sleep 120\n");
  fs::permissions(bin / "systemctl", fs::perms::owner_all);
  const test::ScopedEnv path("PATH", bin.string());
  ASSERT_FALSE((AutomationSettings{true, ScheduleFrequency::daily, "20%", false, 10}.save(home.home())));

  AutomationSection section(QStringLiteral("/opt/vorn/bin/vorn"), home.schedule());
  section.load();
  EXPECT_TRUE(section.scheduleSwitch()->isChecked()) << "the settings are shown at once";
  ASSERT_TRUE(test::waitFor([&] { return fs::exists(bin / "hanging.pid"); }));
  bool fired = false;
  QTimer::singleShot(10, [&] { fired = true; });
  EXPECT_TRUE(test::waitFor([&] { return fired; }));
  EXPECT_TRUE(section.checking()) << "systemctl still hangs";

  // Once it is gone, its silence is told as a schedule that is not installed.
  ::kill(std::stoi(test::readFile(bin / "hanging.pid")), SIGKILL);
  ASSERT_TRUE(test::waitFor([&] { return !section.checking(); }));
  ASSERT_TRUE(section.scheduleNote().has_value());
  EXPECT_TRUE(section.scheduleNote()->contains(QStringLiteral("VORN_RUN_SOURCE=schedule")));
}

TEST(HistoryStrip, ShowsWhatWasFreedThisMonthAndTheLastRuns) {
  test::TempTree tree;
  const auto history = std::make_shared<const HistoryStore>(tree / "history.sqlite");
  const auto now = std::chrono::system_clock::now();
  const auto lastMonth = HistoryStrip::monthStart(now) - std::chrono::hours(24);
  for (const auto& [at, freed] : std::vector<std::pair<std::chrono::system_clock::time_point, std::int64_t>>{
           {lastMonth, 1 << 30}, {now, 3 << 20}, {now, 1 << 20}}) {
    RunRecord run;
    run.at = at;
    run.freedBytes = freed;
    ASSERT_EQ(history->recordRun(run), std::nullopt);
  }
  HistoryStrip strip(history);
  ASSERT_TRUE(test::waitFor([&] { return !strip.loading(); }));
  EXPECT_EQ(strip.freedThisMonth(), 4 << 20);
  EXPECT_TRUE(strip.line()->text().contains(QString::fromStdString(Format::bytes(4 << 20))));
  EXPECT_EQ(strip.bars()->values(), (std::vector<std::int64_t>{1 << 30, 3 << 20, 1 << 20}));
}

// Nine runs of 12 to 600 MB beside one of 4 GB: every bar stands clear of
// the floor and of its smaller neighbours, and each tells its own run.
TEST(HistoryStrip, EveryRunIsVisibleAndTellsItsOwnDateAndSize) {
  test::TempTree tree;
  const auto history = std::make_shared<const HistoryStore>(tree / "history.sqlite");
  const std::vector<std::int64_t> freed{12LL << 20,  40LL << 20,  75LL << 20,  110LL << 20, 160LL << 20,
                                        230LL << 20, 320LL << 20, 450LL << 20, 600LL << 20, 4LL << 30};
  const auto start = std::chrono::system_clock::now() - std::chrono::hours(24 * 20);
  for (std::size_t i = 0; i < freed.size(); ++i) {
    RunRecord run;
    run.at = start + std::chrono::hours(24) * static_cast<int>(i);
    run.freedBytes = freed[i];
    ASSERT_EQ(history->recordRun(run), std::nullopt);
  }
  HistoryStrip strip(history);
  ASSERT_TRUE(test::waitFor([&] { return !strip.loading(); }));
  RunBars* bars = strip.bars();
  ASSERT_EQ(bars->values(), freed);
  QStringList tips;
  for (std::size_t i = 0; i < freed.size(); ++i) {
    EXPECT_GE(bars->barHeight(i), RunBars::kMinBarHeight) << i;
    if (i > 0) {
      EXPECT_GT(bars->barHeight(i), bars->barHeight(i - 1)) << i;
    }
    EXPECT_TRUE(bars->barToolTip(i).contains(QString::fromStdString(Format::bytes(freed[i])))) << i;
    tips << bars->barToolTip(i);
  }
  EXPECT_DOUBLE_EQ(bars->barHeight(freed.size() - 1), bars->height());
  tips.removeDuplicates();
  EXPECT_EQ(tips.size(), static_cast<qsizetype>(freed.size()));
  // Hovering shows the tooltip of the bar under the pointer: the newest at
  // the right, the oldest where the bars begin; left of them, the strip's.
  strip.QWidget::show();
  const int slot = bars->width() / static_cast<int>(HistoryStrip::kBars);
  const int oldest = slot * static_cast<int>(HistoryStrip::kBars - freed.size()) + slot / 2;
  const auto hover = [&](int x) {
    const QPoint at(x, bars->height() - 1);
    QHelpEvent help(QEvent::ToolTip, at, bars->mapToGlobal(at));
    QCoreApplication::sendEvent(bars, &help);
    return QToolTip::text();
  };
  EXPECT_EQ(bars->barAt(QPoint(bars->width() - 2, 0)), freed.size() - 1);
  EXPECT_EQ(hover(bars->width() - 2), bars->barToolTip(freed.size() - 1));
  EXPECT_EQ(bars->barAt(QPoint(oldest, 0)), 0u);
  EXPECT_EQ(hover(oldest), bars->barToolTip(0));
  EXPECT_EQ(bars->barAt(QPoint(1, 0)), std::nullopt);
  EXPECT_EQ(hover(1), bars->toolTip());
  QToolTip::hideText();
}

}  // namespace
}  // namespace vorn

namespace vorn {
namespace {

TEST(TargetRowGrowth, TheDisclosureSaysHowFastTheTargetGrowsBack) {
  test::TempTree home;
  const test::ScopedEnv homeVariable("HOME", home.root().string());
  const test::ScopedEnv state("XDG_STATE_HOME", std::nullopt);
  const CleanTarget npm("npm-cache", "npm cache", Family::jsPackages, CleanKind::path({home / ".npm/_cacache"}),
                        2 << 20, Reversibility::regenerable, RegenCost::redownload, Level::safe, "");
  const CleanTarget pip("pip-cache", "pip cache", Family::devMisc, CleanKind::path({home / ".cache/pip"}), 5,
                        Reversibility::regenerable, RegenCost::redownload, Level::safe, "");
  const auto history = std::make_shared<const HistoryStore>(HistoryStore::defaultPath());
  const auto now = std::chrono::system_clock::now();
  ASSERT_EQ(history->recordScan({CleanTarget(npm.id(), npm.name(), npm.family(), npm.kind(), 0, npm.reversibility(),
                                             npm.regenCost(), npm.level(), ""),
                                 pip},
                                now - std::chrono::hours(48)),
            std::nullopt);
  ASSERT_EQ(history->recordScan({npm, pip}, now), std::nullopt);

  TargetRow grows(npm, true, history);
  grows.setDisclosed(true);
  ASSERT_TRUE(test::waitFor([&] { return !grows.growthPending(); }));
  EXPECT_TRUE(grows.reasonText().contains(QString::fromStdString(Format::bytes(1 << 20))))
      << grows.reasonText().toStdString();
  TargetRow steady(pip, true, history);
  steady.setDisclosed(true);
  ASSERT_TRUE(test::waitFor([&] { return !steady.growthPending(); }));
  // The growth line's words before its figure.
  const QString growthWords =
      QString::fromStdString(L10n::t("target.detail.growth", "")).section(QLatin1Char(' '), 0, 1);
  EXPECT_TRUE(grows.reasonText().contains(growthWords));
  EXPECT_FALSE(steady.reasonText().contains(growthWords)) << steady.reasonText().toStdString();
}

}  // namespace
}  // namespace vorn
