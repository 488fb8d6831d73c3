#include "main_panel.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QAccessible>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QStyleHints>
#include <QTest>
#include <QToolButton>

#include "colors.hpp"
#include "controls.hpp"
#include "disk_bar.hpp"
#include "fixture_home.hpp"
#include "history/history_store.hpp"
#include "journal/clean_run_lock.hpp"
#include "model/environment.hpp"
#include "panel_texts.hpp"
#include "support/thread_count.hpp"
#include "target_row.hpp"
#include "util/format.hpp"
#include "util/l10n.hpp"

namespace vorn {
namespace {
namespace fs = std::filesystem;
using test::child;
using test::shownIn;

QString t(const char* key) { return QString::fromStdString(L10n::t(key)); }

class MainPanelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    home.writeConfig();
    model = home.model();
    panel = std::make_unique<MainPanel>(
        model.get(), nullptr, home.history(), [this] { ++settingsOpened; }, [this] { ++terminated; });
    panel->show();
  }
  void TearDown() override {
    home.scanHold.release();
    home.midScanHold.release();
    home.cleanHold.release();
    test::waitUntilSettled(*model);
    panel.reset();
    model.reset();
  }

  QPushButton* button(const char* name) { return child<QPushButton>(panel.get(), name); }
  QLabel* label(const char* name) { return child<QLabel>(panel.get(), name); }
  bool shown(const char* name) { return shownIn(panel->findChild<QWidget*>(QString::fromUtf8(name)), panel.get()); }

  void scan() {
    button("scanButton")->click();
    ASSERT_TRUE(test::waitUntilSettled(*model));
  }

  test::FixtureHome home;
  std::unique_ptr<AppModel> model;
  std::unique_ptr<MainPanel> panel;
  int settingsOpened = 0;
  int terminated = 0;
};

TEST_F(MainPanelTest, IdleWithoutTargets) {
  EXPECT_EQ(test::shownText(button("scanButton")->text()), t("panel.scan"));
  EXPECT_TRUE(button("scanButton")->isEnabled());
  EXPECT_EQ(label("emptyImage")->property("symbol").toString(), QStringLiteral("sparkles"));
  EXPECT_EQ(label("emptyText")->text(), t("panel.emptyHint"));
  EXPECT_TRUE(shown("emptyText"));
  EXPECT_FALSE(shown("selectAllButton"));
  EXPECT_FALSE(shown("selectNoneButton"));
  EXPECT_FALSE(shown("scanSpinner"));
  EXPECT_FALSE(shown("cancelScanButton"));
  EXPECT_FALSE(shown("resultLine"));
  QPushButton* action = button("actionButton");
  EXPECT_TRUE(shown("actionButton"));
  EXPECT_FALSE(action->isEnabled());
  EXPECT_EQ(test::shownText(action->text()),
            QString::fromStdString(L10n::t("panel.action.nothing", L10n::t("panel.domain.clean"))));
  EXPECT_EQ(label("selectedValue")->text(), QStringLiteral("0 B"));
  EXPECT_EQ(label("selectedValue")->palette().color(QPalette::WindowText), Colors::secondary());
  // After a scan that found nothing, the list says so rather than asking for a scan.
  home.empty();
  scan();
  ASSERT_TRUE(model->targets().empty());
  EXPECT_EQ(label("emptyText")->text(), t("panel.emptyNothing"));
  model->setDomain(AppModel::Domain::prepare);
  EXPECT_EQ(label("emptyText")->text(), t("panel.emptyHint")) << "another domain, not scanned yet";
}

TEST_F(MainPanelTest, ScanShowsTargetsGroupedByFamilyInFamilyOrderLargestFirst) {
  scan();
  EXPECT_EQ(test::shownText(button("scanButton")->text()), t("panel.rescan"));
  EXPECT_TRUE(shown("selectAllButton"));
  EXPECT_TRUE(shown("selectNoneButton"));
  EXPECT_TRUE(shown("targetList"));
  // Families in declaration order; a family without targets has no section.
  EXPECT_EQ(panel->sections(),
            (std::vector<Family>{Family::androidGradle, Family::jsPackages, Family::devMisc, Family::perProject}));
  const auto rows = panel->rows();
  ASSERT_EQ(rows.size(), 5u);
  EXPECT_EQ(rows[0]->targetId(), "gradle-caches");
  EXPECT_EQ(rows[0]->nameText().toStdString(), model->targets()[0].name());
  // Within a section the targets keep the model's order, largest first.
  EXPECT_EQ(rows[2]->targetId(), "pip-cache");
  EXPECT_EQ(rows[3]->targetId(), "huggingface-cache");
  EXPECT_EQ(rows[0]->sizeText(), QString::fromStdString(Format::bytes(model->targets()[0].sizeBytes())));
  // The model preselects the safe and moderate regenerable targets.
  std::set<std::string> selected;
  for (const auto* row : rows) {
    if (row->selected()) selected.insert(row->targetId());
  }
  EXPECT_EQ(selected, model->selectedIDs());
  EXPECT_FALSE(selected.contains("huggingface-cache"));
  EXPECT_EQ(label("totalValue")->text(), QString::fromStdString(Format::bytes(model->summary().totalBytes)));
  EXPECT_EQ(label("selectedValue")->text(), QString::fromStdString(Format::bytes(panel->selectedBytes())));
  EXPECT_EQ(label("selectedValue")->palette().color(QPalette::WindowText), Colors::accentText());
}

