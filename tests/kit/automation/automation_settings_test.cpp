#include "automation/automation_settings.hpp"

#include <gtest/gtest.h>

#include "automation/schedule.hpp"
#include "support/temp_tree.hpp"

namespace vorn {
namespace {

TEST(AutomationSettings, DecodesAsStrictlyAsTheConfiguration) {
  const std::string good =
      R"({"scheduleEnabled": true, "scheduleFrequency": "weekly", "untilFree": "20GiB",
          "warningEnabled": false, "warnBelowPercent": 5, "unknown": 1})";
  const auto decoded = AutomationSettings::decode(good);
  ASSERT_TRUE(decoded);
  EXPECT_EQ(*decoded, (AutomationSettings{true, ScheduleFrequency::weekly, "20GiB", false, 5}));
  const std::vector<std::pair<const char*, std::string>> bad{
      {"missing member", R"({"scheduleEnabled": true, "scheduleFrequency": "weekly", "untilFree": "20GiB",
                             "warningEnabled": false})"},
      {"wrong type", R"({"scheduleEnabled": "yes", "scheduleFrequency": "weekly", "untilFree": "20GiB",
                         "warningEnabled": false, "warnBelowPercent": 5})"},
      {"unknown frequency", R"({"scheduleEnabled": true, "scheduleFrequency": "hourly", "untilFree": "20GiB",
                                "warningEnabled": false, "warnBelowPercent": 5})"},
      {"no goal", R"({"scheduleEnabled": true, "scheduleFrequency": "daily", "untilFree": "lots",
                      "warningEnabled": false, "warnBelowPercent": 5})"},
      {"fraction", R"({"scheduleEnabled": true, "scheduleFrequency": "daily", "untilFree": "1G",
                       "warningEnabled": false, "warnBelowPercent": 5.5})"},
      {"out of range", R"({"scheduleEnabled": true, "scheduleFrequency": "daily", "untilFree": "1G",
                           "warningEnabled": false, "warnBelowPercent": 100})"},
      {"zero", R"({"scheduleEnabled": true, "scheduleFrequency": "daily", "untilFree": "1G",
                   "warningEnabled": false, "warnBelowPercent": 0})"},
      {"negative", R"({"scheduleEnabled": true, "scheduleFrequency": "daily", "untilFree": "1G",
                       "warningEnabled": false, "warnBelowPercent": -3})"},
      {"null", R"({"scheduleEnabled": null, "scheduleFrequency": "daily", "untilFree": "1G",
                   "warningEnabled": false, "warnBelowPercent": 10})"},
      {"not json", "{"},
  };
  for (const auto& [name, text] : bad) EXPECT_FALSE(AutomationSettings::decode(text)) << name;
}

TEST(AutomationSettings, SavesAtomicallyBesideTheConfigurationAndLoadsBack) {
  test::TempTree home;
  EXPECT_EQ(AutomationSettings::load(home.root()), AutomationSettings::defaults());
  const AutomationSettings settings{true, ScheduleFrequency::daily, "15%", true, 12};
  ASSERT_FALSE(settings.save(home.root()));
  EXPECT_EQ(AutomationSettings::load(home.root()), settings);
  EXPECT_EQ(test::readFile(home / ".config/vorn/automation.json"),
            "{\n  \"scheduleEnabled\": true,\n  \"scheduleFrequency\": \"daily\",\n  \"untilFree\": \"15%\",\n"
            "  \"warnBelowPercent\": 12,\n  \"warningEnabled\": true\n}\n");
  home.write(".config/vorn/automation.json", "{\"scheduleEnabled\": true}");
  EXPECT_EQ(AutomationSettings::load(home.root()), AutomationSettings::defaults());
}

TEST(Schedule, UnitsAndTheCrontabLineQuoteWhatTheirReadersWouldExpand) {
  const Schedule::Setup setup{ScheduleFrequency::daily, *FreeSpaceGoal::parse("10%"), "/opt/my tools/$HOME/vorn"};
  EXPECT_NE(
      Schedule::serviceText(setup).find("ExecStart=\"/opt/my tools/$$HOME/vorn\" clean --yes --until-free 10%%\n"),
      std::string::npos)
      << Schedule::serviceText(setup);
  EXPECT_TRUE(Schedule::serviceText(setup).starts_with(Schedule::mark() + "\n"));
  EXPECT_TRUE(Schedule::timerText(setup).starts_with(Schedule::mark() + "\n"));
  EXPECT_EQ(Schedule::cronLine(setup),
            "17 3 * * * VORN_RUN_SOURCE=schedule '/opt/my tools/$HOME/vorn' clean --yes --until-free '10'\\%''");
}

}  // namespace
}  // namespace vorn
