#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <map>
#include <sstream>

#include "colors.hpp"
#include "fixture_home.hpp"
#include "screen_tour.hpp"

namespace vorn {
namespace {

// Where a widget draws its text, in the screen's coordinates: a label's
// contents, a button's contents without its bevel, a check box's text.
QRect textAreaOf(const QWidget* w, const QWidget* screen) {
  QRect area = w->rect();
  if (const auto* label = qobject_cast<const QLabel*>(w)) {
    area = label->contentsRect();
  } else if (const auto* box = qobject_cast<const QCheckBox*>(w)) {
    QStyleOptionButton option;
    option.initFrom(box);
    option.rect = box->rect();
    area = box->style()->subElementRect(QStyle::SE_CheckBoxContents, &option, box);
  } else if (const auto* button = qobject_cast<const QPushButton*>(w)) {
    QStyleOptionButton option;
    option.initFrom(button);
    option.rect = button->rect();
    area = button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button).adjusted(1, 1, -1, -1);
  }
  area &= w->visibleRegion().boundingRect();
  return area.translated(w->mapTo(screen, QPoint(0, 0)));
}

// The contrast of the text drawn in area: the colour most of the area has is
// its background, and the pixel that differs most from it is the text at
// full strength (glyph stems are wider than the edge the antialiasing
// softens). 1 where nothing is drawn.
double drawnContrast(const QImage& image, const QRect& area) {
  std::map<QRgb, int> counts;
  for (int y = area.top(); y <= area.bottom(); ++y) {
    for (int x = area.left(); x <= area.right(); ++x) ++counts[image.pixel(x, y) | 0xff000000u];
  }
  if (counts.empty()) return 1;
  QRgb background = counts.begin()->first;
  for (const auto& [rgb, n] : counts) {
    if (n > counts[background]) background = rgb;
  }
  double best = 1;
  for (const auto& [rgb, n] : counts) best = std::max(best, Colors::contrast(QColor(rgb), QColor(background)));
  return best;
}

// Every visible, enabled text of every screen, measured in the rendered
// pixels: one line for each below the threshold. Disabled controls are left
// out, as the guideline leaves them out.
std::string lowContrastTexts(const QPalette& palette) {
  const QPalette before = QApplication::palette();
  QApplication::setPalette(palette);
  std::ostringstream found;
  int measured = 0;
  {
    test::FixtureHome home;
    test::tourScreens(home, [&](const std::string& name, QWidget* screen) {
      const QImage image = screen->grab().toImage().convertToFormat(QImage::Format_RGB32);
      for (const QWidget* w : screen->findChildren<QWidget*>()) {
        if (!w->isVisibleTo(screen) || !w->isEnabled()) continue;
        QString text;
        if (const auto* label = qobject_cast<const QLabel*>(w)) {
          text = label->text();
        } else if (const auto* button = qobject_cast<const QAbstractButton*>(w)) {
          text = button->text();
        }
        if (text.trimmed().isEmpty()) continue;
        const QRect area = textAreaOf(w, screen) & image.rect();
        // Scrolled nearly out of view: too little of it shows to measure.
        if (area.height() < w->fontMetrics().ascent()) continue;
        ++measured;
        const double ratio = drawnContrast(image, area);
        if (ratio < Colors::kMinimumTextContrast) {
          found << name << ": " << w->metaObject()->className() << " " << w->objectName().toStdString() << " \""
                << text.toStdString() << "\" " << ratio << "\n";
        }
      }
    });
  }
  QApplication::setPalette(before);
  if (measured < 100) found << "only " << measured << " texts measured\n";
  return found.str();
}

TEST(TextContrast, EveryTextIsReadableInADarkPalette) {
  EXPECT_EQ(lowContrastTexts(Colors::darkPalette(QColor(0x3d, 0xae, 0xe9))), "");
}

TEST(TextContrast, EveryTextIsReadableInALightPalette) {
  EXPECT_EQ(lowContrastTexts(QApplication::style()->standardPalette()), "");
}

TEST(TextContrast, TheMeasureTellsFaintTextFromPlain) {
  // The measure itself: grey on grey fails, black on white passes.
  for (const auto& [fg, bg, passes] : {std::tuple{QColor(0x99, 0x99, 0x99), QColor(0xef, 0xef, 0xef), false},
                                       std::tuple{QColor(Qt::black), QColor(Qt::white), true}}) {
    QLabel label(QStringLiteral("Freed this month"));
    QPalette p = label.palette();
    p.setColor(QPalette::Window, bg);
    p.setColor(QPalette::WindowText, fg);
    label.setPalette(p);
    label.setAutoFillBackground(true);
    label.adjustSize();
    const QImage image = label.grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(drawnContrast(image, image.rect()) >= Colors::kMinimumTextContrast, passes) << fg.name().toStdString();
  }
}

}  // namespace
}  // namespace vorn
