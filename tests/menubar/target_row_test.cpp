#include "target_row.hpp"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>

#include "controls.hpp"
#include "engine/plan_selection.hpp"
#include "fixture_home.hpp"
#include "util/format.hpp"
#include "util/l10n.hpp"

namespace vorn {
namespace {
using test::child;

const std::string kLong = "/home/me/work/" + std::string(120, 'x') + "/app/node_modules";

CleanTarget projectTarget() {
  return CleanTarget("per-project-node_modules", "node_modules in projects (folders: 2)", Family::perProject,
                     CleanKind::path({kLong, "/home/me/work/lib/node_modules"}), 30 * 1024, Reversibility::regenerable,
                     RegenCost::redownload, Level::moderate, "")
      .explained({{kLong, 10 * 1024, "/home/me/work", "app"},
                  {"/home/me/work/lib/node_modules", 20 * 1024, "/home/me/work", "lib"}},
                 {TargetOrigin::Rule::artefact, "per-project", "node_modules", "", "", ""});
}

// A row in a window as wide as the panel's list.
struct Shown {
  explicit Shown(const CleanTarget& target) {
    window.setFixedWidth(420);
    auto* layout = new QVBoxLayout(&window);
    row = new TargetRow(target, true, nullptr, &window);
    layout->addWidget(row);
    layout->addStretch(1);
    window.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
  }
  QWidget window;
  TargetRow* row;
};

// The row's parts ignore the mouse, so the row itself tells the whole name
// when it is shortened, and nothing when it is not.
TEST(TargetRow, AShortenedNameIsTheRowsTooltip) {
  const std::string name = "Caches of " + std::string(200, 'n') + " in the end";
  const CleanTarget target("long", name, Family::otherCaches, CleanKind::path({"/home/me/.cache/long"}), 1024,
                           Reversibility::regenerable, RegenCost::redownload, Level::safe, "");
  Shown shown(target);
  const QString whole = QString::fromStdString(name);
  EXPECT_EQ(shown.row->hoverText(), whole);
  QHelpEvent help(QEvent::ToolTip, QPoint(20, 10), shown.row->mapToGlobal(QPoint(20, 10)));
  QCoreApplication::sendEvent(shown.row, &help);
  EXPECT_EQ(QToolTip::text(), whole);
  QToolTip::hideText();

  Shown fits(CleanTarget("short", "npm", Family::otherCaches, CleanKind::path({"/home/me/.npm"}), 1024,
                         Reversibility::regenerable, RegenCost::redownload, Level::safe, ""));
  EXPECT_TRUE(fits.row->hoverText().isEmpty());
}

TEST(TargetRow, TheChevronDisclosesPathsWithSizesAndTheReasonWithoutTickingTheRow) {
  Shown shown(projectTarget());
  TargetRow* row = shown.row;
  QSignalSpy ticks(row, &TargetRow::clicked);
  EXPECT_FALSE(row->disclosed());
  EXPECT_TRUE(row->disclosedPaths().isEmpty());

  const int closedHeight = row->height();
  QTest::mouseClick(row->disclosureButton(), Qt::LeftButton);
  ASSERT_TRUE(row->disclosed());
  EXPECT_EQ(ticks.count(), 0);
  QCoreApplication::processEvents();
  EXPECT_GT(row->height(), closedHeight);
  EXPECT_TRUE(row->selected());
  EXPECT_EQ(row->disclosedPaths(), (QStringList{QString::fromStdString(kLong), "/home/me/work/lib/node_modules"}));
  const CleanTarget target = projectTarget();
  EXPECT_TRUE(row->reasonText().contains(QString::fromStdString(target.origin().description())));
  EXPECT_TRUE(row->reasonText().contains(QString::fromStdString(PlanSelection::preselectionReason(target))));

  // Each path below its project folder, its size beside it, the whole path as tooltip.
  const auto texts = row->findChildren<MiddleElidedLabel*>(QStringLiteral("pathText"));
  ASSERT_EQ(texts.size(), 2);
  EXPECT_EQ(texts[1]->fullText(), "lib/node_modules");
  EXPECT_EQ(texts[0]->toolTip(), QString::fromStdString(kLong));
  EXPECT_NE(texts[0]->text(), texts[0]->fullText());  // the long one is shortened
  EXPECT_LE(row->width(), 420);
  EXPECT_LE(shown.window.width(), 420);
  const auto sizes = row->findChildren<QLabel*>();
  EXPECT_TRUE(std::ranges::any_of(
      sizes, [](QLabel* l) { return l->text() == QString::fromStdString(Format::bytes(20 * 1024)); }));

  // A click in the disclosure never ticks; one on the top line does.
  QTest::mouseClick(texts[1], Qt::LeftButton);
  EXPECT_EQ(ticks.count(), 0);
  QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(60, 10));
  EXPECT_EQ(ticks.count(), 1);

  QTest::mouseClick(row->disclosureButton(), Qt::LeftButton);
  EXPECT_FALSE(row->disclosed());
  EXPECT_EQ(ticks.count(), 1);
}

TEST(TargetRow, CopyPathAndOpenFolderActOnTheirOwnPath) {
  Shown shown(projectTarget());
  shown.row->setDisclosed(true);
  QSignalSpy opened(shown.row, &TargetRow::openFolderRequested);
  const auto copies = shown.row->findChildren<QPushButton*>(QStringLiteral("copyPathButton"));
  const auto opens = shown.row->findChildren<QPushButton*>(QStringLiteral("openFolderButton"));
  ASSERT_EQ(copies.size(), 2);
  ASSERT_EQ(opens.size(), 2);
  copies[1]->click();
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "/home/me/work/lib/node_modules");
  EXPECT_EQ(copies[1]->text(), QString::fromStdString(L10n::t("target.detail.copied"))) << "it says it copied";
  EXPECT_TRUE(QTest::qWaitFor(
      [&] { return copies[1]->text() == QString::fromStdString(L10n::t("target.detail.copyPath")); }, 20000));
  opens[0]->click();
  ASSERT_EQ(opened.count(), 1);
  EXPECT_EQ(opened[0][0].toString(), QString::fromStdString(kLong));
}

TEST(TargetRow, ACommandTargetShowsItsCommandLine) {
  const CleanTarget command("docker-prune", "Docker system prune", Family::docker,
                            CleanKind::command("docker system prune -f"), 0, Reversibility::regenerable,
                            RegenCost::redownload, Level::aggressive, "");
  Shown shown(command);
  shown.row->setDisclosed(true);
  EXPECT_TRUE(shown.row->disclosedPaths().isEmpty());
  EXPECT_TRUE(child<QLabel>(shown.row, "commandLine")->text().contains("docker system prune -f"));
  EXPECT_TRUE(shown.row->reasonText().contains(QString::fromStdString(L10n::t("target.preselect.aggressive"))));
}

}  // namespace
}  // namespace vorn
