/*
 * Checks which screen the panel shows and what makes it change. A required update goes before the
 * settings, the settings before onboarding, and the main panel shows when none of them applies.
 * Each test takes a model from the fixture home and puts a panel on it, writing the configuration
 * first where onboarding should stay out of the way. Calls to the desktop end in recorders, so a
 * test can count opened pages, shown folders and requests to quit.
 */
#include "panel_view.hpp"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <mutex>

#include "fixture_home.hpp"
#include "main_panel.hpp"
#include "onboarding_view.hpp"
#include "settings_view.hpp"
#include "target_row.hpp"
#include "update_required_view.hpp"
#include "updater.hpp"
#include "util/build_settings.hpp"
#include "util/l10n.hpp"

namespace vorn {
namespace {
using Screen = PanelView::Screen;
using test::child;

// A login item that only records; the settings screen needs one.
class RecordingLoginItem : public LoginItemService {
 public:
  bool isEnabled() const override { return enabled; }
  std::optional<QString> registerItem() override {
    enabled = true;
    return std::nullopt;
  }
  std::optional<QString> unregisterItem() override {
    enabled = false;
    return std::nullopt;
  }
  bool enabled = false;
};

// Holds what the recorders write to. Tests keep the model and the panel as locals, with the model
// declared first, so the panel is destroyed while its model and these members still exist.
class PanelViewTest : public ::testing::Test {
 protected:
  // Builds the desktop services from recorders. Quitting only adds to a counter, and both paths of
  // the command line link lie under the fixture home. The callbacks capture the fixture itself, so
  // fileManager is read at each call and a test can change the answer after the panel exists.
  SystemIntegration system() {
    return {std::make_shared<RecordingLoginItem>(),
            CommandLineLink(QString::fromStdString((home.home() / "no-tool").string()),
                            QString::fromStdString((home.home() / "bin").string())),
            [this](const QUrl& url) { opened.push_back(url); },
            [this] { ++terminated; },
            [this](const QUrl& url) {
              folders.push_back(url);
              return fileManager;
            },
            [](QWidget*) { return true; },
            home.history(),
            home.schedule()};
  }
  // Shows the panel as well as building it, and appearing is what starts the version check. A test
  // that needs something set before the first appearance has to build its panel by hand.
  std::unique_ptr<PanelView> makePanel(AppModel* model, Updater* updater = nullptr) {
    auto panel = std::make_unique<PanelView>(model, updater, system());
    panel->show();
    return panel;
  }

