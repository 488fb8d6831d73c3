#include "updater.hpp"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QUrl>

#include "support/temp_tree.hpp"
#include "updates_menu_button.hpp"
#include "util/l10n.hpp"

namespace vorn {
namespace {

class RecordingDriver : public UpdateUserDriver {
 public:
  void showResult(const UpdateCheckResult& result) override { results.push_back(result); }
  std::vector<UpdateCheckResult> results;
};

const QUrl fallback(QStringLiteral("https://vorn.example/download"));

TEST(UpdateFeed, DecodesVersionAndOnlyWebPages) {
  struct Case {
    const char* json;
    bool decodes;
    const char* page;
  };
  const Case cases[] = {
      {R"({"version": "0.2.0", "page": "https://vorn.example/0.2.0"})", true, "https://vorn.example/0.2.0"},
      {R"({"version": "0.2.0", "page": "http://vorn.example/"})", true, "http://vorn.example/"},
      {R"({"version": "0.2.0"})", true, ""},
      {R"({"version": "0.2.0", "page": "file:///etc/passwd"})", true, ""},
      {R"json({"version": "0.2.0", "page": "javascript:alert(1)"})json", true, ""},
      {R"({"version": "0.2.0", "page": "https://"})", true, ""},
      {R"({"version": "0.2.0", "page": 7})", true, ""},
      {R"({"version": 2})", false, ""},
      {R"({"version": "  "})", false, ""},
      {R"({"page": "https://vorn.example/"})", false, ""},
      {R"(["0.2.0"])", false, ""},
      {"not json", false, ""},
      {"", false, ""},
  };
  for (const auto& c : cases) {
    const auto feed = UpdateFeed::decode(QByteArray(c.json));
    ASSERT_EQ(feed.has_value(), c.decodes) << c.json;
    if (feed) {
      EXPECT_EQ(feed->page, QUrl(QString::fromUtf8(c.page))) << c.json;
    }
  }
}

TEST(UpdateCheckResult, ComparesWithTheRunningVersion) {
  using Outcome = UpdateCheckResult::Outcome;
  const auto judge = [](const char* json, const char* current) {
    return UpdateCheckResult::judge(QByteArray(json), QString::fromUtf8(current), fallback);
  };
  EXPECT_EQ(judge(R"({"version": "0.2.0"})", "0.1.0").outcome, Outcome::available);
  EXPECT_EQ(judge(R"({"version": "0.2.0"})", "0.1.0").page, fallback);
  EXPECT_EQ(judge(R"({"version": "0.1.10", "page": "https://a.example/"})", "0.1.9").page,
            QUrl(QStringLiteral("https://a.example/")));
  EXPECT_EQ(judge(R"({"version": "0.1.0"})", "0.1.0").outcome, Outcome::upToDate);
  EXPECT_EQ(judge(R"({"version": "0.1"})", "0.1.0").outcome, Outcome::upToDate);
  EXPECT_EQ(judge(R"({"version": "0.0.9"})", "0.1.0").outcome, Outcome::upToDate);
  EXPECT_EQ(judge("{}", "0.1.0").outcome, Outcome::failed);
}

TEST(WebAddress, OnlyHttpAndHttpsWithAHost) {
  EXPECT_TRUE(isWebAddress(QUrl(QStringLiteral("https://vorn.example/x"))));
  EXPECT_TRUE(isWebAddress(QUrl(QStringLiteral("HTTP://vorn.example"))));
  for (const char* bad : {"file:///tmp/x", "ftp://vorn.example/", "vorn.example", "mailto:a@b.c", "https:///path",
                          "data:text/html,hi", ""}) {
    EXPECT_FALSE(isWebAddress(QUrl(QString::fromUtf8(bad)))) << bad;
  }
}

// A check against a feed in a temporary folder, read through the network
// layer as a real feed is.
class UpdaterCheck : public ::testing::Test {
 protected:
  UpdateCheckResult check(const QUrl& feed, const char* current = "0.1.0") {
    Updater updater(feed, QString::fromUtf8(current), &driver);
    updater.start();
    QSignalSpy finished(&updater, &Updater::checkFinished);
    QSignalSpy flag(&updater, &Updater::canCheckForUpdatesChanged);
    const size_t shownBefore = driver.results.size();
    updater.checkForUpdates();
    EXPECT_FALSE(updater.canCheckForUpdates()) << "no second check while one runs";
    updater.checkForUpdates();  // ignored
    EXPECT_TRUE(finished.wait(10000));
    EXPECT_TRUE(updater.canCheckForUpdates());
    EXPECT_EQ(flag.count(), 2);  // false, then true again
    EXPECT_EQ(finished.count(), 1);
    EXPECT_EQ(driver.results.size(), shownBefore + 1);
    return finished.takeFirst().at(0).value<UpdateCheckResult>();
  }
  test::TempTree tree;
  RecordingDriver driver;
};

TEST_F(UpdaterCheck, ANewerVersionIsOfferedWithItsPage) {
  const auto feed = tree.write("latest.json", R"({"version": "0.2.0", "page": "https://vorn.example/0.2.0"})");
  const auto result = check(QUrl::fromLocalFile(QString::fromStdString(feed.string())));
  EXPECT_EQ(result.outcome, UpdateCheckResult::Outcome::available);
  EXPECT_EQ(result.version, QStringLiteral("0.2.0"));
  EXPECT_EQ(result.page, QUrl(QStringLiteral("https://vorn.example/0.2.0")));
}

TEST_F(UpdaterCheck, TheSameVersionIsUpToDate) {
  const auto feed = tree.write("latest.json", R"({"version": "0.1.0", "page": "https://vorn.example/"})");
  EXPECT_EQ(check(QUrl::fromLocalFile(QString::fromStdString(feed.string()))).outcome,
            UpdateCheckResult::Outcome::upToDate);
}

TEST_F(UpdaterCheck, AMissingOrOversizedFeedFails) {
  const auto missing = check(QUrl::fromLocalFile(QString::fromStdString((tree / "absent.json").string())));
  EXPECT_EQ(missing.outcome, UpdateCheckResult::Outcome::failed);
  EXPECT_FALSE(missing.error.isEmpty());
  const std::string big = R"({"version": "9.0.0", "padding": ")" + std::string(Updater::maxFeedBytes, 'x') + "\"}";
  const auto feed = tree.write("big.json", big);
  EXPECT_EQ(check(QUrl::fromLocalFile(QString::fromStdString(feed.string()))).outcome,
            UpdateCheckResult::Outcome::failed);
}

TEST(Updater, NoCheckBeforeStart) {
  RecordingDriver driver;
  Updater updater(QUrl(QStringLiteral("https://vorn.example/latest.json")), QStringLiteral("0.1.0"), &driver);
  EXPECT_FALSE(updater.canCheckForUpdates());
  updater.checkForUpdates();
  EXPECT_FALSE(updater.canCheckForUpdates());
  QSignalSpy flag(&updater, &Updater::canCheckForUpdatesChanged);
  updater.start();
  EXPECT_TRUE(updater.canCheckForUpdates());
  EXPECT_EQ(flag.count(), 1);
}

const QUrl someFeed(QStringLiteral("https://vorn.example/latest.json"));

TEST(UpdaterController, StartsTheUpdaterWhenAsked) {
  const UpdaterController started(someFeed, QStringLiteral("0.1.0"), std::make_unique<RecordingDriver>(), true);
  EXPECT_TRUE(started.updater()->canCheckForUpdates());
  const UpdaterController idle(someFeed, QStringLiteral("0.1.0"), std::make_unique<RecordingDriver>(), false);
  EXPECT_FALSE(idle.updater()->canCheckForUpdates());
}

// A build without a feed address is updated by the package manager: the
// updater never checks, and the menu entry says where updates come from.
TEST(UpdatesMenuButton, WithoutAFeedPointsToThePackageManager) {
  RecordingDriver driver;
  Updater updater(QUrl(), QStringLiteral("0.1.0"), &driver);
  updater.start();
  EXPECT_FALSE(updater.hasFeed());
  EXPECT_FALSE(updater.canCheckForUpdates());
  UpdatesMenuButton button(&updater);
  EXPECT_FALSE(button.isEnabled());
  EXPECT_EQ(button.text().toStdString(), L10n::t("panel.updatesFromPackageManager"));
  button.click();
  EXPECT_TRUE(driver.results.empty());
}

TEST(UpdatesMenuButton, FollowsTheUpdatersFlagFromTheStart) {
  RecordingDriver driver;
  Updater updater(someFeed, QStringLiteral("0.1.0"), &driver);
  UpdatesMenuButton before(&updater);
  EXPECT_FALSE(before.isEnabled());
  updater.start();
  EXPECT_TRUE(before.isEnabled());
  EXPECT_TRUE(before.viewModel().canCheckForUpdates());
  // A button made while checks may start takes that value at once.
  UpdatesMenuButton after(&updater);
  EXPECT_TRUE(after.isEnabled());
  EXPECT_EQ(after.text().toStdString(), L10n::t("panel.checkUpdates"));
}

TEST(UpdatesMenuButton, ClickStartsACheckAndDisablesTheButtonMeanwhile) {
  test::TempTree tree;
  const auto feed = tree.write("latest.json", R"({"version": "0.1.0"})");
  RecordingDriver driver;
  Updater updater(QUrl::fromLocalFile(QString::fromStdString(feed.string())), QStringLiteral("0.1.0"), &driver);
  updater.start();
  UpdatesMenuButton button(&updater);
  QSignalSpy finished(&updater, &Updater::checkFinished);
  button.click();
  EXPECT_FALSE(button.isEnabled());
  ASSERT_TRUE(finished.wait(10000));
  EXPECT_TRUE(button.isEnabled());
  ASSERT_EQ(driver.results.size(), 1u);
  EXPECT_EQ(driver.results[0].outcome, UpdateCheckResult::Outcome::upToDate);
}

}  // namespace
}  // namespace vorn