TEST_F(MainPanelTest, RowsToggleSelectionAndTheActionFollows) {
  scan();
  button("selectNoneButton")->click();
  EXPECT_TRUE(model->selectedIDs().empty());
  EXPECT_FALSE(button("actionButton")->isEnabled());
  TargetRow* gradle = panel->rows()[0];
  // The whole row is the button, the gap between name and size included.
  QTest::mouseClick(gradle, Qt::LeftButton, {}, QPoint(gradle->width() / 2, gradle->height() / 2));
  EXPECT_EQ(model->selectedIDs(), (std::set<std::string>{"gradle-caches"}));
  EXPECT_TRUE(panel->rows()[0]->selected());
  EXPECT_TRUE(button("actionButton")->isEnabled());
  EXPECT_EQ(test::shownText(button("actionButton")->text()),
            QString::fromStdString(L10n::t("panel.action.size", L10n::t("panel.domain.clean"),
                                           Format::bytes(model->targets()[0].sizeBytes()))));
  QTest::mouseClick(gradle, Qt::LeftButton);
  EXPECT_TRUE(model->selectedIDs().empty());
  button("selectAllButton")->click();
  EXPECT_EQ(model->selectedIDs().size(), 5u);
}

TEST_F(MainPanelTest, ConfirmationIsTheOnlyWayToARunAndCancelReturns) {
  scan();
  const auto targetsBefore = model->targets().size();
  button("actionButton")->click();
  EXPECT_TRUE(panel->confirming());
  EXPECT_TRUE(shown("confirmBox"));
  EXPECT_FALSE(shown("actionButton"));
  EXPECT_EQ(label("confirmMessage")->text(),
            QString::fromStdString(L10n::t("panel.confirm.message", static_cast<int>(model->selectedIDs().size()),
                                           Format::bytes(panel->selectedBytes()))));
  // Opening the box ran nothing.
  EXPECT_EQ(model->phase(), AppModel::Phase::idle);
  EXPECT_EQ(model->targets().size(), targetsBefore);
  button("confirmCancelButton")->click();
  EXPECT_FALSE(panel->confirming());
  EXPECT_TRUE(shown("actionButton"));
  EXPECT_EQ(model->phase(), AppModel::Phase::idle);
  EXPECT_FALSE(model->lastReport());
}

// The rest of an ordinary double-click on the remove button lands where
// Delete now is and answers nothing; so does any click before the
// double-click interval has passed. The box names what goes, with sizes.
TEST_F(MainPanelTest, ADoubleClickOnTheRemoveButtonRemovesNothing) {
  QStyleHints* hints = QGuiApplication::styleHints();
  const int interval = hints->mouseDoubleClickInterval();
  // Long enough that no load on the machine makes the second click late.
  hints->setMouseDoubleClickInterval(600000);
  scan();
  const auto selected = model->selectedTargets();
  ASSERT_FALSE(selected.empty());
  QPushButton* action = button("actionButton");
  const QPoint at = action->mapTo(panel.get(), action->rect().center());
  QTest::mousePress(action, Qt::LeftButton, {}, action->rect().center());
  QTest::mouseRelease(action, Qt::LeftButton, {}, action->rect().center());
  ASSERT_TRUE(panel->confirming());
  QWidget* under = panel->childAt(at);
  ASSERT_NE(under, nullptr);
  QTest::mouseDClick(under, Qt::LeftButton, {}, under->mapFrom(panel.get(), at));
  QPushButton* remove = button("confirmDeleteButton");
  QTest::mouseClick(remove, Qt::LeftButton, {}, remove->rect().center());
  QTest::keyClick(remove, Qt::Key_Space);
  EXPECT_TRUE(panel->confirming());
  EXPECT_EQ(model->phase(), AppModel::Phase::idle);
  EXPECT_FALSE(model->lastReport());
  EXPECT_TRUE(fs::exists(home.home() / ".gradle/caches"));

  // Every selected target by name and size, in a list that scrolls.
  auto* list = panel->findChild<QScrollArea*>(QStringLiteral("confirmList"));
  ASSERT_NE(list, nullptr);
  QStringList names;
  for (auto* l : list->widget()->findChildren<MiddleElidedLabel*>()) names << l->fullText();
  QStringList sizes;
  for (auto* l : list->widget()->findChildren<QLabel*>()) {
    if (!qobject_cast<MiddleElidedLabel*>(l)) sizes << l->text();
  }
  ASSERT_EQ(names.size(), static_cast<qsizetype>(selected.size()));
  for (std::size_t i = 0; i < selected.size(); ++i) {
    EXPECT_EQ(names[static_cast<qsizetype>(i)], QString::fromStdString(selected[i].name()));
    EXPECT_EQ(sizes[static_cast<qsizetype>(i)], QString::fromStdString(Format::bytes(selected[i].sizeBytes())));
  }
  const bool anyUserData =
      std::ranges::any_of(selected, [](const CleanTarget& t) { return t.reversibility() == Reversibility::userData; });
  EXPECT_EQ(shown("confirmPermanent"), anyUserData);

  // Once the interval has passed, a click on Delete is a deliberate yes.
  hints->setMouseDoubleClickInterval(0);
  home.cleanHold.arm();
  QTest::mouseClick(remove, Qt::LeftButton, {}, remove->rect().center());
  EXPECT_EQ(model->phase(), AppModel::Phase::cleaning);
  // Clicks where the action button will come back open nothing once the run ends.
  hints->setMouseDoubleClickInterval(600000);
  home.cleanHold.release();
  ASSERT_TRUE(test::waitUntilSettled(*model));
  button("selectAllButton")->click();
  ASSERT_TRUE(action->isEnabled());
  QTest::mouseClick(action, Qt::LeftButton, {}, action->rect().center());
  EXPECT_FALSE(panel->confirming());
  hints->setMouseDoubleClickInterval(interval);
}

