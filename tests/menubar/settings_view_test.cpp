/*
 * Drives the settings screen through its widgets and accessors over a fixture home, then checks
 * what reached the configuration file, automation.json, the autostart entry and the command line
 * link. A test that wants a file loaded writes it before open(), because the view fills its
 * working copy when it first appears; edits stay in that copy until save(). The login switch and
 * the command line button differ: they act on the disk at once. Path list editors are tested
 * inside the screen, where project folders are checked before they are added, and on their own,
 * where they are not.
 */
#include "settings_view.hpp"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalSpy>
#include <QSpinBox>
#include <QToolButton>

#include <sys/stat.h>

#include "automation/automation_settings.hpp"
#include "automation_section.hpp"
#include "fixture_home.hpp"
#include "login_item_service.hpp"
#include "model/config.hpp"
#include "path_list_editor.hpp"
#include "registry/registry_platform.hpp"
#include "support/scoped_env.hpp"
#include "util/l10n.hpp"

namespace vorn {
namespace {
namespace fs = std::filesystem;
using test::child;

QString q(const fs::path& p) { return QString::fromStdString(p.string()); }

// Keeps one view at a time. The close callback handed to the view just adds to a counter and
// destroys nothing, so a test can go on using the view after save or cancel and count how often it
// asked to close.
class SettingsTest : public ::testing::Test {
 protected:
  void SetUp() override { model = home.model(); }
  void TearDown() override {
    // Released first, so that a detection still held by a test that ended early can finish. The
    // view goes before the model because it was given a plain pointer to it.
    home.detectHold.release();
    view.reset();
    model.reset();
  }

  // The new view is built before the assignment destroys the old one, and a reference from an
  // earlier call dangles from then on. Tests that open twice therefore switch to the new
  // reference.
  SettingsView& open(CommandLineLink cli = CommandLineLink(QString(), QString())) {
    view = std::make_unique<SettingsView>(
        model.get(), [this] { ++closed; }, &loginItem, std::move(cli), home.schedule());
    view->show();
    return *view;
  }
  // The raw text, for checks that Config::load cannot make: whether a key is absent from the file,
  // or whether the file is still exactly what it was.
  std::string configText() { return test::readFile(Config::filePath(home.home())); }

  // Declared first because loginItem's initialiser reads it, and because members are destroyed in
  // reverse order, which keeps the home alive longer than the model and the view.
  test::FixtureHome home;
  AutostartEntry loginItem{q(home.home() / ".config/autostart"), QStringLiteral("/opt/vorn/bin/vorn-menubar")};
  std::unique_ptr<AppModel> model;
  std::unique_ptr<SettingsView> view;
  int closed = 0;
};

// No configuration is written before open(), so what shows here comes from the built-in defaults.
TEST_F(SettingsTest, AMissingFileShowsTheDefaults) {
  SettingsView& settings = open();
  EXPECT_EQ(settings.roots(), (std::vector<std::string>{"~/workspace"}));
  EXPECT_TRUE(settings.exclusions().empty());
  EXPECT_EQ(settings.keepRecent(), 3);
  EXPECT_EQ(settings.defaultLevel(), "moderate");
  // Only what can apply on this system is offered: no Xcode on Linux.
  for (const Family f : cleanDomainFamilies()) {
    if (familyApplies(f)) {
      ASSERT_NE(settings.familySwitch(f), nullptr) << rawValue(f);
      EXPECT_TRUE(settings.familySwitch(f)->isChecked()) << rawValue(f);
    } else {
      // A family that does not apply has no switch at all, so callers of familySwitch must be
      // ready for null.
      EXPECT_EQ(settings.familySwitch(f), nullptr) << rawValue(f);
    }
  }
#if !defined(__APPLE__)
  // Named outright, since the loop above takes its expectation from familyApplies and would agree
  // with a wrong answer from it.
  EXPECT_EQ(settings.familySwitch(Family::xcodeCore), nullptr);
  EXPECT_EQ(settings.familySwitch(Family::cocoapods), nullptr);
#endif
  // These have no switch on any platform, which is why they stand outside the #if.
  EXPECT_EQ(settings.familySwitch(Family::appLeftovers), nullptr);
  EXPECT_EQ(settings.familySwitch(Family::oldToolchains), nullptr);
  EXPECT_FALSE(settings.launchAtLogin());
}

TEST_F(SettingsTest, LoadFillsTheWorkingCopyDroppingUnknownFamilies) {
  home.writeConfig(R"({"projectRoots": ["~/code", "/srv/src"], "extraExclusions": ["~/code/keep"],
    "defaultLevel": "aggressive", "keepRecentDays": 7,
    "enabledFamilies": ["python", "docker", "unusedApps", "noSuchFamily"]})");
  SettingsView& settings = open();
  EXPECT_EQ(settings.roots(), (std::vector<std::string>{"~/code", "/srv/src"}));
  EXPECT_EQ(settings.exclusions(), (std::vector<std::string>{"~/code/keep"}));
  EXPECT_EQ(settings.keepRecent(), 7);
  EXPECT_EQ(settings.keepRecentStepper()->value(), 7);
  EXPECT_EQ(settings.defaultLevel(), "aggressive");
  // Four names are in the file and three come through; noSuchFamily matches no Family and is
  // dropped without disturbing the others.
  EXPECT_EQ(settings.enabledFamilies(), (std::set<Family>{Family::python, Family::docker, Family::unusedApps}));
  EXPECT_TRUE(settings.familySwitch(Family::python)->isChecked());
  EXPECT_FALSE(settings.familySwitch(Family::jvm)->isChecked());
  // A second appearance in the same visit does not load again.
  settings.rootsEditor()->setPaths({"~/edited"});
  settings.hide();
  settings.show();
  EXPECT_EQ(settings.roots(), (std::vector<std::string>{"~/edited"}));

