#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QScrollArea>
#include <QStyleOption>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include "controls.hpp"
#include "fixture_home.hpp"
#include "login_item_service.hpp"
#include "main_panel.hpp"
#include "onboarding_view.hpp"
#include "path_list_editor.hpp"
#include "screen_tour.hpp"
#include "settings_view.hpp"
#include "target_row.hpp"
#include "update_required_view.hpp"
#include "updater.hpp"
#include "util/l10n.hpp"

namespace vorn {
namespace {
namespace fs = std::filesystem;

QString shown(const QString& buttonText) { return test::shownText(buttonText); }

QString describe(const QWidget* w) {
  return QStringLiteral("%1 \"%2\"")
      .arg(w->objectName().isEmpty() ? QString::fromUtf8(w->metaObject()->className()) : w->objectName());
}

// Every text on the screen that needs more room than its widget has, each
// measured with the widget's own font: one line each, "what: needed > has".
// Paths shortened in the middle and fields the user scrolls are meant to be
// shorter than their text and are not counted.
std::vector<std::string> overflows(const QWidget* screen) {
  std::vector<std::string> found;
  const auto report = [&](const QWidget* w, const QString& text, const char* what, int needed, int has) {
    found.push_back(QStringLiteral("%1 %2: %3 > %4")
                        .arg(describe(w).arg(text), QString::fromUtf8(what))
                        .arg(needed)
                        .arg(has)
                        .toStdString());
  };
  for (const QWidget* w : screen->findChildren<QWidget*>()) {
    if (!w->isVisibleTo(screen) || w->width() <= 0) continue;
    // Nothing reaches past the screen's sides.
    const QPoint left = w->mapTo(screen, QPoint(0, 0));
    if (left.x() < 0 || left.x() + w->width() > screen->width()) {
      report(w, QString(), "outside the screen", left.x() + w->width(), screen->width());
    }
    if (qobject_cast<const MiddleElidedLabel*>(w)) continue;
    if (const auto* label = qobject_cast<const QLabel*>(w)) {
      const QString text = label->text();
      if (text.isEmpty()) continue;
      const QFontMetrics metrics(label->font());
      const int has = label->contentsRect().width() - 2 * label->margin();
      if (label->wordWrap()) {
        for (const QString& word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
          if (metrics.horizontalAdvance(word) > has) report(w, word, "word", metrics.horizontalAdvance(word), has);
        }
        const int height = label->heightForWidth(label->width());
        if (height > label->height()) report(w, text, "lines", height, label->height());
      } else if (metrics.horizontalAdvance(text) > has) {
        report(w, text, "text", metrics.horizontalAdvance(text), has);
      }
      continue;
    }
    if (const auto* field = qobject_cast<const QLineEdit*>(w)) {
      if (!field->text().isEmpty() || field->placeholderText().isEmpty()) continue;
      QStyleOptionFrame option;
      option.initFrom(field);
      option.rect = field->rect();
      option.lineWidth =
          field->hasFrame() ? field->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, field) : 0;
      const int has = field->style()->subElementRect(QStyle::SE_LineEditContents, &option, field).width() - 4;
      const int needed = QFontMetrics(field->font()).horizontalAdvance(field->placeholderText());
      if (needed > has) report(w, field->placeholderText(), "placeholder", needed, has);
      continue;
    }
    const auto* button = qobject_cast<const QAbstractButton*>(w);
    if (!button) continue;
    // A button shown as its image alone still tells its text.
    if (button->property("compact").toBool() && button->toolTip().isEmpty()) report(w, QString(), "no tooltip", 1, 0);
    if (button->text().isEmpty()) continue;
    const QString text = shown(button->text());
    const int needed = QFontMetrics(button->font()).horizontalAdvance(text);
    const int icon = button->icon().isNull() ? 0 : button->iconSize().width() + 4;
    int has = 0;
    if (const auto* box = qobject_cast<const QCheckBox*>(w)) {
      QStyleOptionButton option;
      option.initFrom(box);
      option.rect = box->rect();
      has = box->style()->subElementRect(QStyle::SE_CheckBoxContents, &option, box).width();
    } else {
      QStyleOptionButton option;
      option.initFrom(button);
      option.rect = button->rect();
      has = button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button).width();
    }
    if (needed + icon > has) report(w, text, "button", needed + icon, has);
  }
  return found;
}