// What the clean run would skip is neither ticked nor counted and says why on
// its row; after a run, every skipped target is listed with its reason.
TEST_F(MainPanelTest, TheListShowsWhatACleanWouldReallyDo) {
  home.writeConfig(R"({"projectRoots": ["~/workspace"], "extraExclusions": ["~/.npm/_cacache"],
      "defaultLevel": "moderate", "keepRecentDays": 3})");
  model->reloadConfig();
  scan();
  const auto rowOf = [&](const std::string& id) -> TargetRow* {
    for (TargetRow* r : panel->rows()) {
      if (r->targetId() == id) return r;
    }
    return nullptr;
  };
  TargetRow* npm = rowOf("npm-cache");
  ASSERT_NE(npm, nullptr);
  ASSERT_TRUE(npm->refused());
  const auto& targets = model->targets();
  const auto it = std::ranges::find_if(targets, [](const CleanTarget& t) { return t.id() == "npm-cache"; });
  ASSERT_NE(it, targets.end());
  // Shown with the home folder as "~".
  const QString refusal = PanelTexts::withHomeAsTilde(QString::fromStdString(it->refusal()));
  EXPECT_TRUE(npm->riskText().contains(refusal));
  EXPECT_TRUE(npm->hoverText().contains(refusal));
  EXPECT_FALSE(npm->selected());
  // Its reason, a path included, is shortened rather than widening the list.
  EXPECT_LE(npm->width(), panel->findChild<QScrollArea*>(QStringLiteral("targetList"))->viewport()->width());
  QTest::mouseClick(npm, Qt::LeftButton);
  EXPECT_FALSE(model->selectedIDs().contains("npm-cache")) << "a click does not tick it";
  button("selectAllButton")->click();
  EXPECT_FALSE(model->selectedIDs().contains("npm-cache")) << "nor does Select all";
  model->setSelectedIDs({"npm-cache", "pip-cache"});
  std::int64_t pip = 0;
  QString pipName;
  for (const auto& t : targets) {
    if (t.id() != "pip-cache") continue;
    pip = t.sizeBytes();
    pipName = QString::fromStdString(t.name());
  }
  EXPECT_EQ(panel->selectedBytes(), pip) << "and it is not counted";
  EXPECT_FALSE(npm->selected()) << "nor shown ticked when the model holds it";

  // A target that became a link elsewhere after the scan is skipped, and said so.
  model->setSelectedIDs({"pip-cache", "gradle-caches"});
  const fs::path pipFolder = home.home() / ".cache/pip";
  fs::rename(pipFolder, home.home() / "pip-moved");
  fs::create_directory_symlink(home.home() / "pip-moved", pipFolder);
  button("actionButton")->click();
  button("confirmDeleteButton")->click();
  ASSERT_TRUE(test::waitUntilSettled(*model));
  ASSERT_TRUE(model->lastReport());
  ASSERT_FALSE(model->lastReport()->skipped.empty());
  EXPECT_TRUE(shown("resultDetails"));
  const QString details = label("resultDetails")->text();
  for (const auto& skip : model->lastReport()->skipped) {
    EXPECT_TRUE(details.contains(PanelTexts::withHomeAsTilde(QString::fromStdString(skip.reason)))) << skip.reason;
  }
  EXPECT_TRUE(details.contains(pipName));
  EXPECT_TRUE(fs::exists(home.home() / "pip-moved/http/wheel")) << "nothing through the link";
}

// The keyboard: after a scan the first row has the focus, the confirmation
// gives it to Cancel and Escape closes it; every control has a name for
// assistive technology.
TEST_F(MainPanelTest, KeyboardFocusEscapeAndAccessibleNames) {
  scan();
  ASSERT_FALSE(panel->rows().empty());
  EXPECT_EQ(panel->focusWidget(), panel->rows()[0]);
  button("actionButton")->click();
  ASSERT_TRUE(panel->confirming());
  EXPECT_EQ(panel->focusWidget(), button("confirmCancelButton"));
  QTest::keyClick(button("confirmCancelButton"), Qt::Key_Escape);
  EXPECT_FALSE(panel->confirming());
  EXPECT_EQ(model->phase(), AppModel::Phase::idle);
  // Enter confirms the focused button: it opens the box, and on Cancel
  // closes it again, removing nothing.
  QTest::qWait(QGuiApplication::styleHints()->mouseDoubleClickInterval() + 50);
  button("actionButton")->setFocus(Qt::TabFocusReason);
  QTest::keyClick(button("actionButton"), Qt::Key_Return);
  ASSERT_TRUE(panel->confirming());
  QTest::qWait(QGuiApplication::styleHints()->mouseDoubleClickInterval() + 50);
  QTest::keyClick(button("confirmCancelButton"), Qt::Key_Enter, Qt::KeypadModifier);
  EXPECT_FALSE(panel->confirming());
  EXPECT_EQ(model->phase(), AppModel::Phase::idle);
  // The gear too.
  auto* gear = child<QToolButton>(panel.get(), "settingsButton");
  gear->setFocus(Qt::TabFocusReason);
  QTest::keyClick(gear, Qt::Key_Return);
  EXPECT_EQ(settingsOpened, 1);
  int named = 0;
  for (QAbstractButton* b : panel->findChildren<QAbstractButton*>()) {
    if (!b->isVisibleTo(panel.get())) continue;
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(b);
    ASSERT_NE(accessible, nullptr);
    EXPECT_FALSE(accessible->text(QAccessible::Name).isEmpty()) << b->objectName().toStdString();
    ++named;
  }
  EXPECT_GT(named, 8);
}

