#include "menubar_main.hpp"

#include <QApplication>
#include <iostream>

#include "app_model.hpp"
#include "app_shell.hpp"
#include "image_table.hpp"
#include "model/environment.hpp"
#include "screenshot.hpp"
#include "updater.hpp"
#include "util/version.hpp"

namespace vorn {

int runMenuBar(int argc, char** argv) {
  const bool screenshot = Screenshot::requested(argc, argv);
  // A screenshot needs no display.
  if (screenshot) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("vorn-menubar"));
  QApplication::setApplicationDisplayName(QStringLiteral("VORN Cleaner"));
  QApplication::setApplicationVersion(QString::fromUtf8(VORNKit::version));
  QGuiApplication::setDesktopFileName(QStringLiteral("vorn-menubar"));
  // The tray icon outlives every window it opens.
  QApplication::setQuitOnLastWindowClosed(false);
  ImageTable::configureThemeLookup();

  if (screenshot) {
    QString error;
    const auto request = Screenshot::parse(QApplication::arguments(), &error);
    if (!request) {
      std::cerr << "vorn-menubar: " << error.toStdString() << "\n";
      return 2;
    }
    return Screenshot::render(*request);
  }

  UpdaterController updates(true);
  AppShell shell([] { return std::make_unique<AppModel>(Environment::live()); }, SystemIntegration::live(),
                 updates.updater());
  shell.start();
  return QApplication::exec();
}

}  // namespace vorn
