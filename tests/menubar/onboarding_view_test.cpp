/*
 * Clicks through the first-run view and checks three results together: the order of the callbacks,
 * the configuration written to disk, and whether the model still needs onboarding. A choice of
 * families leads to a step for the project folders, and confirming that step records both and
 * reports "done". Choosing manually skips the folders step and reports "done" and then "settings".
 * Detection and the search for folders finish later, so the tests wait for their effects instead
 * of reading them right after a click.
 */
#include "onboarding_view.hpp"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <filesystem>

#include "fixture_home.hpp"
#include "model/config.hpp"
#include "path_list_editor.hpp"
#include "util/l10n.hpp"

namespace vorn {
namespace {
using test::child;

class OnboardingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    model = home.model();
    view = std::make_unique<OnboardingView>(
        model.get(), [this] { events.push_back("settings"); }, [this] { events.push_back("done"); });
    view->show();
  }
  // Lets go of a held detection first, so that a test which stopped early leaves none waiting. The
  // view goes before the model because it was built on a plain pointer to it.
  void TearDown() override {
    home.detectHold.release();
    view.reset();
    model.reset();
  }
  // Reads the file anew instead of asking the model, so a choice that was never saved cannot pass.
  // No value stands for every family, while an empty list stands for none.
  std::optional<std::vector<std::string>> storedFamilies() { return Config::load(home.home()).enabledFamilies; }
  QPushButton* button(const char* name) { return child<QPushButton>(view.get(), name); }
  // Waits for the project folders step and confirms it as offered.
  void confirmFolders() {
    // Detection ends in its own time, so the step may not be there yet. A failed ASSERT leaves
    // only this helper, and the calling test carries on with its own checks.
    ASSERT_TRUE(test::waitFor([&] { return view->askingForFolders(); }));
    EXPECT_TRUE(events.empty()) << "nothing is done before the folders are confirmed";
    button("foldersDoneButton")->click();
  }

  test::FixtureHome home;
  std::unique_ptr<AppModel> model;
  std::unique_ptr<OnboardingView> view;
  std::vector<std::string> events;
};

TEST_F(OnboardingTest, EnableAllRecordsEveryFamilyAndFinishes) {
  ASSERT_TRUE(model->needsOnboarding());
  button("enableAllButton")->click();
  // Picking the families is only half of it: the model keeps asking until the folders are
  // confirmed.
  EXPECT_TRUE(model->needsOnboarding());
  confirmFolders();
  EXPECT_FALSE(model->needsOnboarding());
  EXPECT_EQ(storedFamilies(), std::nullopt);
  EXPECT_EQ(events, (std::vector<std::string>{"done"}));
}

TEST_F(OnboardingTest, ChooseManuallyRecordsTheSameAndThenOpensSettings) {
  button("chooseManuallyButton")->click();
  EXPECT_FALSE(model->needsOnboarding());
  EXPECT_EQ(storedFamilies(), std::nullopt);
  // The order matters to the panel: "done" dismisses onboarding before "settings" opens the next
  // screen, so leaving the settings does not lead back here.
  EXPECT_EQ(events, (std::vector<std::string>{"done", "settings"}));
}

TEST_F(OnboardingTest, DetectionEnablesTheFamiliesOfTheToolsPresent) {
  button("detectButton")->click();
  confirmFolders();
  EXPECT_EQ(events, (std::vector<std::string>{"done"}));
  EXPECT_EQ(storedFamilies(), (std::vector<std::string>{"androidGradle", "devMisc", "jsPackages", "perProject"}));
}

TEST_F(OnboardingTest, DetectionNeverEnablesAPrepareDomainFamily) {
  // Two of these five may be stored. The other three belong to the prepare domain and have to be
  // dropped even though detection reports them.
  home.detectedOverride = {Family::python, Family::docker, Family::appLeftovers, Family::unusedApps,
                           Family::oldToolchains};
  // Armed before the click, so the detection cannot finish before the checks on the spinner row
  // have run.
  home.detectHold.arm();
  button("detectButton")->click();
  // The spinner row replaces the buttons for the whole detection.
  EXPECT_TRUE(view->working());
  EXPECT_TRUE(test::shownIn(child<QWidget>(view.get(), "detectingRow"), view.get()));
  EXPECT_FALSE(test::shownIn(button("detectButton"), view.get()));
  EXPECT_FALSE(test::shownIn(button("enableAllButton"), view.get()));
  view->autodetect();  // a second detection cannot start meanwhile
  home.detectHold.release();
  confirmFolders();
  EXPECT_FALSE(view->working());
  EXPECT_EQ(events, (std::vector<std::string>{"done"}));
  // The stored order is not the order of detection: python was reported first, yet docker comes
  // first in the file.
  EXPECT_EQ(storedFamilies(), (std::vector<std::string>{"docker", "python"}));
}

