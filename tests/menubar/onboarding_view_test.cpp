/*
 * Drives the onboarding screen through its buttons and checks two results of each click: the
 * callbacks that ran, in order, and the families written to the configuration. The configuration
 * is read back from disk in the fixture home, not from the model, so a choice that was never saved
 * fails the test. Detection finishes asynchronously, so those tests wait for the first event
 * before they look at the stored list.
 */
#include "onboarding_view.hpp"

#include <gtest/gtest.h>

#include <QPushButton>

#include "fixture_home.hpp"
#include "model/config.hpp"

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
  // A test that stops at a failed assertion can leave a detection held, so the hold is released
  // first. The view goes before the model because it was given a raw pointer to it.
  void TearDown() override {
    home.detectHold.release();
    view.reset();
    model.reset();
  }
  std::optional<std::vector<std::string>> storedFamilies() { return Config::load(home.home()).enabledFamilies; }
  QPushButton* button(const char* name) { return child<QPushButton>(view.get(), name); }

  test::FixtureHome home;
  std::unique_ptr<AppModel> model;
  std::unique_ptr<OnboardingView> view;
  std::vector<std::string> events;
};

TEST_F(OnboardingTest, EnableAllRecordsEveryFamilyAndFinishes) {
  ASSERT_TRUE(model->needsOnboarding());
  button("enableAllButton")->click();
  EXPECT_FALSE(model->needsOnboarding());
  // No stored list stands for every family. That differs from an empty list, which enables none.
  EXPECT_EQ(storedFamilies(), std::nullopt);
  EXPECT_EQ(events, (std::vector<std::string>{"done"}));
}

TEST_F(OnboardingTest, ChooseManuallyRecordsTheSameAndThenOpensSettings) {
  button("chooseManuallyButton")->click();
  EXPECT_FALSE(model->needsOnboarding());
  EXPECT_EQ(storedFamilies(), std::nullopt);
  // Choosing manually also finishes onboarding, and the order matters: "done" must come before
  // "settings".
  EXPECT_EQ(events, (std::vector<std::string>{"done", "settings"}));
}

TEST_F(OnboardingTest, DetectionEnablesTheFamiliesOfTheToolsPresent) {
  button("detectButton")->click();
  ASSERT_TRUE(test::waitFor([&] { return !events.empty(); }));
  EXPECT_EQ(events, (std::vector<std::string>{"done"}));
  EXPECT_EQ(storedFamilies(), (std::vector<std::string>{"androidGradle", "devMisc", "jsPackages", "perProject"}));
}

TEST_F(OnboardingTest, DetectionNeverEnablesAPrepareDomainFamily) {
  // Two of these five may be enabled. The stored list comes out sorted, so python and docker are
  // expected as docker, python.
  home.detectedOverride = {Family::python, Family::docker, Family::appLeftovers, Family::unusedApps,
                           Family::oldToolchains};
  // The hold keeps the detection unfinished, so the working state can be checked without a race.
  home.detectHold.arm();
  button("detectButton")->click();
  // The spinner row replaces the buttons for the whole detection.
  EXPECT_TRUE(view->working());
  EXPECT_TRUE(test::shownIn(child<QWidget>(view.get(), "detectingRow"), view.get()));
  EXPECT_FALSE(test::shownIn(button("detectButton"), view.get()));
  EXPECT_FALSE(test::shownIn(button("enableAllButton"), view.get()));
  view->autodetect();  // a second detection cannot start meanwhile
  home.detectHold.release();
  ASSERT_TRUE(test::waitFor([&] { return !events.empty(); }));
  EXPECT_FALSE(view->working());
  EXPECT_EQ(events, (std::vector<std::string>{"done"}));
  EXPECT_EQ(storedFamilies(), (std::vector<std::string>{"docker", "python"}));
}

TEST_F(OnboardingTest, DetectionThatFindsNothingRecordsAnEmptyChoice) {
  home.empty();
  button("detectButton")->click();
  ASSERT_TRUE(test::waitFor([&] { return !events.empty(); }));
  EXPECT_EQ(events, (std::vector<std::string>{"done"}));
  EXPECT_FALSE(model->needsOnboarding());
  EXPECT_EQ(storedFamilies(), std::vector<std::string>{}) << "an empty list, not every family";
}

TEST_F(OnboardingTest, DetectionFinishesEvenWhenTheViewHasGone) {
  home.detectedOverride = {Family::jvm};
  home.detectHold.arm();
  button("detectButton")->click();
  // The view is destroyed while the detection is held. The callbacks capture the fixture and not
  // the view, so "done" can still be recorded afterwards.
  view.reset();
  home.detectHold.release();
  ASSERT_TRUE(test::waitFor([&] { return !events.empty(); }));
  EXPECT_EQ(events, (std::vector<std::string>{"done"}));
  EXPECT_EQ(storedFamilies(), (std::vector<std::string>{"jvm"}));
}

}  // namespace
}  // namespace vorn