  test::FixtureHome home;
  std::vector<QUrl> opened;
  std::vector<QUrl> folders;  // what "Open folder" asked the desktop to show
  bool fileManager = true;    // what "Open folder" answers
  int terminated = 0;
};

TEST_F(PanelViewTest, WithoutConfigurationOnboardingShowsUntilDismissed) {
  const auto model = home.model();
  const auto panel = makePanel(model.get());
  EXPECT_EQ(panel->screen(), Screen::onboarding);
  ASSERT_NE(panel->onboardingView(), nullptr);
  child<QPushButton>(panel->onboardingView(), "enableAllButton")->click();
  EXPECT_EQ(panel->screen(), Screen::onboarding) << "the project folders are asked for next";
  child<QPushButton>(panel->onboardingView(), "foldersDoneButton")->click();
  EXPECT_TRUE(panel->onboardingDismissed());
  EXPECT_EQ(panel->screen(), Screen::main);
  EXPECT_FALSE(model->needsOnboarding());
}

TEST_F(PanelViewTest, OpenFolderInARowsDisclosureAsksTheDesktopForThatPath) {
  home.writeConfig();
  const auto model = home.model();
  const auto panel = makePanel(model.get());
  child<QPushButton>(panel->mainPanel(), "scanButton")->click();
  // The scan runs on after the click, and the rows are read only once it has ended.
  ASSERT_TRUE(test::waitUntilSettled(*model));
  const auto rows = panel->mainPanel()->rows();
  ASSERT_FALSE(rows.empty());
  TargetRow* row = rows.front();
  QTest::mouseClick(row->disclosureButton(), Qt::LeftButton);
  ASSERT_TRUE(row->disclosed());
  ASSERT_FALSE(row->disclosedPaths().isEmpty());
  row->findChild<QPushButton*>(QStringLiteral("openFolderButton"))->click();
  // Exactly one request is made, for the first of the disclosed paths. It goes through the folder
  // callback, so the list of opened web pages stays empty.
  EXPECT_EQ(folders, std::vector<QUrl>{QUrl::fromLocalFile(row->disclosedPaths().front())});
  EXPECT_TRUE(opened.empty());
  EXPECT_FALSE(row->cannotOpenLine()->isVisibleTo(row));
  // Where nothing on the desktop can show a folder, the row says so, with
  // the path to copy.
  fileManager = false;
  row->findChild<QPushButton*>(QStringLiteral("openFolderButton"))->click();
  ASSERT_TRUE(row->cannotOpenLine()->isVisibleTo(row));
  EXPECT_TRUE(row->cannotOpenLine()->text().contains(row->disclosedPaths().front()));
  // The row now shows a whole path, and even so the panel must keep its fixed width.
  EXPECT_EQ(panel->width(), 420);
}

TEST_F(PanelViewTest, WithConfigurationTheMainPanelShows) {
  home.writeConfig();
  const auto model = home.model();
  const auto panel = makePanel(model.get());
  EXPECT_EQ(panel->screen(), Screen::main);
  EXPECT_EQ(panel->onboardingView(), nullptr);
}

TEST_F(PanelViewTest, DismissedOnboardingStaysAwayEvenWhileTheFileIsMissing) {
  const auto model = home.model();
  const auto panel = makePanel(model.get());
  panel->setOnboardingDismissed();
  // Removing a file that is not there is no error, so this works whether or not dismissing wrote
  // one.
  std::filesystem::remove(home.home() / ".config/vorn/config.json");
  ASSERT_TRUE(model->needsOnboarding());
  // Makes the panel choose its screen again while the model asks for onboarding. The dismissal has
  // to win.
  panel->refreshScreen();
  EXPECT_EQ(panel->screen(), Screen::main);
}

TEST_F(PanelViewTest, SettingsGoBeforeOnboardingAndComeFreshEachVisit) {
  const auto model = home.model();
  const auto panel = makePanel(model.get());
  ASSERT_EQ(panel->screen(), Screen::onboarding);
  panel->setShowingSettings(true);
  EXPECT_EQ(panel->screen(), Screen::settings);
  // A QPointer turns null when its widget is deleted, which a plain pointer could not show. The
  // panel forgets the view at once, but the object itself lives until the event loop runs.
  QPointer<SettingsView> first = panel->settingsView();
  ASSERT_TRUE(first);
  child<QToolButton>(first, "closeButton")->click();
  EXPECT_FALSE(panel->showingSettings());
  EXPECT_EQ(panel->screen(), Screen::onboarding);
  EXPECT_EQ(panel->settingsView(), nullptr);
  QTest::qWait(0);  // the closed screen is deleted from the event loop
  EXPECT_TRUE(first.isNull());
  panel->setShowingSettings(true);
  EXPECT_NE(panel->settingsView(), nullptr);
}

TEST_F(PanelViewTest, ChooseManuallyLeavesOnboardingForTheSettings) {
  const auto model = home.model();
  const auto panel = makePanel(model.get());
  // One click sends both callbacks: the first dismisses onboarding, the second opens the settings.
  // That is why Cancel below ends at the main panel and not at onboarding.
  child<QPushButton>(panel->onboardingView(), "chooseManuallyButton")->click();
  EXPECT_TRUE(panel->onboardingDismissed());
  EXPECT_EQ(panel->screen(), Screen::settings);
  child<QPushButton>(panel->settingsView(), "cancelButton")->click();
  EXPECT_EQ(panel->screen(), Screen::main);
}

TEST_F(PanelViewTest, MainPanelSettingsButtonOpensSettings) {
  home.writeConfig();
  const auto model = home.model();
  const auto panel = makePanel(model.get());
  child<QToolButton>(panel->mainPanel(), "settingsButton")->click();
  EXPECT_EQ(panel->screen(), Screen::settings);
}

TEST_F(PanelViewTest, ARaisedMinimumReplacesWhateverShowsAtTheNextAppearance) {
  home.writeConfig();
  const auto model = home.model(test::gateWithMinimum("9.0.0"));
  // Built without makePanel, because the settings must be open before the panel first appears and
  // the check begins.
  const auto panel = std::make_unique<PanelView>(model.get(), nullptr, system());
  panel->setShowingSettings(true);
  EXPECT_EQ(panel->screen(), Screen::settings);
  panel->show();  // appearing starts the version check
  ASSERT_TRUE(test::waitFor([&] { return model->updateRequired(); }));
  EXPECT_EQ(panel->screen(), Screen::updateRequired);
  ASSERT_NE(panel->updateRequiredView(), nullptr);
  // The settings view is dropped, not merely covered by the update screen.
  EXPECT_EQ(panel->settingsView(), nullptr);
}

TEST_F(PanelViewTest, TheCheckRunsEachTimeThePanelAppears) {
  home.writeConfig();
  // What the pretend server publishes, shared between the test and the fetch callback. The mutex
  // allows the fetch to run on another thread, and the shared pointer keeps the data alive for a
  // fetch that outlasts the test body.
  struct Published {
    std::mutex mutex;
    std::string minimum = "0.0.1";
    int fetches = 0;
  };
  auto published = std::make_shared<Published>();
  // The gate runs as version 0.1.0. The first published minimum, 0.0.1, is below that and leaves
  // the main panel up; the later 5.0 is above it and forces the update screen.
  VersionGate gate("0.1.0", nullptr, [published] {
    std::lock_guard lock(published->mutex);
    ++published->fetches;
    return std::optional<std::string>(R"({"minVersion": ")" + published->minimum + R"("})");
  });
  const auto fetches = [published] {
    std::lock_guard lock(published->mutex);
    return published->fetches;
  };
  const auto model = home.model(gate);
  const auto panel = makePanel(model.get());
  ASSERT_TRUE(test::waitFor([&] { return fetches() == 1; }));
  EXPECT_EQ(panel->screen(), Screen::main);
  {
    std::lock_guard lock(published->mutex);
    published->minimum = "5.0";
  }
  // A visible widget gets no second show event, so the panel has to be hidden before showing it
  // counts as a new appearance.
  panel->hide();
  panel->show();
  ASSERT_TRUE(test::waitFor([&] { return model->updateRequired(); }));
  // One fetch for each appearance: the first show and the second, and none for hiding.
  EXPECT_EQ(fetches(), 2);
  EXPECT_EQ(panel->screen(), Screen::updateRequired);
}

// The update screen is no dead end: it says which version runs and which is
// needed, how to update by hand, and its Check again asks anew: still
// required, it says so; lowered, the panel goes back to the main screen.
TEST_F(PanelViewTest, TheUpdateScreenSaysTheVersionsHowToUpdateAndChecksAgain) {
  home.writeConfig();
  auto published = std::make_shared<std::string>("9.0.0");
  auto mutex = std::make_shared<std::mutex>();
  // The pieces join into a small JSON answer, at first {"minVersion": "9.0.0"}. The string is read
  // under the lock at each fetch, so a changed minimum reaches the next check.
  VersionGate gate("0.1.0", nullptr, [published, mutex] {
    std::lock_guard lock(*mutex);
    return std::optional<std::string>(R"({"minVersion": ")" + *published + R"("})");
  });
  const auto model = home.model(gate);
  const auto panel = makePanel(model.get());
  ASSERT_TRUE(test::waitFor([&] { return panel->screen() == Screen::updateRequired; }));
  UpdateRequiredView* view = panel->updateRequiredView();
  EXPECT_EQ(child<QLabel>(view, "versionsLine")->text().toStdString(),
            L10n::t("update.required.versions", "0.1.0", "9.0.0"));
  EXPECT_EQ(child<QLabel>(view, "packageCommand")->text(),
            QStringLiteral("sudo apt install --only-upgrade vorn vorn-menubar"));
  EXPECT_TRUE(child<QLabel>(view, "howToUpdate")->isVisibleTo(view));
  auto* retry = child<QPushButton>(view, "retryButton");
  ASSERT_TRUE(retry->isVisibleTo(view));
  retry->click();
  // The button being enabled again is the sign that the check has ended, and only then is the
  // result line worth reading.
  ASSERT_TRUE(test::waitFor([&] { return retry->isEnabled(); }));
  EXPECT_TRUE(child<QLabel>(view, "checkResult")->isVisibleTo(view));
  EXPECT_EQ(panel->screen(), Screen::updateRequired);
  {
    // 0.0.9 is below the running 0.1.0, so the same button now lifts the requirement. The lock is
    // held only for the change, because the next fetch needs it too.
    std::lock_guard lock(*mutex);
    *published = "0.0.9";
  }
  retry->click();
  ASSERT_TRUE(test::waitFor([&] { return panel->screen() == Screen::main; }));
  EXPECT_FALSE(model->updateRequired());
}

TEST_F(PanelViewTest, UpdateButtonWithoutUpdaterOpensTheWebPage) {
  home.writeConfig();
  const auto model = home.model(test::gateWithMinimum("9.0.0"));
  const auto panel = makePanel(model.get());
  ASSERT_TRUE(test::waitFor([&] { return panel->screen() == Screen::updateRequired; }));
  auto* update = child<QPushButton>(panel->updateRequiredView(), "updateButton");
  // Without a web page (the build names none) there is nothing to open.
  EXPECT_EQ(update->isVisibleTo(panel.get()), !BuildSettings::webPage.empty());
  if (!BuildSettings::webPage.empty()) {
    update->click();
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].toString().toStdString(), std::string(BuildSettings::webPage));
  }
  // Quitting reaches the terminate callback, which only counts here, so the test process goes on.
  child<QPushButton>(panel->updateRequiredView(), "quitButton")->click();
  EXPECT_EQ(terminated, 1);
}