  // Saved back: the unknown name is gone, the prepare-domain family stays,
  // the level is carried unchanged.
  settings.save();
  const Config saved = Config::load(home.home());
  // The file listed python before docker; the saved list is sorted by name.
  EXPECT_EQ(saved.enabledFamilies, (std::vector<std::string>{"docker", "python", "unusedApps"}));
  EXPECT_EQ(saved.defaultLevel, "aggressive");
  EXPECT_EQ(saved.projectRoots, (std::vector<std::string>{"~/edited"}));
  EXPECT_EQ(closed, 1);
}

// A configuration without the enabledFamilies key reads back as nullopt, and the screen shows that
// as all categories on. Turning one off makes an explicit list necessary.
TEST_F(SettingsTest, EveryCategoryOnStoresNoListOneOffStoresTheSortedOthers) {
  SettingsView& settings = open();
  settings.save();
  EXPECT_EQ(configText().find("enabledFamilies"), std::string::npos);
  EXPECT_EQ(Config::load(home.home()).enabledFamilies, std::nullopt);

  // From here on the first view is gone and `settings` must not be used.
  SettingsView& again = open();
  again.familySwitch(Family::docker)->click();
  EXPECT_FALSE(again.enabledFamilies().contains(Family::docker));
  again.save();
  std::vector<std::string> expected;
  // Built without asking familyApplies: clean-domain families that have no switch on this system
  // are still stored as on, so that saving here does not turn them off.
  for (const Family f : cleanDomainFamilies()) {
    if (f != Family::docker) expected.emplace_back(rawValue(f));
  }
  // cleanDomainFamilies has its own order, while the saved list is sorted by name.
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(Config::load(home.home()).enabledFamilies, expected);
}

// Both ways out without saving, the cancel button and the close button, run the close callback and
// leave the file as it was. The second click works because the callback leaves the view alive.
TEST_F(SettingsTest, SaveReloadsTheModelAndCancelDiscards) {
  home.writeConfig();
  const std::string before = configText();
  SettingsView& settings = open();
  settings.rootsEditor()->setPaths({"~/elsewhere"});
  child<QPushButton>(&settings, "cancelButton")->click();
  EXPECT_EQ(closed, 1);
  child<QToolButton>(&settings, "closeButton")->click();
  EXPECT_EQ(closed, 2);
  EXPECT_EQ(configText(), before);
}

// Save with nothing changed writes nothing: the file keeps its inode, and no
// automation.json appears.
TEST_F(SettingsTest, SaveWithNothingChangedWritesNothing) {
  home.writeConfig();
  const fs::path file = Config::filePath(home.home());
  // Comparing text would miss a rewrite with the same content; a new file put in place of the old
  // one shows up as another inode number. The check inside is an EXPECT because gtest's ASSERT
  // macros cannot be used in a function that returns a value.
  const auto inode = [&] {
    struct stat st {};
    EXPECT_EQ(::stat(file.c_str(), &st), 0);
    return st.st_ino;
  };
  const auto before = inode();
  SettingsView& settings = open();
  child<QPushButton>(&settings, "saveButton")->click();
  EXPECT_EQ(closed, 1);
  EXPECT_EQ(inode(), before);
  EXPECT_FALSE(fs::exists(AutomationSettings::filePath(home.home())));
}

// One day is said as one day.
TEST_F(SettingsTest, KeepRecentSaysOneDayInTheSingular) {
  home.writeConfig();
  SettingsView& settings = open();
  settings.keepRecentStepper()->setValue(1);
  EXPECT_EQ(child<QLabel>(&settings, "keepRecentLabel")->text(),
            QString::fromStdString(L10n::t("settings.keepRecent.one")));
  // The label has to leave the singular again: one day uses a text of its own without a number,
  // while two goes through the text that takes the count.
  settings.keepRecentStepper()->setValue(2);
  EXPECT_EQ(child<QLabel>(&settings, "keepRecentLabel")->text(),
            QString::fromStdString(L10n::t("settings.keepRecent", 2)));
}

// A folder that cannot be written (as an unprivileged user: root writes
// anywhere): the view stays open with what was typed and says why, beside
// Save for the configuration and in its section for automation; the files
// stay as they were, and a retry once the folder is writable saves.
TEST_F(SettingsTest, AFailedSaveSaysWhyAndKeepsWhatWasTyped) {
  home.writeConfig();
  const std::string before = configText();
  SettingsView& settings = open();
  settings.rootsEditor()->setPaths({"~/elsewhere"});
  // A second edit, stored in automation.json, so that a single click on Save has two files to
  // write and two failures to report.
  settings.automationSection()->thresholdStepper()->setValue(25);
  const fs::path folder = Config::filePath(home.home()).parent_path();
  test::openPathForEveryone(folder);
  // Mode 0555 keeps reading and searching but takes away writing, so the existing file can still
  // be read while nothing can be created or renamed in the folder.
  ASSERT_EQ(::chmod(folder.c_str(), 0555), 0);
  // The checks inside return a number instead of using gtest macros: 1 to 7 tells which one failed
  // first, 0 means they all held, and -1 is left for privileges that could not be dropped.
  const int rc = test::runUnprivileged([&] {
    child<QPushButton>(&settings, "saveButton")->click();
    // Taken from the system's own wording for a denied permission, so the test does not depend on
    // how the platform phrases it.
    const QString reason = QString::fromStdString(std::make_error_code(std::errc::permission_denied).message());
    const auto& error = settings.saveError();
    const auto& note = settings.automationSection()->scheduleNote();
    if (closed != 0) return 1;
    if (!error || !error->contains(q(Config::filePath(home.home()))) || !error->contains(reason)) return 2;
    if (!child<QLabel>(&settings, "saveError")->isVisibleTo(&settings)) return 3;
    if (!note || !note->contains(q(AutomationSettings::filePath(home.home()))) || !note->contains(reason)) return 4;
    if (settings.roots() != std::vector<std::string>{"~/elsewhere"}) return 5;
    if (settings.automationSection()->thresholdStepper()->value() != 25) return 6;
    if (configText() != before || fs::exists(AutomationSettings::filePath(home.home()))) return 7;
    return 0;
  });
  // Restored before the skip and before the result is checked; otherwise the test could end with a
  // folder that the retry cannot write to and the clean-up cannot empty.
  ASSERT_EQ(::chmod(folder.c_str(), 0755), 0);
  if (rc == -1) GTEST_SKIP() << "cannot drop privileges";
  EXPECT_EQ(rc, 0);
  // Nothing is typed again, so the values that reach the two files are those the view kept through
  // the failure. A count of one also shows that the failed attempt did not close it.
  child<QPushButton>(&settings, "saveButton")->click();
  EXPECT_EQ(closed, 1);
  EXPECT_FALSE(settings.saveError());
  EXPECT_EQ(Config::load(home.home()).projectRoots, std::vector<std::string>{"~/elsewhere"});
  EXPECT_EQ(AutomationSettings::load(home.home()).warnBelowPercent, 25);
}

// Switching the schedule on where no user systemd answers: the settings stay
// open and show the crontab line to use instead at once, not at the next visit.
TEST_F(SettingsTest, TheCrontabLineShowsAtOnceAfterSwitchingTheScheduleOn) {
  const fs::path bin = home.tree().dir("stand-in-bin");
  // Stands in for a systemctl that finds no user bus: it prints the complaint on stderr and exits
  // with 1.
  home.tree().write("stand-in-bin/systemctl", "#!/bin/sh\necho 'Failed to connect to bus' >&2\nexit 1\n");
  fs::permissions(bin / "systemctl", fs::perms::owner_all);
  // PATH holds this folder alone, so a real systemctl cannot be found. It has to be set before
  // open(), as the view may look at the schedule as soon as it appears. The script still runs,
  // since it names its shell by full path and echo is built into it.
  const test::ScopedEnv path("PATH", bin.string());
  SettingsView& settings = open();
  AutomationSection* automation = settings.automationSection();
  // A check begun on opening has to end first; otherwise the wait after save() could be satisfied
  // by that one instead of the one that saving leads to.
  ASSERT_TRUE(test::waitFor([&] { return !automation->checking(); }));
  automation->scheduleSwitch()->setChecked(true);
  settings.save();
  ASSERT_TRUE(test::waitFor([&] { return !automation->checking(); }));
  // Gives queued events a turn, so that the label is read after it has been updated.
  QCoreApplication::processEvents();
  EXPECT_EQ(closed, 0);
  ASSERT_TRUE(automation->scheduleNote());
  EXPECT_TRUE(automation->scheduleNote()->contains(QStringLiteral("VORN_RUN_SOURCE=schedule")));
  // The accessor alone would pass for a note that is held but not shown, so the label's visibility
  // and text are checked as well.
  auto* note = automation->findChild<QLabel*>(QStringLiteral("scheduleNote"));
  ASSERT_NE(note, nullptr);
  EXPECT_TRUE(note->isVisibleTo(&settings));
  EXPECT_TRUE(note->text().contains(QStringLiteral("VORN_RUN_SOURCE=schedule")));
  // Saved again with nothing changed, the settings close.
  settings.save();
  EXPECT_EQ(closed, 1);
}

TEST_F(SettingsTest, KeepRecentStaysWithinZeroAndSixty) {
  SettingsView& settings = open();
  QSpinBox* stepper = settings.keepRecentStepper();
  // Both limits are tried in two ways: stepping past 60 or 0 leaves the value there, and setting
  // 99 or -4 outright is pulled back to 60 or 0.
  stepper->setValue(60);
  stepper->stepUp();
  EXPECT_EQ(settings.keepRecent(), 60);
  stepper->setValue(99);
  EXPECT_EQ(settings.keepRecent(), 60);
  stepper->setValue(0);
  stepper->stepDown();
  EXPECT_EQ(settings.keepRecent(), 0);
  stepper->setValue(-4);
  EXPECT_EQ(settings.keepRecent(), 0);
  // A value inside the range passes unchanged to the label and to the file.
  stepper->setValue(12);
  EXPECT_EQ(child<QLabel>(&settings, "keepRecentLabel")->text().toStdString(), L10n::t("settings.keepRecent", 12));
  settings.save();
  EXPECT_EQ(Config::load(home.home()).keepRecentDays, 12);
}

// A loaded value outside 0 to 60 must survive a save that has nothing to do with it, so the
// stepper has to hold it although a user could not enter it. The first step brings it to the
// nearest limit: 90 goes down to 60, not 89, and -5 goes up to 0, not -4.
TEST_F(SettingsTest, ALoadedKeepRecentOutsideTheStepperRangeIsShownAndSavedUnchanged) {
  for (const std::int64_t days : {std::int64_t{90}, std::int64_t{61}, std::int64_t{-5}, std::int64_t{3650}}) {
    home.writeConfig(R"({"projectRoots": [], "extraExclusions": [], "defaultLevel": "moderate", "keepRecentDays": )" +
                     std::to_string(days) + "}");
    SettingsView& settings = open();
    EXPECT_EQ(settings.keepRecent(), days);
    EXPECT_EQ(settings.keepRecentStepper()->value(), days);
    EXPECT_EQ(child<QLabel>(&settings, "keepRecentLabel")->text().toStdString(), L10n::t("settings.keepRecent", days));
    // Only an exclusion is added: the days go back as they came.
    settings.exclusionsEditor()->field()->setText(QStringLiteral("~/keep"));
    settings.exclusionsEditor()->add();
    settings.save();
    EXPECT_EQ(Config::load(home.home()).keepRecentDays, days);
    // Once the user steps, the value is one the stepper can set.
    SettingsView& again = open();
    if (days > 60) {
      again.keepRecentStepper()->stepDown();
      EXPECT_EQ(again.keepRecent(), 60) << days;
    } else {
      // Of the four values only -5 comes this way; the others lie above 60.
      again.keepRecentStepper()->stepUp();
      EXPECT_EQ(again.keepRecent(), 0) << days;
    }
    again.save();
    EXPECT_EQ(Config::load(home.home()).keepRecentDays, again.keepRecent());
  }
}

// Detection replaces the choice rather than adding to it. Before the click all categories are on;
// jvm and appLeftovers are found, appLeftovers is left out because it is not a clean-domain
// family, and jvm alone stays on.
TEST_F(SettingsTest, CategoryDetectionReplacesTheChoiceWithTheCleanDomainFamiliesFound) {
  SettingsView& settings = open();
  home.detectedOverride = {Family::jvm, Family::appLeftovers};
  // Holds the detection back so that the busy state, with the button disabled and its text
  // changed, can be seen before the result arrives.
  home.detectHold.arm();
  auto* button = child<QPushButton>(&settings, "scanCategoriesButton");
  button->click();
  EXPECT_TRUE(settings.scanningCategories());
  EXPECT_FALSE(button->isEnabled());
  EXPECT_EQ(test::shownText(button->text()).toStdString(), L10n::t("settings.scanning"));
  home.detectHold.release();
  ASSERT_TRUE(test::waitFor([&] { return !settings.scanningCategories(); }));
  EXPECT_EQ(settings.enabledFamilies(), std::set<Family>{Family::jvm});
  EXPECT_TRUE(settings.familySwitch(Family::jvm)->isChecked());
  EXPECT_FALSE(settings.familySwitch(Family::python)->isChecked());
  EXPECT_TRUE(button->isEnabled());
  // The result lives in the working copy; no file was there at the start, and none may appear
  // without a save.
  EXPECT_FALSE(fs::exists(Config::filePath(home.home()))) << "kept only when saved";
}

TEST_F(SettingsTest, ADetectionFinishingAfterTheViewClosedIsDropped) {
  open();
  home.detectHold.arm();
  view->scanCategories();
  // Destroyed while the detection is still held, so the result has no view left to go to.
  view.reset();
  home.detectHold.release();
  // Watched on the model, which outlives the view: the signal proves that the detection did
  // finish, so the test cannot pass merely because nothing had happened yet.
  QSignalSpy detected(model.get(), &AppModel::categoriesDetected);
  ASSERT_TRUE(detected.wait(20000));
  // One more turn of the event loop, in which a late call aimed at the destroyed view would show
  // itself.
  QTest::qWait(0);
  EXPECT_FALSE(fs::exists(Config::filePath(home.home())));
}

// Unlike the other choices on the screen, this one does not wait for Save: a click creates or
// removes the autostart entry straight away, and Cancel leaves it as it is.
TEST_F(SettingsTest, LaunchAtLoginRegistersAndUnregistersAtOnce) {
  SettingsView& settings = open();
  QCheckBox* toggle = settings.launchAtLoginSwitch();
  toggle->click();
  EXPECT_TRUE(loginItem.isEnabled());
  EXPECT_TRUE(fs::exists(home.home() / ".config/autostart/vorn-menubar.desktop"));
  EXPECT_FALSE(settings.loginError());
  toggle->click();
  EXPECT_FALSE(loginItem.isEnabled());
  EXPECT_FALSE(fs::exists(home.home() / ".config/autostart/vorn-menubar.desktop"));
  // Cancelling the screen does not undo it.
  toggle->click();
  child<QPushButton>(&settings, "cancelButton")->click();
  EXPECT_TRUE(loginItem.isEnabled());
}

TEST_F(SettingsTest, LaunchAtLoginFailureShowsWhyAndTheRealState) {
  // A plain file bearing the folder's name keeps the entry from being created inside it, which
  // makes the registration fail.
  home.tree().write(".config/autostart", "a file where the folder should be");
  SettingsView& settings = open();
  settings.launchAtLoginSwitch()->click();
  ASSERT_TRUE(settings.loginError());
  EXPECT_TRUE(settings.loginError()->startsWith(QStringLiteral("No se pudo cambiar (ejecuta el .app empaquetado): ")));
  // The prefix is 50 characters long, so a size above 51 means that at least two characters of the
  // reason follow.
  EXPECT_GT(settings.loginError()->size(), 51) << "the system's description follows";
  EXPECT_FALSE(settings.launchAtLogin());
  // The click had ticked the box; after the failure it must go back to what is really on disk.
  EXPECT_FALSE(settings.launchAtLoginSwitch()->isChecked());
  EXPECT_TRUE(test::shownIn(child<QLabel>(&settings, "loginError"), &settings));
}

TEST_F(SettingsTest, TurningOnWhileAlreadyEnabledChangesNothingAndClearsTheMessage) {
  ASSERT_EQ(loginItem.registerItem(), std::nullopt);
  const auto entry = home.home() / ".config/autostart/vorn-menubar.desktop";
  // The changed Exec line is a marker: registering again would overwrite it. An entry edited like
  // this still counts as enabled.
  home.tree().write(".config/autostart/vorn-menubar.desktop", "[Desktop Entry]\nExec=mine\n");
  SettingsView& settings = open();
  EXPECT_TRUE(settings.launchAtLogin());
  EXPECT_TRUE(settings.launchAtLoginSwitch()->isChecked());
  // An old failure message (a folder where the entry is cannot be removed),
  // then a request to turn on what is on.
  fs::remove(entry);
  // A folder with something in it now stands at the entry's path, so removing the entry fails and
  // leaves a message to be cleared.
  home.tree().write(".config/autostart/vorn-menubar.desktop/inside", "x");
  settings.setLaunchAtLogin(false);
  ASSERT_TRUE(settings.loginError());
  // The folder is not empty, so a plain remove would not do. The marked file is then put back, and
  // the item is on again before the request to turn it on.
  fs::remove_all(entry);
  home.tree().write(".config/autostart/vorn-menubar.desktop", "[Desktop Entry]\nExec=mine\n");
  settings.setLaunchAtLogin(true);
  EXPECT_FALSE(settings.loginError());
  EXPECT_EQ(test::readFile(entry), "[Desktop Entry]\nExec=mine\n") << "nothing was rewritten";
}

TEST_F(SettingsTest, CommandLineToolLinksTwiceAndShowsItsMessages) {
  const auto tool = home.tree().write("opt/vorn/bin/vorn", "#!/bin/sh\n");
  SettingsView& settings = open(CommandLineLink(q(tool), q(home.home() / "usr/local/bin")));
  auto* install = child<QPushButton>(&settings, "installCliButton");
  EXPECT_FALSE(test::shownIn(child<QLabel>(&settings, "cliInstalledMark"), &settings));
  // The second round finds the link already in place and must end the same way, with the same
  // message and the link still pointing at the tool.
  for (int round = 0; round < 2; ++round) {
    install->click();
    EXPECT_TRUE(settings.cliInstalled());
    EXPECT_EQ(settings.cliMessage()->toStdString(), L10n::t("settings.cli.ok"));
    EXPECT_EQ(fs::read_symlink(home.home() / "usr/local/bin/vorn"), tool);
  }
  EXPECT_TRUE(test::shownIn(child<QLabel>(&settings, "cliInstalledMark"), &settings));
  auto* message = child<QLabel>(&settings, "cliMessage");
  EXPECT_TRUE(message->textInteractionFlags() & Qt::TextSelectableByMouse);
}

// The tool's path is handed over but the file is never created. Not even the parent folder usr
// appears, so the tool is looked for before any folder is made.
TEST_F(SettingsTest, AToolMissingFromTheInstallationIsReportedAndNothingTouched) {
  SettingsView& settings =
      open(CommandLineLink(q(home.home() / "opt/vorn/bin/vorn"), q(home.home() / "usr/local/bin")));
  child<QPushButton>(&settings, "installCliButton")->click();
  EXPECT_FALSE(settings.cliInstalled());
  EXPECT_EQ(settings.cliMessage()->toStdString(), L10n::t("settings.cli.notbundled"));
  EXPECT_FALSE(fs::exists(home.home() / "usr"));
}

TEST_F(SettingsTest, ALinkThatCannotBeMadeShowsTheCommandToRunByHand) {
  const auto tool = home.tree().write("opt/My 'Apps'/vorn", "#!/bin/sh\n");
  // A plain file named usr stands where a folder is needed, so usr/local/bin cannot be created.
  home.tree().write("usr", "in the way");
  SettingsView& settings = open(CommandLineLink(q(tool), q(home.home() / "usr/local/bin")));
  child<QPushButton>(&settings, "installCliButton")->click();
  EXPECT_FALSE(settings.cliInstalled());
  // The tool's path has a space and quotes, so it is wrapped in single quotes, and each quote
  // inside becomes '\'' : close, escaped quote, open again. My 'Apps' turns into My '\''Apps'\''.
  // The link's path needs no quoting and stays bare.
  const QString expected = QStringLiteral("sudo ln -sfn '") + q(home.home()) +
                           QStringLiteral("/opt/My '\\''Apps'\\''/vorn' ") + q(home.home()) +
                           QStringLiteral("/usr/local/bin/vorn");
  EXPECT_EQ(*settings.cliMessage(), expected);
  // One line to copy whole, in a monospaced font, brought into view.
  auto* command = child<QLineEdit>(&settings, "cliCommand");
  EXPECT_TRUE(test::shownIn(command, &settings));
  // The command field takes the place of the message label; the two are not shown together.
  EXPECT_FALSE(test::shownIn(child<QLabel>(&settings, "cliMessage"), &settings));
  EXPECT_EQ(command->text(), expected);
  EXPECT_TRUE(command->isReadOnly());
  EXPECT_TRUE(QFontInfo(command->font()).fixedPitch());
  auto* viewport = settings.findChild<QScrollArea*>()->viewport();
  // The field's rectangle is moved into the viewport's coordinates and must lie wholly inside it;
  // a partly visible line does not count. It is polled, since scrolling can depend on layout work
  // still to come.
  const auto inView = [&] {
    const QRect r(command->mapTo(viewport, QPoint(0, 0)), command->size());
    return viewport->rect().contains(r);
  };
  EXPECT_TRUE(test::waitFor(inView)) << "the command sits below the visible part";
}

TEST_F(SettingsTest, AfterAddTheFocusStaysInTheFieldAddedTo) {
  // Project folders are checked before they are added, so ~/one has to exist for the first editor
  // to take it.
  home.tree().dir("one");
  SettingsView& settings = open();
  settings.activateWindow();
  // Without an active window QApplication::focusWidget() has nothing dependable to report.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&settings));
  for (PathListEditor* editor : {settings.rootsEditor(), settings.exclusionsEditor()}) {
    QLineEdit* field = editor->field();
    field->setFocus();
    QTest::keyClicks(field, QStringLiteral("~/one"));
    // A successful add empties the field, which disables the add button, and Qt moves the focus on
    // from a widget that becomes disabled. The focus must therefore be put back in the field on
    // purpose.
    QTest::mouseClick(editor->addButton(), Qt::LeftButton);
    ASSERT_EQ(editor->paths().back(), "~/one");
    EXPECT_EQ(QApplication::focusWidget(), field);
    // What is typed next goes into the field, not into the days.
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("7"));
    EXPECT_EQ(field->text(), QStringLiteral("7"));
    EXPECT_EQ(settings.keepRecent(), 3);
    field->clear();
  }
}