// A target removed elsewhere after the scan is reported as already gone,
// not as freed, and leaves the list.
TEST_F(MainPanelTest, ATargetGoneBeforeTheRunIsReportedAsAlreadyGone) {
  scan();
  model->setSelectedIDs({"npm-cache", "gradle-caches"});
  fs::remove_all(home.home() / ".npm/_cacache");
  button("actionButton")->click();
  button("confirmDeleteButton")->click();
  ASSERT_TRUE(test::waitUntilSettled(*model));
  ASSERT_TRUE(model->lastReport());
  const ExecutionReport& report = *model->lastReport();
  EXPECT_EQ(report.deleted, std::vector<std::string>{"gradle-caches"});
  ASSERT_EQ(report.skipped.size(), 1u);
  EXPECT_EQ(report.skipped[0].id, "npm-cache");
  EXPECT_EQ(report.skipped[0].reason, L10n::t("run.skip.alreadyGone"));
  EXPECT_TRUE(label("resultDetails")->text().contains(t("run.skip.alreadyGone")));
  for (const auto& row : panel->rows()) EXPECT_NE(row->targetId(), "npm-cache");
  EXPECT_FALSE(model->selectedIDs().contains("npm-cache"));
  EXPECT_FALSE(fs::exists(home.home() / ".gradle/caches"));
}

TEST_F(MainPanelTest, WhileConfirmingOrCleaningNothingScansSwitchesDomainOrChangesTheSelection) {
  scan();
  const auto selected = model->selectedIDs();
  const auto locked = [&](const char* when) {
    for (const char* name : {"scanButton", "domainClean", "domainPrepare", "selectAllButton", "selectNoneButton"}) {
      EXPECT_FALSE(button(name)->isEnabled()) << name << " " << when;
    }
    button("scanButton")->click();
    button("domainPrepare")->click();
    button("selectNoneButton")->click();
    QTest::mouseClick(panel->rows()[0], Qt::LeftButton);
    EXPECT_NE(model->phase(), AppModel::Phase::scanning) << when;
    EXPECT_EQ(model->domain(), AppModel::Domain::clean) << when;
    EXPECT_EQ(model->selectedIDs(), selected) << when;
  };
  button("actionButton")->click();
  ASSERT_TRUE(panel->confirming());
  locked("confirming");
  EXPECT_TRUE(button("confirmDeleteButton")->isEnabled());
  button("confirmCancelButton")->click();
  EXPECT_TRUE(button("scanButton")->isEnabled());
  EXPECT_TRUE(panel->rows()[0]->isEnabled());

  home.cleanHold.arm();
  button("actionButton")->click();
  button("confirmDeleteButton")->click();
  ASSERT_EQ(model->phase(), AppModel::Phase::cleaning);
  locked("cleaning");
  home.cleanHold.release();
  ASSERT_TRUE(test::waitUntilSettled(*model));
  EXPECT_EQ(model->phase(), AppModel::Phase::done);
  EXPECT_TRUE(button("scanButton")->isEnabled());
}

TEST_F(MainPanelTest, TheBoxCannotDeleteWhileAScanRunsOrWithNothingSelected) {
  scan();
  button("actionButton")->click();
  // However a scan comes to run while the box is open, Delete waits for it.
  home.scanHold.arm();
  model->startScan();
  EXPECT_FALSE(button("confirmDeleteButton")->isEnabled());
  home.scanHold.release();
  ASSERT_TRUE(test::waitUntilSettled(*model));
  EXPECT_TRUE(button("confirmDeleteButton")->isEnabled());
  model->setSelectedIDs({});
  EXPECT_FALSE(button("confirmDeleteButton")->isEnabled());
}

TEST_F(MainPanelTest, SwitchingDomainEndsConfirming) {
  scan();
  button("actionButton")->click();
  ASSERT_TRUE(shown("confirmBox"));
  model->setDomain(AppModel::Domain::prepare);
  EXPECT_FALSE(panel->confirming());
  EXPECT_FALSE(shown("confirmBox"));
  EXPECT_TRUE(shown("actionButton"));
  EXPECT_FALSE(button("actionButton")->isEnabled());
  EXPECT_TRUE(button("domainClean")->isEnabled());
}