// Counts the results the updater hands over and shows nothing. The updater is given a plain
// pointer to it, so the driver is declared before the updater and destroyed after it.
class CountingDriver : public UpdateUserDriver {
 public:
  void showResult(const UpdateCheckResult&) override { ++shown; }
  int shown = 0;
};

TEST_F(PanelViewTest, UpdateButtonWithAnUpdaterStartsACheck) {
  home.writeConfig();
  // The feed is a local file under the fixture home, so no network is needed. It offers 9.0.0 to
  // an updater that runs as 0.1.0.
  home.tree().write("latest.json", R"({"version": "9.0.0"})");
  CountingDriver driver;
  Updater updater(QUrl::fromLocalFile(QString::fromStdString((home.home() / "latest.json").string())),
                  QStringLiteral("0.1.0"), &driver);
  updater.start();
  const auto model = home.model(test::gateWithMinimum("9.0.0"));
  const auto panel = makePanel(model.get(), &updater);
  ASSERT_TRUE(test::waitFor([&] { return panel->screen() == Screen::updateRequired; }));
  child<QPushButton>(panel->updateRequiredView(), "updateButton")->click();
  ASSERT_TRUE(test::waitFor([&] { return driver.shown == 1; }));
  // With an updater at hand the button starts its check instead of opening the web page.
  EXPECT_TRUE(opened.empty());
  // The main panel exists behind the update screen, and being given an updater it has its updates
  // button.
  EXPECT_NE(panel->mainPanel()->findChild<QWidget*>(QStringLiteral("updatesButton")), nullptr);
}

}  // namespace
}  // namespace vorn