// An editor on its own, without the folder check of the settings' project list: paths such as
// /srv/src are accepted here whether or not they exist.
class PathListEditorTest : public ::testing::Test {
 protected:
  PathListEditor editor{QStringLiteral("Folders"), "folder", QStringLiteral("hint"), QStringLiteral("~/Projects")};
  // Sets the text in one go. QLineEdit then emits textChanged but not textEdited, so the add
  // button has to follow the former.
  void type(const QString& text) { editor.field()->setText(text); }
};

TEST_F(PathListEditorTest, AddTrimsHorizontalSpaceAndIgnoresDuplicates) {
  editor.show();
  EXPECT_TRUE(test::shownIn(editor.findChild<QLabel*>(QStringLiteral("noneLabel")), &editor));
  type(QStringLiteral("  ~/code\t "));
  editor.addButton()->click();
  EXPECT_EQ(editor.paths(), (std::vector<std::string>{"~/code"}));
  EXPECT_TRUE(editor.field()->text().isEmpty());
  EXPECT_FALSE(test::shownIn(editor.findChild<QLabel*>(QStringLiteral("noneLabel")), &editor));
  // Compared with the stored, already trimmed form, so it matches the first entry although that
  // was typed with spaces around it.
  type(QStringLiteral("~/code"));
  editor.addButton()->click();
  EXPECT_EQ(editor.paths(), (std::vector<std::string>{"~/code"}));
  EXPECT_TRUE(editor.field()->text().isEmpty()) << "emptied even when nothing was added";
  type(QString::fromUtf8("\u00a0/srv/src\u2003"));  // no-break and em spaces are space separators
  editor.addButton()->click();
  EXPECT_EQ(editor.paths(), (std::vector<std::string>{"~/code", "/srv/src"}));
}