TEST_F(MainPanelTest, ConfirmedRunRemovesTheSelectionAndReportsIt) {
  scan();
  button("selectNoneButton")->click();
  QTest::mouseClick(panel->rows()[0], Qt::LeftButton);  // Gradle caches
  home.cleanHold.arm();
  button("actionButton")->click();
  button("confirmDeleteButton")->click();
  EXPECT_FALSE(panel->confirming());
  EXPECT_EQ(model->phase(), AppModel::Phase::cleaning);
  EXPECT_TRUE(shown("cleaningRow"));
  EXPECT_EQ(label("cleaningText")->text(), QString::fromStdString(L10n::t("panel.cleaning")));
  EXPECT_FALSE(shown("actionButton"));
  home.cleanHold.release();
  ASSERT_TRUE(test::waitUntilSettled(*model));
  EXPECT_EQ(model->phase(), AppModel::Phase::done);
  // Beside the spinner, the last reading of the run: its target, 1 of 1, and
  // the bytes the removal walk freed, the report's own figure.
  ASSERT_TRUE(model->lastReport());
  const CleanProgress& progress = model->cleanProgress();
  EXPECT_EQ(progress.targetId, "gradle-caches");
  EXPECT_EQ(progress.index, 1u);
  EXPECT_EQ(progress.count, 1u);
  EXPECT_EQ(progress.freedBytes, model->lastReport()->freedBytes);
  // The whole line in full, or shortened in the middle with the whole as its tooltip.
  auto* cleaning = child<MiddleElidedLabel>(panel.get(), "cleaningText");
  EXPECT_EQ(cleaning->fullText(), PanelTexts::cleanProgress(model->cleanProgress()));
  EXPECT_EQ(cleaning->toolTip(), cleaning->fullText());
  // The folder is really gone, its row too; the others stay.
  EXPECT_FALSE(fs::exists(home.home() / ".gradle/caches"));
  EXPECT_TRUE(fs::exists(home.home() / ".npm/_cacache"));
  EXPECT_EQ(panel->rows().size(), 4u);
  ASSERT_TRUE(model->lastReport());
  EXPECT_EQ(model->lastReport()->deleted, (std::vector<std::string>{"gradle-caches"}));
  EXPECT_TRUE(shown("resultLine"));
  EXPECT_EQ(label("resultText")->text(), PanelTexts::resultLine(*model->lastReport()));
  EXPECT_TRUE(label("resultText")
                  ->text()
                  .startsWith(QString::fromStdString(
                      L10n::t("panel.result.freed", Format::bytes(model->lastReport()->freedBytes)))));
  // The result line hides while the box shows and comes back on cancel.
  button("selectAllButton")->click();
  button("actionButton")->click();
  EXPECT_FALSE(shown("resultLine"));
  button("confirmCancelButton")->click();
  EXPECT_TRUE(shown("resultLine"));
}

// Another clean run holds the lock (the command-line tool's, say; here this
// test process): the tray's run waits a while, then removes nothing and says
// on the result line which run is going on.
TEST_F(MainPanelTest, ARunWhileAnotherCleanRunsRemovesNothingAndNamesIt) {
  scan();
  const Environment env = Environment::live();
  const auto held = CleanRunLock::acquire(CleanRunLock::defaultFile(env.stateFolder()));
  ASSERT_TRUE(std::holds_alternative<CleanRunLock>(held));
  const std::size_t rows = panel->rows().size();
  button("actionButton")->click();
  button("confirmDeleteButton")->click();
  ASSERT_TRUE(test::waitUntilSettled(*model));
  ASSERT_TRUE(model->lastReport());
  const std::string& refused = model->lastReport()->refused;
  const std::string named = L10n::t("clean.busy", static_cast<long long>(::getpid()), "\x01");
  EXPECT_TRUE(refused.starts_with(named.substr(0, named.find('\x01')))) << refused;
  EXPECT_TRUE(model->lastReport()->deleted.empty());
  EXPECT_TRUE(shown("resultLine"));
  EXPECT_EQ(label("resultText")->text(), QString::fromStdString(refused));
  EXPECT_EQ(label("resultImage")->property("symbol").toString(), QStringLiteral("xmark.circle.fill"));
  EXPECT_EQ(panel->rows().size(), rows);
  EXPECT_TRUE(fs::exists(home.home() / ".gradle/caches") && fs::exists(home.home() / ".npm/_cacache"));
}

TEST_F(MainPanelTest, WhileScanningOnlyPickerSettingsScanAndSelectionButtonsAreDisabled) {
  scan();
  home.scanHold.arm();
  button("scanButton")->click();
  EXPECT_EQ(model->phase(), AppModel::Phase::scanning);
  EXPECT_FALSE(button("domainClean")->isEnabled());
  EXPECT_FALSE(button("domainPrepare")->isEnabled());
  EXPECT_FALSE(child<QToolButton>(panel.get(), "settingsButton")->isEnabled());
  EXPECT_FALSE(button("scanButton")->isEnabled());
  EXPECT_FALSE(button("selectAllButton")->isEnabled());
  EXPECT_FALSE(button("selectNoneButton")->isEnabled());
  EXPECT_FALSE(button("actionButton")->isEnabled());
  EXPECT_TRUE(shown("scanSpinner"));
  EXPECT_TRUE(shown("cancelScanButton"));
  EXPECT_TRUE(button("cancelScanButton")->isEnabled());
  // The targets already found stay listed and clickable.
  ASSERT_EQ(panel->rows().size(), 5u);
  EXPECT_TRUE(panel->rows()[0]->isEnabled());
  const bool before = panel->rows()[0]->selected();
  QTest::mouseClick(panel->rows()[0], Qt::LeftButton);
  EXPECT_NE(panel->rows()[0]->selected(), before);
  EXPECT_TRUE(child<QPushButton>(panel.get(), "quitButton")->isEnabled());
  home.scanHold.release();
  ASSERT_TRUE(test::waitUntilSettled(*model));
  EXPECT_TRUE(button("scanButton")->isEnabled());
  EXPECT_TRUE(button("domainPrepare")->isEnabled());
  EXPECT_FALSE(shown("scanSpinner"));
}

