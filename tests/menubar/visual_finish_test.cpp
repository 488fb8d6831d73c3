#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedLayout>
#include <QToolButton>
#include <set>
#include <sstream>

#include "colors.hpp"
#include "controls.hpp"
#include "fixture_home.hpp"
#include "main_panel.hpp"
#include "model/environment.hpp"
#include "panel_texts.hpp"
#include "screen_tour.hpp"
#include "target_row.hpp"

namespace vorn {
namespace {

// What each screen breaks of the type scale and the spacing grid: a text in
// a size outside the three, a spacing or margin off the grid.
std::string offTheScale(const std::string& name, const QWidget* screen) {
  const std::set<int> sizes{FontTable::captionPixelSize(), FontTable::bodyPixelSize(), FontTable::displayPixelSize()};
  std::ostringstream found;
  for (const QWidget* w : screen->findChildren<QWidget*>()) {
    if (!w->isVisibleTo(screen)) continue;
    QString text;
    if (const auto* label = qobject_cast<const QLabel*>(w)) text = label->text();
    if (const auto* button = qobject_cast<const QAbstractButton*>(w)) text = button->text();
    if (!text.isEmpty() && !sizes.contains(QFontInfo(w->font()).pixelSize())) {
      found << name << ": \"" << text.toStdString() << "\" at " << QFontInfo(w->font()).pixelSize() << " px\n";
    }
    const QLayout* layout = w->layout();
    // A stack shows one page at a time: its spacing is never seen.
    if (layout && !qobject_cast<const QStackedLayout*>(layout)) {
      const QMargins m = layout->contentsMargins();
      for (const int v : {layout->spacing(), m.left(), m.top(), m.right(), m.bottom()}) {
        if (v > 0 && v % Grid::half != 0) {
          found << name << ": " << w->metaObject()->className() << " " << w->objectName().toStdString() << " in "
                << (w->parentWidget() ? w->parentWidget()->objectName().toStdString() : std::string())
                << " lays out by " << v << " px\n";
        }
      }
    }
  }
  return found.str();
}

TEST(VisualFinish, EveryScreenKeepsToThreeTextSizesAndTheSpacingGrid) {
  // Captions are never smaller than the desktop's small font.
  // (Where the desktop names none, Qt answers a font larger than the body;
  // captions are then at the body size.)
  const int small = QFontInfo(QFontDatabase::systemFont(QFontDatabase::SmallestReadableFont)).pixelSize();
  EXPECT_GE(FontTable::captionPixelSize(), std::min(small, FontTable::bodyPixelSize()));
  EXPECT_GE(FontTable::pixelSize(TextStyle::caption2), FontTable::captionPixelSize());
  std::string problems;
  test::FixtureHome home;
  // The question box is the desktop's own; its layout is the style's.
  test::tourScreens(home, [&](const std::string& name, QWidget* screen) {
    if (name != "quit") problems += offTheScale(name, screen);
  });
  EXPECT_EQ(problems, "");
}

TEST(VisualFinish, SizesStandInOneColumnAndPathsShowHomeAsTilde) {
  test::FixtureHome home;
  home.writeConfig();
  auto model = home.model();
  MainPanel panel(
      model.get(), nullptr, home.history(), [] {}, [] {});
  panel.show();
  model->startScan();
  ASSERT_TRUE(test::waitUntilSettled(*model));
  TargetRow* project = nullptr;
  for (TargetRow* row : panel.rows()) {
    if (row->targetId() == "per-project-node_modules") project = row;
  }
  ASSERT_NE(project, nullptr);
  project->setDisclosed(true);
  test::settle();
  // The last row opened is scrolled into view whole, its opened part too.
  const auto* area = panel.findChild<QScrollArea*>(QStringLiteral("targetList"));
  const auto* opened = project->findChild<QWidget*>(QStringLiteral("disclosure"));
  ASSERT_NE(opened, nullptr);
  const QRect inView(opened->mapTo(area->viewport(), QPoint(0, 0)), opened->size());
  EXPECT_TRUE(area->viewport()->rect().contains(inView)) << inView.bottom() << " > " << area->viewport()->height();
  const auto rightEdge = [&](const QLabel* label) {
    // Where the text ends: right-aligned labels end at their own edge.
    return label->mapTo(&panel, QPoint(label->contentsRect().right(), 0)).x();
  };
  std::set<int> edges;
  const auto* list = panel.findChild<QWidget*>(QStringLiteral("targetList"));
  ASSERT_NE(list, nullptr);
  int sizes = 0;
  for (const QLabel* label : list->findChildren<QLabel*>()) {
    if (!label->isVisibleTo(&panel)) continue;
    const QString text = label->text();
    if (!text.endsWith(QStringLiteral(" KB"))) continue;
    ++sizes;
    ASSERT_TRUE(label->alignment().testFlag(Qt::AlignRight)) << text.toStdString();
    edges.insert(rightEdge(label));
  }
  EXPECT_GE(sizes, 3);
  EXPECT_EQ(edges.size(), 1u) << "the rows', the families' and the opened paths' sizes share one right edge";

  // An opened row shows a path below home with "~"; what is copied or
  // opened is the whole path.
  TargetRow* npm = nullptr;
  for (TargetRow* row : panel.rows()) {
    if (row->targetId() == "npm-cache") npm = row;
  }
  ASSERT_NE(npm, nullptr);
  npm->setDisclosed(true);
  const QString homePath = QString::fromStdString(home.home().string());
  ASSERT_FALSE(npm->disclosedPaths().isEmpty());
  const QString whole = npm->disclosedPaths().front();
  ASSERT_TRUE(whole.startsWith(homePath + QStringLiteral("/.npm"))) << whole.toStdString();
  const auto* shown = npm->findChild<MiddleElidedLabel*>(QStringLiteral("pathText"));
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(shown->fullText(), QStringLiteral("~") + whole.mid(homePath.size()));
  EXPECT_EQ(shown->toolTip(), whole);
}

TEST(VisualFinish, HomeIsWrittenAsTildeOnlyForPathsBelowIt) {
  test::FixtureHome home;
  const QString h = QString::fromStdString(home.home().string());
  const std::vector<std::pair<QString, QString>> cases{
      {h + QStringLiteral("/.cache/pip"), QStringLiteral("~/.cache/pip")},
      {h, QStringLiteral("~")},
      {QStringLiteral("Symbolic link, not followed: ") + h + QStringLiteral("/x."),
       QStringLiteral("Symbolic link, not followed: ~/x.")},
      {QStringLiteral("\"") + h + QStringLiteral("\", ") + h + QStringLiteral("/a"), QStringLiteral("\"~\", ~/a")},
      {h + QStringLiteral("2/x"), h + QStringLiteral("2/x")},    // a sibling whose name begins with home's
      {QStringLiteral("/mnt") + h, QStringLiteral("/mnt") + h},  // home's path inside another
      {QStringLiteral("/etc/passwd"), QStringLiteral("/etc/passwd")},
  };
  for (const auto& [text, shown] : cases) {
    EXPECT_EQ(PanelTexts::withHomeAsTilde(text), shown) << text.toStdString();
  }
}

TEST(VisualFinish, DisabledButtonsReadAsDisabledAndIconsKeepTheirPadding) {
  QWidget parent;
  QPushButton* remove = Controls::prominentButton(QStringLiteral("Remove"), Colors::red(), true, &parent);
  remove->resize(200, 40);
  const auto middle = [](QPushButton* b) { return b->grab().toImage().pixelColor(4, b->height() / 2); };
  const QColor enabled = middle(remove);
  remove->setEnabled(false);
  const QColor disabled = middle(remove);
  // Not a paler red: the palette's button, which carries no warning.
  EXPECT_GT(enabled.saturationF(), 0.5);
  EXPECT_LT(disabled.saturationF(), 0.15) << disabled.name().toStdString();
  // White reads on the enabled fill.
  EXPECT_GE(Colors::contrast(enabled, Qt::white), Colors::kMinimumTextContrast);

  QToolButton* gear = Controls::imageButton("gearshape", Colors::secondary(), 18, &parent);
  EXPECT_GE(gear->sizeHint().width(), 18 + 2 * Grid::half);
  EXPECT_GE(gear->sizeHint().height(), 18 + 2 * Grid::half);
  QPushButton* plain = Controls::button(QStringLiteral("Scan"), false, &parent);
  plain->setIcon(QIcon(QPixmap(16, 16)));
  QPushButton reference(QStringLiteral("Scan"));
  reference.setFont(plain->font());
  reference.setIcon(plain->icon());
  EXPECT_EQ(plain->sizeHint().width(), reference.sizeHint().width() + Grid::unit);
}

TEST(VisualFinish, TheDarkSchemeIsFollowedAndTextColoursStayReadableInIt) {
  const QPalette before = QApplication::palette();
  QApplication::setPalette(Colors::darkPalette(QColor(0x3d, 0xae, 0xe9)));
  EXPECT_TRUE(Colors::darkScheme());
  const QColor window = QApplication::palette().color(QPalette::Window);
  const QColor base = QApplication::palette().color(QPalette::Base);
  for (const QColor& c : {Colors::secondary(), Colors::accentText(), Colors::readable(Colors::red()),
                          Colors::readable(Colors::orange()), Colors::readable(Colors::green())}) {
    EXPECT_GE(Colors::contrast(c, window), Colors::kMinimumTextContrast) << c.name().toStdString();
    EXPECT_GE(Colors::contrast(c, base), Colors::kMinimumTextContrast) << c.name().toStdString();
  }
  QApplication::setPalette(before);
  EXPECT_FALSE(Colors::darkScheme());
  // A light desktop that asks for nothing else keeps its own palette.
  Colors::followColorScheme();
  EXPECT_EQ(QApplication::palette().color(QPalette::Window), before.color(QPalette::Window));
}

}  // namespace
}  // namespace vorn