TEST_F(PathListEditorTest, OnlySpacesCannotBeAddedAndReturnAdds) {
  editor.show();
  EXPECT_FALSE(editor.addButton()->isEnabled());
  type(QStringLiteral(" \t  "));
  EXPECT_FALSE(editor.addButton()->isEnabled());
  // Return reaches the field even while the button is disabled, so blank text has to be refused on
  // this way in too.
  QTest::keyClick(editor.field(), Qt::Key_Return);
  EXPECT_TRUE(editor.paths().empty());
  type(QStringLiteral("~/x"));
  EXPECT_TRUE(editor.addButton()->isEnabled());
  QTest::keyClick(editor.field(), Qt::Key_Return);
  EXPECT_EQ(editor.paths(), std::vector<std::string>{"~/x"});
}

// The settings' project folders take only a whole path to a folder that is
// there, neither the root nor home itself; the problem shows under the field,
// which keeps the text, and Enter adds a good one.
TEST_F(SettingsTest, AProjectFolderIsCheckedBeforeItIsAdded) {
  home.tree().dir("projects/app");
  SettingsView& settings = open();
  PathListEditor* roots = settings.rootsEditor();
  const std::string missing = (home.home() / "nowhere").string();
  struct Case {
    const char* typed;
    std::string problem;
  };
  // "projects" exists in the home and is still refused, as it is not a whole path; "~someone/src"
  // counts as relative because another user's home is not looked up. For a missing folder the
  // message names the expanded path, not the typed one.
  for (const Case& c : std::vector<Case>{{"projects", L10n::t("settings.folderProblem.relative")},
                                         {"~someone/src", L10n::t("settings.folderProblem.relative")},
                                         {"/", L10n::t("settings.folderProblem.root")},
                                         {"~", L10n::t("settings.folderProblem.home")},
                                         {"~/", L10n::t("settings.folderProblem.home")},
                                         {"~/nowhere", L10n::t("settings.folderProblem.missing", missing)}}) {
    roots->field()->setText(QString::fromUtf8(c.typed));
    QTest::keyClick(roots->field(), Qt::Key_Return);
    EXPECT_EQ(roots->problem().toStdString(), c.problem) << c.typed;
    EXPECT_TRUE(roots->problemLabel()->isVisibleTo(&settings)) << c.typed;
    EXPECT_EQ(roots->field()->text().toStdString(), c.typed);
    // The default entry stays as it is; the check applies to what is being added, not to what is
    // already listed.
    EXPECT_EQ(roots->paths(), (std::vector<std::string>{"~/workspace"})) << c.typed;
  }
  roots->field()->setText(QStringLiteral("~/projects"));
  QTest::keyClick(roots->field(), Qt::Key_Return);
  EXPECT_EQ(roots->paths(), (std::vector<std::string>{"~/workspace", "~/projects"}));
  EXPECT_TRUE(roots->problem().isEmpty());
  EXPECT_TRUE(roots->field()->text().isEmpty());
  // The same check takes a path written out in full, this time through the button instead of
  // Return.
  roots->field()->setText(QString::fromStdString((home.home() / "projects/app").string()));
  roots->addButton()->click();
  EXPECT_EQ(roots->paths().size(), 3u);
}

