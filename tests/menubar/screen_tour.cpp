/*
 * Brings the real screens into each state worth a picture and hands every one to a visitor under a
 * fixed name. The stages share one fixture home and depend on their order: the panel is scanned,
 * cleaned and emptied, then the configuration is removed for onboarding and written again for the
 * settings. Background work is waited for, or held where the picture needs it unfinished.
 */
#include "screen_tour.hpp"

#include <QApplication>
#include <QCoreApplication>
#include <QPushButton>
#include <QStyleHints>
#include <QTest>
#include <QTimer>

#include "login_item_service.hpp"
#include "main_panel.hpp"
#include "onboarding_view.hpp"
#include "settings_view.hpp"
#include "system_integration.hpp"
#include "target_row.hpp"
#include "update_required_view.hpp"
#include "updater.hpp"

namespace vorn::test {

// Laying out one widget can post requests for others, so a single pass may leave a screen half
// arranged. The number of rounds is fixed, so a screen that keeps posting events cannot hold the
// tour up.
void settle() {
  for (int round = 0; round < 8; ++round) {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QCoreApplication::processEvents();
  }
}

namespace {

void showScreen(QWidget* screen, const std::string& name, const ScreenVisit& visit) {
  screen->show();
  settle();
  visit(name, screen);
}

QPushButton* namedButton(QWidget* screen, const char* name) {
  return screen->findChild<QPushButton*>(QString::fromUtf8(name));
}

}  // namespace

// The question blocks in its own event loop, so the timer has to be set before it is asked and
// fires inside that loop. Closing the box lets askStopClean return.
void withQuitQuestion(const std::function<void(QWidget* box)>& look) {
  QWidget owner;
  owner.setFixedSize(420, 560);
  owner.show();
  QTimer::singleShot(0, &owner, [&look] {
    QWidget* box = QApplication::activeModalWidget();
    if (!box) return;
    settle();
    look(box);
    box->close();
  });
  askStopClean(&owner);
}

// A full tour makes 13 visits: eight of the panel, two of onboarding, and one each for settings,
// update and quit. The gallery tours twice, light and dark, and expects at least 26 pictures. A
// scan or clean that does not settle ends the tour early.
void tourScreens(FixtureHome& home, const ScreenVisit& visit) {
  home.writeConfig();
  UpdaterController updates(QUrl(), QStringLiteral("0"), nullptr, true);
  {
    auto model = home.model();
    MainPanel panel(
        model.get(), updates.updater(), home.history(), [] {}, [] {});
    showScreen(&panel, "panel-empty", visit);
    model->startScan();
    if (!waitUntilSettled(*model)) return;
    showScreen(&panel, "panel", visit);
    for (TargetRow* row : panel.rows()) {
      if (row->targetId() == "per-project-node_modules") row->setDisclosed(true);
    }
    showScreen(&panel, "opened-row", visit);
    for (TargetRow* row : panel.rows()) row->setDisclosed(false);
    namedButton(&panel, "actionButton")->click();
    showScreen(&panel, "confirm", visit);
    // Armed before the confirming click, so the clean is still running when its picture is taken.
    home.cleanHold.arm();
    // The hold-off against a double-click has passed by the time a person
    // reads the question.
    QTest::qWait(QGuiApplication::styleHints()->mouseDoubleClickInterval() + 50);
    namedButton(&panel, "confirmDeleteButton")->click();
    showScreen(&panel, "cleaning", visit);
    home.cleanHold.release();
    if (!waitUntilSettled(*model)) return;
    showScreen(&panel, "report", visit);
    home.empty();
    model->startScan();
    if (!waitUntilSettled(*model)) return;
    showScreen(&panel, "nothing", visit);
    model->setDomain(AppModel::Domain::prepare);
    showScreen(&panel, "prepare", visit);
  }
  {
    // Leaves the folder in place without a config.json, so the new model needs onboarding.
    home.tree().write(".config/vorn/config.json", "");
    std::filesystem::remove(home.home() / ".config/vorn/config.json");
    auto model = home.model();
    OnboardingView onboarding(
        model.get(), [] {}, [] {});
    showScreen(&onboarding, "onboarding", visit);
    // Folders of home that hold projects, for the second step to offer.
    home.tree().write("projects/site/package.json", "{}");
    home.tree().write("src/tool/Cargo.toml", "[package]\n");
    namedButton(&onboarding, "enableAllButton")->click();
    if (waitFor([&] { return !onboarding.offeredFolders().empty(); })) {
      showScreen(&onboarding, "onboarding-folders", visit);
    }
  }
  {
    home.writeConfig();
    auto model = home.model();
    AutostartEntry loginItem(QString::fromStdString((home.home() / ".config/autostart").string()),
                             QStringLiteral("/opt/vorn/bin/vorn-menubar"));
    SettingsView settings(
        model.get(), [] {}, &loginItem, CommandLineLink(QString()), home.schedule());
    settings.loadIfNeeded();
    showScreen(&settings, "settings", visit);
  }
  {
    auto model = home.model(gateWithMinimum("0.2.0"));
    model->checkMinimumVersion();
    // The screen is built only once the check has found that 0.2.0 is required.
    waitFor([&] { return model->updateRequired(); });
    UpdateRequiredView update(
        model.get(), updates.updater(), [](const QUrl&) {}, [] {});
    showScreen(&update, "update", visit);
  }
  withQuitQuestion([&visit](QWidget* box) { visit("quit", box); });
}

}  // namespace vorn::test
