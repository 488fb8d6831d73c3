#include <gtest/gtest.h>
#include <stdlib.h>

#include <QApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>

#include "image_table.hpp"

namespace {

// The fonts every measurement uses, whatever else the machine has installed:
// fonts-dejavu-core's (scripts/install-deps), the generic families mapped to
// them, and nothing else.
constexpr const char* kFontFolder = "/usr/share/fonts/truetype/dejavu";
constexpr const char* kSans = "DejaVu Sans";
constexpr const char* kMono = "DejaVu Sans Mono";

// Points fontconfig at a configuration of its own in runtime (before the
// application reads it).
void useOnlyTheTestFonts(const std::filesystem::path& runtime) {
  const auto conf = runtime / "fonts.conf";
  std::ofstream(conf) << "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n"
                      << "<fontconfig>\n  <dir>" << kFontFolder << "</dir>\n  <cachedir>"
                      << (runtime / "fontconfig").string() << "</cachedir>\n"
                      << "  <alias binding=\"same\"><family>monospace</family><prefer><family>" << kMono
                      << "</family></prefer></alias>\n"
                      << "  <alias binding=\"same\"><family>sans-serif</family><prefer><family>" << kSans
                      << "</family></prefer></alias>\n"
                      // Any other family (Qt's "Sans Serif" among them) ends at the sans font.
                      << "  <match target=\"pattern\"><edit name=\"family\" mode=\"append_last\"><string>" << kSans
                      << "</string></edit></match>\n</fontconfig>\n";
  ::setenv("FONTCONFIG_FILE", conf.c_str(), 1);
}

// What fontconfig actually picked differs from the test fonts: empty when not.
std::string fontsNotAsChosen() {
  std::string wrong;
  const QFontInfo sans(QApplication::font());
  if (sans.family() != QLatin1String(kSans)) wrong += "the application font is " + sans.family().toStdString() + "\n";
  const QFontInfo mono(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  if (mono.family() != QLatin1String(kMono) || !mono.fixedPitch()) {
    wrong += "the fixed-pitch font is " + mono.family().toStdString() + "\n";
  }
  if (wrong.empty()) return wrong;
  return wrong + "expected " + kSans + " and " + kMono + " from " + kFontFolder + " (fonts-dejavu-core)\n";
}

}  // namespace

// The widgets run on the offscreen platform with a private runtime folder and
// fonts of their own, so the tests need no display, leave nothing behind in
// the user's session and measure the same whatever fonts the machine has.
int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (!std::getenv("QT_QPA_PLATFORM")) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  char runtimeTemplate[] = "/tmp/vorn-menubar-tests-XXXXXX";
  const char* runtime = ::mkdtemp(runtimeTemplate);  // mode 0700, as the runtime folder must be
  if (runtime) {
    ::setenv("XDG_RUNTIME_DIR", runtime, 1);
    useOnlyTheTestFonts(runtime);
  }
  int status = 0;
  {
    QApplication app(argc, argv);
    vorn::ImageTable::configureThemeLookup();
    const std::string wrongFonts = runtime ? fontsNotAsChosen() : "no runtime folder for the fonts' settings\n";
    if (!wrongFonts.empty() && !GTEST_FLAG_GET(list_tests)) {
      std::cerr << "menubar tests: " << wrongFonts;
      status = 1;
    } else {
      status = RUN_ALL_TESTS();
    }
  }
  if (runtime) {
    std::error_code ec;
    std::filesystem::remove_all(runtime, ec);
  }
  return status;
}