TEST_F(MainPanelTest, EmptyListWhileScanningShowsTheHourglassAndProgress) {
  home.scanHold.arm();
  button("scanButton")->click();
  EXPECT_EQ(label("emptyImage")->property("symbol").toString(), QStringLiteral("hourglass"));
  EXPECT_EQ(label("emptyText")->text(), t("panel.scanning"));
  home.scanHold.release();
  ASSERT_TRUE(test::waitUntilSettled(*model));
  EXPECT_EQ(model->scanProgress().finished, model->scanProgress().total);
}

TEST_F(MainPanelTest, ScanProgressShowsBesideTheSpinner) {
  home.scanHold.arm();
  home.midScanHold.arm();
  button("scanButton")->click();
  EXPECT_FALSE(shown("scanProgress")) << "no count before the first part finishes";
  home.scanHold.release();
  ASSERT_TRUE(test::waitFor([&] { return model->scanProgress().finished >= 1; }));
  EXPECT_TRUE(shown("scanProgress"));
  EXPECT_TRUE(shown("scanSpinner"));
  const ScanProgress progress = model->scanProgress();
  EXPECT_GT(progress.total, progress.finished);
  EXPECT_EQ(label("scanProgress")->text(),
            QString::fromStdString(L10n::t("panel.progress", static_cast<int>(progress.finished),
                                           static_cast<int>(progress.total), Format::bytes(progress.bytesFound))));
  home.midScanHold.release();
  ASSERT_TRUE(test::waitUntilSettled(*model));
  EXPECT_FALSE(shown("scanProgress"));
}

TEST_F(MainPanelTest, CancelReturnsToIdleWithTheEarlierTargetsListed) {
  scan();
  home.scanHold.arm();
  button("scanButton")->click();
  button("cancelScanButton")->click();
  EXPECT_EQ(model->phase(), AppModel::Phase::idle);
  EXPECT_TRUE(button("scanButton")->isEnabled());
  EXPECT_FALSE(shown("cancelScanButton"));
  EXPECT_FALSE(shown("scanSpinner"));
  EXPECT_EQ(panel->rows().size(), 5u);
}

TEST_F(MainPanelTest, SwitchingDomainClearsTheResults) {
  scan();
  ASSERT_FALSE(model->targets().empty());
  button("domainPrepare")->click();
  EXPECT_EQ(model->domain(), AppModel::Domain::prepare);
  EXPECT_TRUE(model->targets().empty());
  EXPECT_TRUE(model->selectedIDs().empty());
  EXPECT_EQ(test::shownText(button("actionButton")->text()),
            QString::fromStdString(L10n::t("panel.action.nothing", L10n::t("panel.domain.prepare"))));
  EXPECT_TRUE(button("domainPrepare")->isChecked());
  EXPECT_FALSE(button("domainClean")->isChecked());
}

// On Linux "Apps & data" lists the data of removed Flatpak applications and
// old toolchain versions as rows like any other, none of them ticked, and
// removes a ticked one after the same confirmation.
TEST_F(MainPanelTest, AppsAndDataListsLinuxLeftoversAndOldToolchainsUnticked) {
  home.tree().dir(".local/share/flatpak/app/org.example.Kept");
  home.tree().file(".var/app/org.example.Gone/data/state.db", 40 * 1024);
  for (const char* v : {"v16.20.2", "v20.11.0"})
    home.tree().file(fs::path(".nvm/versions/node") / v / "bin/node", 20 * 1024);
  button("domainPrepare")->click();
  scan();
  std::vector<std::string> ids;
  for (const auto& t : model->targets()) ids.push_back(t.id());
  EXPECT_EQ(ids, (std::vector<std::string>{"flatpak:org.example.Gone", "toolchain:nvm/node/v16.20.2"}));
  EXPECT_EQ(panel->rows().size(), 2u);
  EXPECT_TRUE(model->selectedIDs().empty());
  QTest::mouseClick(panel->rows()[0], Qt::LeftButton);
  button("actionButton")->click();
  ASSERT_TRUE(shown("confirmBox"));
  button("confirmDeleteButton")->click();
  ASSERT_TRUE(test::waitUntilSettled(*model));
  ASSERT_TRUE(model->lastReport());
  EXPECT_EQ(model->lastReport()->deleted, std::vector<std::string>{"flatpak:org.example.Gone"});
  EXPECT_FALSE(fs::exists(home.home() / ".var/app/org.example.Gone"));
  EXPECT_TRUE(fs::exists(home.home() / ".nvm/versions/node/v16.20.2"));
  EXPECT_EQ(panel->rows().size(), 1u);
}