TEST_F(OnboardingTest, DetectionThatFindsNothingRecordsAnEmptyChoice) {
  home.empty();
  button("detectButton")->click();
  confirmFolders();
  EXPECT_EQ(events, (std::vector<std::string>{"done"}));
  EXPECT_FALSE(model->needsOnboarding());
  EXPECT_EQ(storedFamilies(), std::vector<std::string>{}) << "an empty list, not every family";
}

TEST_F(OnboardingTest, DetectionFinishesEvenWhenTheViewHasGone) {
  home.detectedOverride = {Family::jvm};
  home.detectHold.arm();
  button("detectButton")->click();
  // The view dies while the detection is still held. The choice must be saved and "done" reported
  // without it, and with no view left there is no folders step to confirm. The callbacks write to
  // the fixture, which outlives the view.
  view.reset();
  home.detectHold.release();
  ASSERT_TRUE(test::waitFor([&] { return !events.empty(); }));
  EXPECT_EQ(events, (std::vector<std::string>{"done"}));
  EXPECT_EQ(storedFamilies(), (std::vector<std::string>{"jvm"}));
}

// The second step offers the folders of home that hold projects, ticked;
// what stays ticked and what is added become the project folders. A link,
// an empty folder and a folder without projects are not offered, and a
// typed folder with a problem holds the step.
TEST_F(OnboardingTest, TheFoldersStepOffersHomesProjectFoldersAndRecordsTheChosen) {
  // Each folder stands for one case: projects has a project one level down, src is empty, code
  // holds only a text file, dev is itself a repository, and git is a link to projects. The offer
  // for ~/workspace comes from what the fixture home already holds.
  home.tree().write("projects/site/Cargo.toml", "[package]\n");
  home.tree().dir("src");
  home.tree().write("code/notes.txt", "not a project\n");
  home.tree().dir("dev/.git");
  std::filesystem::create_directory_symlink(home.home() / "projects", home.home() / "git");
  const std::filesystem::path elsewhere = home.tree().dir("elsewhere");
  button("enableAllButton")->click();
  ASSERT_TRUE(view->askingForFolders());
  ASSERT_TRUE(test::waitFor([&] { return !view->offeredFolders().empty(); }));
  EXPECT_EQ(view->offeredFolders(), (std::vector<std::string>{"~/projects", "~/dev", "~/workspace"}));
  for (const std::string& folder : view->offeredFolders()) {
    ASSERT_NE(view->folderSwitch(folder), nullptr) << folder;
    EXPECT_TRUE(view->folderSwitch(folder)->isChecked()) << folder;
  }
  view->folderSwitch("~/dev")->setChecked(false);
  PathListEditor* editor = view->foldersEditor();
  // The folder exists, but the text is relative. Text left in the field counts when the step is
  // confirmed, so the problem shows and no "done" is sent.
  editor->field()->setText(QStringLiteral("elsewhere"));
  button("foldersDoneButton")->click();
  EXPECT_TRUE(events.empty());
  EXPECT_EQ(editor->problem().toStdString(), L10n::t("settings.folderProblem.relative"));
  editor->field()->setText(QString::fromStdString(elsewhere.string()));
  QTest::keyClick(editor->field(), Qt::Key_Return);
  EXPECT_EQ(editor->paths(), std::vector<std::string>{elsewhere.string()});
  button("foldersDoneButton")->click();
  EXPECT_EQ(events, (std::vector<std::string>{"done"}));
  // Ticked offers come first in the order offered, then the typed folder as its full path. ~/dev
  // was unticked and is left out.
  EXPECT_EQ(Config::load(home.home()).projectRoots,
            (std::vector<std::string>{"~/projects", "~/workspace", elsewhere.string()}));
  EXPECT_EQ(storedFamilies(), std::nullopt);
}

// A home without project folders says so; confirming keeps the default folders.
TEST_F(OnboardingTest, WithoutProjectFoldersTheStepSaysSoAndKeepsTheDefault) {
  home.empty();
  button("enableAllButton")->click();
  ASSERT_TRUE(test::waitFor([&] { return test::shownIn(child<QLabel>(view.get(), "noneFound"), view.get()); }));
  EXPECT_TRUE(view->offeredFolders().empty());
  button("foldersDoneButton")->click();
  EXPECT_EQ(events, (std::vector<std::string>{"done"}));
  EXPECT_FALSE(model->needsOnboarding());
  EXPECT_EQ(Config::load(home.home()).projectRoots, Config::defaults().projectRoots);
}

}  // namespace
}  // namespace vorn
