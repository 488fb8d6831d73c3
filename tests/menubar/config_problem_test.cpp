// A hand-edited configuration file that does not decode, as the tray shows
// it: the panel says why and removes nothing; the settings say so too, and
// saving keeps the user's file beside the new one.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>

#include "fixture_home.hpp"
#include "login_item_service.hpp"
#include "main_panel.hpp"
#include "model/config.hpp"
#include "panel_texts.hpp"
#include "settings_view.hpp"

namespace vorn {
namespace {
namespace fs = std::filesystem;
using test::child;
using test::shownIn;

TEST(ConfigProblem, RemovalStaysOffUntilTheFileIsFixedAndSavingKeepsItBeside) {
  test::FixtureHome home;
  const std::string broken = R"({
  "defaultLevel": "moderate",
  "extraExclusions": ["~/.gradle"],
  "keepRecentDays": "3",
  "projectRoots": ["~/workspace"]
})";
  home.writeConfig(broken);
  const std::string problem = R"(line 4, column 21: "keepRecentDays" must be an integer, not a string)";
  auto model = home.model();
  EXPECT_EQ(model->configProblem(), problem);
  MainPanel panel(
      model.get(), nullptr, home.history(), [] {}, [] {});
  panel.show();
  child<QPushButton>(&panel, "scanButton")->click();
  ASSERT_TRUE(test::waitUntilSettled(*model));
  ASSERT_TRUE(model->selectedIDs().contains("gradle-caches"));  // the defaults lack the exclusion

  QLabel* line = child<QLabel>(&panel, "configProblem");
  EXPECT_TRUE(shownIn(line, &panel));
  EXPECT_TRUE(line->text().contains(QString::fromStdString(problem))) << line->text().toStdString();
  EXPECT_TRUE(line->text().contains(
      PanelTexts::withHomeAsTilde(QString::fromStdString(Config::filePath(home.home()).string()))));
  EXPECT_FALSE(child<QPushButton>(&panel, "actionButton")->isEnabled());
  // Asked directly, the model removes nothing either.
  model->run(DryRun::no, Force::no);
  ASSERT_TRUE(test::waitUntilSettled(*model));
  EXPECT_FALSE(model->lastReport());
  for (const auto& f : home.folders()) EXPECT_TRUE(fs::exists(home.home() / f.file)) << f.id;

  AutostartEntry loginItem(QString::fromStdString((home.home() / ".config/autostart").string()),
                           QStringLiteral("/opt/vorn/bin/vorn-menubar"));
  int closed = 0;
  SettingsView settings(
      model.get(), [&closed] { ++closed; }, &loginItem, CommandLineLink(QString(), QString()), home.schedule());
  settings.show();
  QLabel* said = child<QLabel>(&settings, "configProblem");
  EXPECT_TRUE(shownIn(said, &settings));
  EXPECT_TRUE(said->text().contains(QString::fromStdString(problem))) << said->text().toStdString();
  EXPECT_EQ(settings.roots(), (std::vector<std::string>{"~/workspace"}));  // the defaults, as in force

  settings.save();
  EXPECT_EQ(closed, 1);
  std::vector<fs::path> kept;
  for (const auto& entry : fs::directory_iterator(home.home() / ".config/vorn")) {
    if (entry.path().filename().string().starts_with("config.json.invalid-")) kept.push_back(entry.path());
  }
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(test::readFile(kept[0]), broken);
  EXPECT_EQ(Config::read(home.home()).file, Config::FileState::present);
  EXPECT_EQ(model->configProblem(), "");
  EXPECT_EQ(model->configKeptAs(), kept[0]);
  // The panel says where the file went, and removal is possible again.
  EXPECT_TRUE(shownIn(line, &panel));
  EXPECT_TRUE(line->text().contains(PanelTexts::withHomeAsTilde(QString::fromStdString(kept[0].string()))))
      << line->text().toStdString();
  EXPECT_TRUE(child<QPushButton>(&panel, "actionButton")->isEnabled());
}

}  // namespace
}  // namespace vorn