// The panel says how old its list is and, on opening, scans again what has
// grown stale or what a clean run from elsewhere has overtaken; the tray's
// own runs do not count, and a fresh list stays.
TEST_F(MainPanelTest, ThePanelSaysHowOldItsScanIsAndRescansWhatIsStaleOnOpening) {
  EXPECT_FALSE(shown("scanAge"));
  panel->opened();
  EXPECT_EQ(model->phase(), AppModel::Phase::idle) << "no scan yet: nothing to renew";
  scan();
  ASSERT_TRUE(shown("scanAge"));
  EXPECT_EQ(label("scanAge")->text(), t("panel.scanAge.now"));
  const auto real = std::chrono::system_clock::now();
  auto later = std::chrono::minutes(2);
  panel->setClock([&] { return real + later; });
  panel->opened();
  EXPECT_EQ(label("scanAge")->text().toStdString(), L10n::t("panel.scanAge.minutes", 2));
  QTest::qWait(500);
  EXPECT_EQ(model->phase(), AppModel::Phase::idle);

  later = MainPanel::kStaleAfter + std::chrono::minutes(1);
  panel->opened();
  EXPECT_EQ(model->phase(), AppModel::Phase::scanning);
  ASSERT_TRUE(test::waitUntilSettled(*model));
  panel->setClock([] { return std::chrono::system_clock::now(); });

  const auto record = [](RunSource source) {
    RunRecord run;
    run.at = std::chrono::system_clock::now() + std::chrono::seconds(1);
    run.source = source;
    run.freedBytes = 1 << 20;
    ASSERT_EQ(HistoryStore(HistoryStore::defaultPath()).recordRun(run), std::nullopt);
  };
  const auto scanned = model->scannedAt();
  record(RunSource::tray);
  panel->opened();
  QTest::qWait(500);
  EXPECT_EQ(model->scannedAt(), scanned) << "the tray's own run is already in the list";
  record(RunSource::cli);
  panel->opened();
  ASSERT_TRUE(test::waitFor([&] { return model->scannedAt() != scanned; }));
  ASSERT_TRUE(test::waitUntilSettled(*model));
}

// A scan of either domain that found nothing says so, never "Click Scan".
TEST_F(MainPanelTest, AScanThatFoundNothingSaysSoInEitherDomain) {
  home.empty();
  for (const char* domain : {"domainClean", "domainPrepare", "domainClean"}) {
    button(domain)->click();
    EXPECT_EQ(label("emptyText")->text(), t("panel.emptyHint")) << domain;
    scan();
    EXPECT_TRUE(model->targets().empty()) << domain;
    EXPECT_EQ(label("emptyText")->text(), t("panel.emptyNothing")) << domain;
    scan();
    EXPECT_EQ(label("emptyText")->text(), t("panel.emptyNothing")) << domain << ", scanned again";
  }
}

// The threads a scan started (its worker, the sizer's walkers) end within
// seconds of it: the tray keeps no idle threads while it waits.
TEST(ScanThreads, EndSoonAfterAScan) {
  test::FixtureHome home;
  home.writeConfig();
  auto model = home.model();
  const int before = test::threadCount();
  model->scan();
  ASSERT_TRUE(test::waitUntilSettled(*model));
  ASSERT_FALSE(model->targets().empty());
  // A little room for what the platform starts on its own.
  EXPECT_TRUE(QTest::qWaitFor([&] { return test::threadCount() <= before + 2; }, 20000))
      << test::threadCount() << " threads, " << before << " before the scan";
}

TEST_F(MainPanelTest, SettingsAndQuitButtonsCallTheirActions) {
  child<QToolButton>(panel.get(), "settingsButton")->click();
  EXPECT_EQ(settingsOpened, 1);
  EXPECT_EQ(child<QToolButton>(panel.get(), "settingsButton")->toolTip(), t("panel.settings"));
  button("quitButton")->click();
  EXPECT_EQ(terminated, 1);
  EXPECT_EQ(panel->findChild<QWidget*>(QStringLiteral("updatesButton")), nullptr) << "no updater, no button";
}

TEST_F(MainPanelTest, DiskBarAndItsLine) {
  const struct {
    DiskSpace disk;
    DiskBarTone tone;
  } cases[] = {
      {{1000, 250}, DiskBarTone::accent},   // exactly 0.75
      {{1000, 249}, DiskBarTone::orange},   // just above 0.75
      {{1000, 100}, DiskBarTone::orange},   // exactly 0.9
      {{1000, 99}, DiskBarTone::red},       // just above 0.9
      {{1000, 0}, DiskBarTone::red},        // full
      {{1000, 5000}, DiskBarTone::accent},  // free above total: nothing used
      {{0, 0}, DiskBarTone::accent},        // no capacity
  };
  auto* bar = child<DiskBar>(panel.get(), "diskBar");
  for (const auto& c : cases) {
    model->setDisk(c.disk);
    EXPECT_TRUE(shown("diskBox"));
    EXPECT_EQ(bar->tone(), c.tone) << c.disk.totalBytes << "/" << c.disk.freeBytes;
    EXPECT_EQ(label("diskLine")->text(),
              QString::fromStdString(
                  L10n::t("panel.diskFree", Format::bytes(c.disk.freeBytes), Format::bytes(c.disk.totalBytes))));
  }
  model->setDisk(DiskSpace{1000, 5000});
  EXPECT_EQ(bar->usedFraction(), 0.0);
  EXPECT_EQ(bar->filledWidth(), 2.0) << "an empty disk still shows a 2-point mark";
  model->setDisk(DiskSpace{1000, 500});
  EXPECT_DOUBLE_EQ(bar->filledWidth(), bar->width() * 0.5);
  model->setDisk(std::nullopt);
  EXPECT_FALSE(shown("diskBox"));
  EXPECT_TRUE(shown("scanButton"));
}