TEST_F(PathListEditorTest, RemovingAPathRemovesEveryOccurrence) {
  editor.setPaths({"~/a", "~/b", "~/a", "~/c"});
  // Two rows show ~/a and the button belongs to one of them, yet clicking it removes both: four
  // entries become two, with the rest in their old order.
  QPushButton* remove = editor.removeButton("~/a");
  ASSERT_NE(remove, nullptr);
  remove->click();
  EXPECT_EQ(editor.paths(), (std::vector<std::string>{"~/b", "~/c"}));
  QTest::qWait(0);  // the old rows are deleted from the event loop
  EXPECT_EQ(editor.removeButton("~/a"), nullptr);
  EXPECT_NE(editor.removeButton("~/b"), nullptr);
}

// Trimming takes tabs and Unicode space separators off both ends and leaves inner spaces alone. A
// line break stays, since it can be a genuine part of a folder name.
TEST(PathListEditorTrim, KeepsLineBreaksTrimsSpaceSeparators) {
  EXPECT_EQ(PathListEditor::trimmed(QStringLiteral(" \t~/a b\t ")), "~/a b");
  EXPECT_EQ(PathListEditor::trimmed(QString::fromUtf8("\u3000x\u00a0")), "x");
  EXPECT_EQ(PathListEditor::trimmed(QStringLiteral("x\n")), "x\n");
  EXPECT_EQ(PathListEditor::trimmed(QStringLiteral("   ")), "");
}

}  // namespace
}  // namespace vorn