// Lays the screen out as it is shown and lists what does not fit.
std::string check(QWidget* screen, const char* state) {
  screen->show();
  QCoreApplication::processEvents();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
  std::string out;
  for (const auto& line : overflows(screen)) out += std::string(state) + ": " + line + "\n";
  return out;
}

class LayoutFit : public ::testing::Test {
 protected:
  void TearDown() override {
    home.scanHold.release();
    home.midScanHold.release();
    home.cleanHold.release();
    home.detectHold.release();
  }
  test::FixtureHome home;
};

// Disabled: run by EveryScreenFitsInEveryShippedLanguage once per language, each in a
// process of its own (the language is chosen once per process).
TEST_F(LayoutFit, DISABLED_EveryScreenInTheProcessLanguage) {
  home.writeConfig(R"({"projectRoots": ["~/workspace", "~/src/a/very/long/path/to/some/projects/folder"],
      "extraExclusions": ["~/workspace/billing-api/fixtures"], "defaultLevel": "moderate", "keepRecentDays": 3})");
  std::string problems;
  {
    auto model = home.model();
    UpdaterController updates(QUrl(), QStringLiteral("0"), nullptr, true);
    MainPanel panel(
        model.get(), updates.updater(), home.history(), [] {}, [] {});
    problems += check(&panel, "empty panel");

    home.scanHold.arm();
    home.midScanHold.arm();
    model->startScan();
    problems += check(&panel, "first scan");
    home.scanHold.release();
    EXPECT_TRUE(test::waitFor([&] { return model->scanProgress().finished >= 1; }));
    problems += check(&panel, "first scan, progress");
    home.midScanHold.release();
    ASSERT_TRUE(test::waitUntilSettled(*model));
    problems += check(&panel, "targets");

    home.scanHold.arm();
    home.midScanHold.arm();
    model->startScan();
    home.scanHold.release();
    EXPECT_TRUE(test::waitFor([&] { return model->scanProgress().finished >= 1; }));
    problems += check(&panel, "scanning again");
    home.midScanHold.release();
    ASSERT_TRUE(test::waitUntilSettled(*model));

    panel.findChild<QPushButton*>(QStringLiteral("actionButton"))->click();
    problems += check(&panel, "confirming");
    home.cleanHold.arm();
    panel.findChild<QPushButton*>(QStringLiteral("confirmDeleteButton"))->click();
    problems += check(&panel, "cleaning");
    home.cleanHold.release();
    ASSERT_TRUE(test::waitUntilSettled(*model));
    ExecutionReport report = *model->lastReport();
    report.partial = {"a", "b"};
    report.skipped = {{"c", "exec.skip.processRunning"}};
    model->setLastReport(report);
    problems += check(&panel, "result");

    // A long selection, some of it the user's own data: the list scrolls,
    // and the sizes and the line naming that data fit.
    std::vector<CleanTarget> many;
    std::set<std::string> all;
    for (int i = 0; i < 12; ++i) {
      const bool own = i % 4 == 0;
      many.emplace_back(
          "long-" + std::to_string(i),
          own ? "Downloaded models of a long-named tool " + std::to_string(i) : "cache " + std::to_string(i),
          own ? Family::devMisc : Family::otherCaches, CleanKind::path({"/x/" + std::to_string(i)}),
          (i + 1) * 1000LL * 1000 * 1000, own ? Reversibility::userData : Reversibility::regenerable,
          RegenCost::redownload, Level::moderate, "");
      all.insert(many.back().id());
    }
    model->setTargets(many);
    model->setSelectedIDs(all);
    panel.findChild<QPushButton*>(QStringLiteral("actionButton"))->click();
    problems += check(&panel, "confirming a long selection");
    const auto* list = panel.findChild<QScrollArea*>(QStringLiteral("confirmList"));
    EXPECT_LT(list->viewport()->height(), list->widget()->height()) << "a long selection scrolls";
    EXPECT_TRUE(panel.findChild<QLabel*>(QStringLiteral("confirmPermanent"))->isVisibleTo(&panel));
    panel.findChild<QPushButton*>(QStringLiteral("confirmCancelButton"))->click();
    model->setDomain(AppModel::Domain::prepare);
    problems += check(&panel, "prepare domain");
  }
  {
    auto model = home.model();
    OnboardingView onboarding(
        model.get(), [] {}, [] {});
    problems += check(&onboarding, "onboarding");
    home.detectHold.arm();
    onboarding.autodetect();
    problems += check(&onboarding, "onboarding, detecting");
    home.detectHold.release();
    EXPECT_TRUE(test::waitFor([&] { return !onboarding.working(); }));
  }
  {
    auto model = home.model();
    home.tree().write(".config/autostart", "a file where the folder should be");
    AutostartEntry loginItem(QString::fromStdString((home.home() / ".config/autostart").string()),
                             QStringLiteral("/opt/vorn/bin/vorn-menubar"));
    const auto tool = home.tree().write("opt/vorn/bin/vorn", "#!/bin/sh\n");
    SettingsView settings(
        model.get(), [] {}, &loginItem,
        CommandLineLink(QString::fromStdString(tool.string()), QString::fromStdString((home.home() / "link").string())),
        home.schedule());
    problems += check(&settings, "settings");
    settings.launchAtLoginSwitch()->click();
    home.detectHold.arm();
    settings.scanCategories();
    settings.installCLI();
    problems += check(&settings, "settings, messages");
    home.detectHold.release();
    EXPECT_TRUE(test::waitFor([&] { return !settings.scanningCategories(); }));
  }
  {
    auto model = home.model(test::gateWithMinimum("12.345.6789"));
    model->checkMinimumVersion();
    ASSERT_TRUE(test::waitFor([&] { return model->updateRequired(); }));
    UpdaterController updates(QUrl(), QStringLiteral("0"), nullptr, true);
    UpdateRequiredView update(
        model.get(), updates.updater(), [](const QUrl&) {}, [] {});
    problems += check(&update, "update required");
    update.findChild<QPushButton*>(QStringLiteral("retryButton"))->click();
    ASSERT_TRUE(
        test::waitFor([&] { return update.findChild<QPushButton*>(QStringLiteral("retryButton"))->isEnabled(); }));
    problems += check(&update, "update required, checked again");
  }
  test::withQuitQuestion([&](QWidget* box) { problems += check(box, "quit while cleaning"); });
  EXPECT_EQ(problems, "") << "language " << L10n::bundle().language();
  std::cout << "measured in language " << L10n::bundle().language() << "\n";
}

TEST(LayoutFitInEveryLanguage, EveryScreenFitsInEveryShippedLanguage) {
  const QDir tables(QCoreApplication::applicationDirPath() + QStringLiteral("/../share/vorn/l10n"));
  const QStringList files = tables.entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name);
  ASSERT_FALSE(files.isEmpty()) << tables.path().toStdString();
  for (const QString& file : files) {
    const QString language = file.chopped(5);
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("LC_ALL"));
    env.remove(QStringLiteral("LC_MESSAGES"));
    env.insert(QStringLiteral("LANG"), language + QStringLiteral(".UTF-8"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_also_run_disabled_tests"),
                 QStringLiteral("--gtest_filter=LayoutFit.DISABLED_EveryScreenInTheProcessLanguage")});
    ASSERT_TRUE(child.waitForFinished(120000)) << language.toStdString();
    const QString output = QString::fromUtf8(child.readAll());
    EXPECT_TRUE(output.contains(QStringLiteral("measured in language ") + language.left(2))) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("[  PASSED  ] 1 test"))) << language.toStdString() << "\n"
                                                                        << output.toStdString();
  }
}

}  // namespace
}  // namespace vorn