TEST(DiskBarTone, Thresholds) {
  EXPECT_EQ(diskBarTone(0.0), DiskBarTone::accent);
  EXPECT_EQ(diskBarTone(0.75), DiskBarTone::accent);
  EXPECT_EQ(diskBarTone(0.7500001), DiskBarTone::orange);
  EXPECT_EQ(diskBarTone(0.9), DiskBarTone::orange);
  EXPECT_EQ(diskBarTone(0.9000001), DiskBarTone::red);
  EXPECT_EQ(diskBarTone(1.0), DiskBarTone::red);
  EXPECT_EQ(diskBarFilledWidth(396, 0.0), 2.0);
  EXPECT_EQ(diskBarFilledWidth(396, 0.001), 2.0);
  EXPECT_EQ(diskBarFilledWidth(396, 0.5), 198.0);
}

CleanTarget targetWith(Level level, RegenCost cost) {
  return {"t", "t", Family::devMisc, CleanKind::path({"/x"}), 1, Reversibility::regenerable, cost, level, ""};
}

TEST(PanelTexts, RiskTextWrapsTheLevelOnlyForRedownload) {
  const struct {
    Level level;
    const char* key;
  } levels[] = {{Level::safe, "panel.risk.safe"},
                {Level::moderate, "panel.risk.moderate"},
                {Level::aggressive, "panel.risk.aggressive"}};
  for (const auto& l : levels) {
    const std::string level = L10n::t(l.key);
    EXPECT_EQ(PanelTexts::riskText(targetWith(l.level, RegenCost::redownload)).toStdString(),
              L10n::t("panel.risk.redownload", level));
    EXPECT_EQ(PanelTexts::riskText(targetWith(l.level, RegenCost::rebuild)).toStdString(), level);
    EXPECT_EQ(PanelTexts::riskText(targetWith(l.level, RegenCost::reindex)).toStdString(), level);
  }
}

TEST(PanelTexts, ResultLinePiecesInOrder) {
  const std::string freed = L10n::t("panel.result.freed", Format::bytes(3 * 1024 * 1024));
  ExecutionReport report;
  report.freedBytes = 3 * 1024 * 1024;
  report.deleted = {"a", "b"};
  report.freedUnknown = {"c"};
  report.errors = {{"d", "boom"}};
  EXPECT_EQ(PanelTexts::resultLine(report).toStdString(), freed) << "deleted, unknown and errors are not counted";
  report.skipped = {{"e", "running"}};
  EXPECT_EQ(PanelTexts::resultLine(report).toStdString(), freed + L10n::t("panel.result.skipped", 1));
  report.partial = {"f", "g"};
  EXPECT_EQ(PanelTexts::resultLine(report).toStdString(),
            freed + L10n::t("panel.result.partial", 2) + L10n::t("panel.result.skipped", 1));
  report.skipped.clear();
  EXPECT_EQ(PanelTexts::resultLine(report).toStdString(), freed + L10n::t("panel.result.partial", 2));
}

TEST_F(MainPanelTest, RowsShowTheRiskTextAndDotColour) {
  scan();
  for (const auto* row : panel->rows()) {
    const auto it = std::find_if(model->targets().begin(), model->targets().end(),
                                 [&](const CleanTarget& t) { return t.id() == row->targetId(); });
    ASSERT_NE(it, model->targets().end());
    EXPECT_EQ(row->riskText(), PanelTexts::riskText(*it));
    const auto* dot = row->findChild<RiskDot*>();
    ASSERT_NE(dot, nullptr);
    EXPECT_EQ(dot->color(), Colors::forLevel(it->level()));
  }
  EXPECT_EQ(Colors::forLevel(Level::safe), Colors::green());
  EXPECT_EQ(Colors::forLevel(Level::moderate), Colors::orange());
  EXPECT_EQ(Colors::forLevel(Level::aggressive), Colors::red());
}

}  // namespace
// What a scan could not do is said under the list, never dropped: here a
// part of the scan that failed, as the scanner tells it.
TEST(MainPanelProblems, AScanThatMetAFailureSaysIt) {
  test::FixtureHome home;
  home.writeConfig();
  const std::string problem = L10n::t("scan.failed.cleaner", "Gradle", "no room left");
  const auto withProblem = [&home, problem] {
    AppServices services = home.services();
    services.clean.scan = [scan = services.clean.scan, problem](const ScanProgressCallback& onProgress) {
      return scan([&](const ScanProgress& p) {
        ScanProgress told = p;
        told.problems.push_back(problem);
        if (onProgress) onProgress(told);
      });
    };
    return services;
  };
  AppModel model(withProblem(), std::nullopt, [&](const Environment&) { return withProblem(); });
  MainPanel panel(
      &model, nullptr, home.history(), [] {}, [] {});
  panel.show();
  EXPECT_FALSE(shownIn(panel.findChild<QWidget*>(QStringLiteral("scanProblems")), &panel));
  child<QPushButton>(&panel, "scanButton")->click();
  ASSERT_TRUE(test::waitUntilSettled(model));
  EXPECT_TRUE(shownIn(panel.findChild<QWidget*>(QStringLiteral("scanProblems")), &panel));
  EXPECT_EQ(child<QLabel>(&panel, "scanProblems")->text(), QString::fromStdString(problem));
  EXPECT_FALSE(model.targets().empty()) << "the rest of the scan still counts";
}

}  // namespace vorn
