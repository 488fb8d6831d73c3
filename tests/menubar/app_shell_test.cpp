#include "app_shell.hpp"

#include <gtest/gtest.h>

#include <QApplication>
#include <QVBoxLayout>

#include "fixture_home.hpp"
#include "panel_view.hpp"
#include "single_instance.hpp"
#include "support/temp_tree.hpp"

namespace vorn {
namespace {
namespace fs = std::filesystem;

class NoLoginItem : public LoginItemService {
 public:
  bool isEnabled() const override { return false; }
  std::optional<QString> registerItem() override { return QStringLiteral("not here"); }
  std::optional<QString> unregisterItem() override { return std::nullopt; }
};

class AppShellTest : public ::testing::Test {
 protected:
  AppShell makeShell() {
    return AppShell([this] { return home.model(); },
                    {std::make_shared<NoLoginItem>(), CommandLineLink(QString(), QString()), [](const QUrl&) {},
                     [this] { ++terminated; }, [](const QUrl&) { return true; },
                     [this](QWidget*) {
                       ++asked;
                       return stopAnswer;
                     },
                     home.history(), home.schedule()},
                    nullptr);
  }
  void TearDown() override {
    home.scanHold.release();
    home.cleanHold.release();
  }
  test::FixtureHome home;
  int terminated = 0;
  int asked = 0;
  bool stopAnswer = false;
};

// Quit while a clean runs: the question comes first; no leaves everything
// running, yes stops the clean and quits once its report is in.
TEST_F(AppShellTest, QuitDuringACleanAsksThenStopsItAndQuitsOnceItReports) {
  home.writeConfig();
  AppShell shell = makeShell();
  AppModel* model = shell.model();
  shell.quit();
  EXPECT_EQ(asked, 0) << "nothing runs: no question";
  EXPECT_EQ(terminated, 1);

  home.cleanHold.arm();
  QFuture<void> run = model->run(DryRun::no, Force::no);
  ASSERT_TRUE(model->isCleaning());
  shell.quit();
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(terminated, 1) << "answered no";
  stopAnswer = true;
  shell.quit();
  EXPECT_EQ(asked, 2);
  EXPECT_EQ(terminated, 1) << "not before the clean has stopped";
  home.cleanHold.release();
  while (!run.isFinished()) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  QCoreApplication::processEvents();
  EXPECT_FALSE(model->isCleaning());
  EXPECT_EQ(terminated, 2);
}

TEST_F(AppShellTest, OneModelForEveryOpeningMadeOnlyWhenNeeded) {
  home.writeConfig();
  AppShell shell = makeShell();
  EXPECT_EQ(shell.modelsMade(), 0);
  shell.openPanel(QRect(), QPoint(10, 10));
  ASSERT_EQ(shell.modelsMade(), 1);
  PanelView* first = shell.panelView();
  AppModel* model = shell.model();
  for (int i = 0; i < 5; ++i) {
    shell.closePanel();
    EXPECT_FALSE(shell.panelOpen());
    shell.togglePanel(QRect(), QPoint(10, 10));
    EXPECT_TRUE(shell.panelOpen());
  }
  EXPECT_EQ(shell.modelsMade(), 1);
  EXPECT_EQ(shell.model(), model);
  EXPECT_EQ(shell.panelView(), first);
  shell.togglePanel(QRect(), QPoint(10, 10));
  EXPECT_FALSE(shell.panelOpen()) << "toggling an open panel closes it";
}

TEST_F(AppShellTest, WithoutATrayThePanelIsAWindowWhoseClosingQuits) {
  ASSERT_FALSE(AppShell::trayAvailable()) << "the offscreen platform has no tray";
  home.writeConfig();
  AppShell shell = makeShell();
  shell.start();
  ASSERT_TRUE(shell.panelOpen());
  EXPECT_EQ(shell.trayIcon(), nullptr);
  PanelWindow* window = shell.panelWindow();
  EXPECT_EQ(window->kind(), PanelWindow::Kind::window);
  EXPECT_EQ(window->size(), QSize(420, 560));
  EXPECT_EQ(window->windowTitle(), QStringLiteral("VORN Cleaner"));
  window->close();
  EXPECT_EQ(terminated, 1);
}

TEST_F(AppShellTest, QuitCancelsAScanAtOnce) {
  home.writeConfig();
  AppShell shell = makeShell();
  shell.openPanel(QRect(), QPoint(10, 10));
  home.scanHold.arm();
  shell.model()->startScan();
  ASSERT_EQ(shell.model()->phase(), AppModel::Phase::scanning);
  shell.quit();
  // Ended without waiting for the scan, which is still held.
  EXPECT_EQ(terminated, 1);
  EXPECT_EQ(asked, 0);
  EXPECT_EQ(shell.model()->phase(), AppModel::Phase::idle);
  EXPECT_TRUE(shell.workPending()) << "the program must not wait for it";
  home.scanHold.release();
  EXPECT_TRUE(test::waitFor([&] { return !shell.workPending(); }));
  EXPECT_TRUE(shell.model()->targets().empty()) << "its result is dropped";
}

TEST_F(AppShellTest, QuitWhileACleanRunsAsksFirst) {
  home.writeConfig();
  AppShell shell = makeShell();
  shell.openPanel(QRect(), QPoint(10, 10));
  AppModel* model = shell.model();
  model->startScan();
  ASSERT_TRUE(test::waitUntilSettled(*model));
  model->setSelectedIDs({"gradle-caches", "npm-cache"});
  home.cleanHold.arm();
  model->run(DryRun::no, Force::no);

  // Kept running: nothing happens.
  stopAnswer = false;
  shell.quit();
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(terminated, 0);
  EXPECT_TRUE(model->cleanRunning());
  // Closing the window asks the same, and the window stays.
  shell.panelWindow()->close();
  EXPECT_EQ(asked, 2);
  EXPECT_TRUE(shell.panelOpen());

  // Stopped: the program ends once the run has reported, not before.
  stopAnswer = true;
  shell.quit();
  EXPECT_EQ(asked, 3);
  EXPECT_EQ(terminated, 0);
  shell.quit();
  EXPECT_EQ(asked, 3) << "asked once";
  home.cleanHold.release();
  ASSERT_TRUE(test::waitFor([&] { return terminated == 1; }));
  EXPECT_FALSE(model->cleanRunning());
  ASSERT_TRUE(model->lastReport());
  EXPECT_TRUE(fs::exists(home.home() / ".npm/_cacache")) << "a stopped run removes nothing more";
}

// The run ends while "Stop and quit" is still open: the answer finds no run
// to wait for, and the program ends all the same. A second Quit meanwhile
// asks nothing more.
TEST_F(AppShellTest, QuitEndsWhenTheCleanEndedWhileTheQuestionWasOpen) {
  home.writeConfig();
  AppShell shell([this] { return home.model(); },
                 {std::make_shared<NoLoginItem>(), CommandLineLink(QString(), QString()), [](const QUrl&) {},
                  [this] { ++terminated; }, [](const QUrl&) { return true; },
                  [&](QWidget*) {
                    ++asked;
                    shell.quit();
                    home.cleanHold.release();
                    EXPECT_TRUE(test::waitFor([&] { return !shell.model()->cleanRunning(); }));
                    return true;
                  },
                  home.history(), home.schedule()},
                 nullptr);
  AppModel* model = shell.model();
  model->startScan();
  ASSERT_TRUE(test::waitUntilSettled(*model));
  model->setSelectedIDs({"npm-cache"});
  home.cleanHold.arm();
  model->run(DryRun::no, Force::no);
  ASSERT_TRUE(model->cleanRunning());
  shell.quit();
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(terminated, 1);
}

// A later start hands over to the running program, whose panel opens: at
// the tray icon where there is one (without a tray, as the window).
TEST_F(AppShellTest, ALaterStartOpensThePanel) {
  AppShell shell = makeShell();
  test::TempTree folder;
  SingleInstance running(QString::fromStdString(folder.root().string()));
  ASSERT_TRUE(running.claim());
  shell.answerLaterStarts(running);
  EXPECT_FALSE(shell.panelOpen());
  EXPECT_TRUE(shell.iconGeometry().isNull());
  SingleInstance later(QString::fromStdString(folder.root().string()));
  EXPECT_FALSE(later.claim());
  ASSERT_TRUE(test::waitFor([&] { return shell.panelOpen(); }));
  shell.closePanel();
}

TEST(PanelWindow, APopupHasNoFrameAndNoTaskbarEntry) {
  int terminated = 0;
  PanelWindow popup(PanelWindow::Kind::popup, [&] { ++terminated; });
  EXPECT_TRUE(popup.windowFlags().testFlag(Qt::FramelessWindowHint));
  EXPECT_EQ(popup.windowType(), Qt::Popup);
  EXPECT_EQ(popup.size(), QSize(420, 560));
  popup.show();
  popup.close();
  EXPECT_EQ(terminated, 0) << "closing the popup only hides it";
  EXPECT_GE(popup.msSinceHidden(), 0);
}

TEST(PanelWindow, APopupDrawsItsBorderOverWhatFillsIt) {
  PanelWindow popup(PanelWindow::Kind::popup, [] {});
  // Without a compositor there is no shadow to draw; a compositor gives
  // popups its own, which is not asked away.
  EXPECT_FALSE(popup.windowFlags().testFlag(Qt::NoDropShadowWindowHint));
  auto* layout = new QVBoxLayout(&popup);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* filling = new QWidget(&popup);
  filling->setAutoFillBackground(true);
  QPalette white = filling->palette();
  white.setColor(QPalette::Window, Qt::white);
  filling->setPalette(white);
  layout->addWidget(filling);
  popup.show();
  const QImage image = popup.grab().toImage();
  const QColor mid = popup.palette().color(QPalette::Mid);
  for (const QPoint& edge : {QPoint(0, 200), QPoint(419, 200), QPoint(200, 0), QPoint(200, 559)}) {
    EXPECT_EQ(image.pixel(edge), mid.rgb()) << edge.x() << "," << edge.y();
  }
  EXPECT_EQ(image.pixel(200, 200), QColor(Qt::white).rgb());
}

}  // namespace
}  // namespace vorn
