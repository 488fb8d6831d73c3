#include "image_table.hpp"

#include <gtest/gtest.h>

#include <QFile>
#include <QIcon>
#include <QImage>
#include <cstdlib>
#include <set>
#include <string>

#include "model/family.hpp"

namespace vorn {
namespace {

// The symbol names the screens ask for, besides the families' icons.
const char* const screenSymbols[] = {
    "arrow.down.circle.fill",
    "gearshape",
    "magnifyingglass",
    "hourglass",
    "sparkles",
    "checkmark.square.fill",
    "square",
    "checkmark.circle.fill",
    "xmark.circle.fill",
    "folder",
    "lock",
    "terminal",
    "minus.circle.fill",
    "wand.and.stars",
    "trash",
};

// Whether a pixmap shows anything, and only in the colour asked for (judged
// on its solid pixels, allowing for the rounding of premultiplied alpha).
bool paintedOnlyIn(const QPixmap& pixmap, const QColor& color) {
  const QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
  bool any = false;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      const QColor c = image.pixelColor(x, y);
      if (c.alpha() < 40) continue;
      any = true;
      const int tolerance = 2 + 512 / c.alpha();
      const auto near = [tolerance](int a, int b) { return std::abs(a - b) <= tolerance; };
      if (!near(c.red(), color.red()) || !near(c.green(), color.green()) || !near(c.blue(), color.blue())) {
        return false;
      }
    }
  }
  return any;
}

TEST(ImageTable, EverySymbolTheScreensUseHasAnEntry) {
  std::set<std::string> wanted(std::begin(screenSymbols), std::end(screenSymbols));
  for (const Family f : allFamilies()) wanted.insert(std::string(iconName(f)));
  for (const auto& symbol : wanted) EXPECT_NE(ImageTable::find(symbol), nullptr) << symbol;
  EXPECT_EQ(ImageTable::find("no.such.symbol"), nullptr);
  EXPECT_TRUE(ImageTable::icon("no.such.symbol", Qt::red).isNull());
}

TEST(ImageTable, EveryEntryHasItsOwnDrawingSoNoThemeIsNeeded) {
  std::set<std::string_view> seen;
  for (const auto& entry : ImageTable::entries()) {
    EXPECT_TRUE(seen.insert(entry.symbol).second) << "twice: " << entry.symbol;
    const QString path = ImageTable::resourcePath(entry.symbol);
    ASSERT_TRUE(QFile::exists(path)) << path.toStdString();
    const QIcon own(path);
    EXPECT_TRUE(paintedOnlyIn(own.pixmap(24, 24), Qt::black)) << entry.symbol;
  }
}

TEST(ImageTable, ImagesComeInTheColourAskedForFromThemeOrOwnDrawing) {
  const QColor orange(0xF5, 0x8A, 0x07);
  for (const auto& entry : ImageTable::entries()) {
    EXPECT_TRUE(paintedOnlyIn(ImageTable::pixmap(entry.symbol, 20, orange), orange)) << entry.symbol;
  }
  // The theme lacks these; the own drawings serve.
  for (const char* symbol : {"hourglass", "sparkles", "hammer"}) EXPECT_FALSE(ImageTable::servedByTheme(symbol));
}

TEST(ImageTable, ThemeLookupWorksWithoutADesktopSession) {
  // The test main configured the look-up as the program does; Adwaita is
  // installed with the build dependencies, so its folder icon is found.
  EXPECT_FALSE(QIcon::themeName().isEmpty());
  EXPECT_TRUE(ImageTable::servedByTheme("folder"));
  // A shortened name is not taken for the asked one.
  EXPECT_FALSE(QIcon::hasThemeIcon(QStringLiteral("folder-nonexistent-variant-symbolic")));
}

TEST(ImageTable, FilledCirclesAreAlwaysTheOwnDrawings) {
  // The theme has a bare mark by the names that would stand for them.
  for (const char* themeName : {"list-remove-symbolic", "window-close-symbolic", "emblem-default-symbolic"}) {
    ASSERT_TRUE(QIcon::hasThemeIcon(QString::fromUtf8(themeName))) << themeName;
  }
  for (const auto& entry : ImageTable::entries()) {
    if (!entry.symbol.ends_with(".circle.fill")) continue;
    EXPECT_FALSE(ImageTable::servedByTheme(entry.symbol)) << entry.symbol;
    const QImage shown =
        ImageTable::pixmap(entry.symbol, 24, Qt::black).toImage().convertToFormat(QImage::Format_ARGB32);
    const QImage own =
        QIcon(ImageTable::resourcePath(entry.symbol)).pixmap(24, 24).toImage().convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(shown.size(), own.size());
    // Same shape: the alpha of every pixel matches the own drawing's.
    int differing = 0;
    for (int y = 0; y < own.height(); ++y) {
      for (int x = 0; x < own.width(); ++x) {
        if (std::abs(shown.pixelColor(x, y).alpha() - own.pixelColor(x, y).alpha()) > 8) ++differing;
      }
    }
    EXPECT_EQ(differing, 0) << entry.symbol;
  }
}

TEST(ImageTable, DisabledImagesAreFaded) {
  const QIcon icon = ImageTable::icon("gearshape", Qt::black);
  const QImage normal = icon.pixmap(QSize(24, 24), QIcon::Normal).toImage();
  const QImage disabled = icon.pixmap(QSize(24, 24), QIcon::Disabled).toImage();
  int maxNormal = 0, maxDisabled = 0;
  for (int y = 0; y < 24; ++y) {
    for (int x = 0; x < 24; ++x) {
      maxNormal = std::max(maxNormal, normal.pixelColor(x, y).alpha());
      maxDisabled = std::max(maxDisabled, disabled.pixelColor(x, y).alpha());
    }
  }
  EXPECT_EQ(maxNormal, 255);
  EXPECT_GT(maxDisabled, 0);
  EXPECT_LT(maxDisabled, 128);
}

}  // namespace
}  // namespace vorn
