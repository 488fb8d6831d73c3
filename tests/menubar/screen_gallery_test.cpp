#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <cstdlib>

#include "colors.hpp"
#include "fixture_home.hpp"
#include "screen_tour.hpp"

namespace vorn {
namespace {

// Not a check: scripts/screen-gallery runs it to draw every screen in the
// process language into the folder VORN_SCREEN_GALLERY names, and in a dark
// palette into its dark/ folder.
TEST(ScreenGallery, DISABLED_DrawEveryScreen) {
  const char* folder = std::getenv("VORN_SCREEN_GALLERY");
  ASSERT_TRUE(folder != nullptr && *folder != '\0') << "set VORN_SCREEN_GALLERY to the folder to draw into";
  // Each screen in the desktop's light palette, then in the dark one.
  int drawn = 0;
  const QPalette light = QApplication::palette();
  for (const QString& scheme : {QString(), QStringLiteral("/dark")}) {
    const QString into = QString::fromUtf8(folder) + scheme;
    ASSERT_TRUE(QDir().mkpath(into));
    if (!scheme.isEmpty()) QApplication::setPalette(Colors::darkPalette(QColor(0x3d, 0xae, 0xe9)));
    test::FixtureHome home;
    test::tourScreens(home, [&](const std::string& name, QWidget* screen) {
      const QString file = into + QLatin1Char('/') + QString::fromStdString(name) + QStringLiteral(".png");
      EXPECT_TRUE(screen->grab().save(file, "PNG")) << file.toStdString();
      ++drawn;
    });
  }
  QApplication::setPalette(light);
  EXPECT_GE(drawn, 26);
}

}  // namespace
}  // namespace vorn
