#include "menubar_main.hpp"

#include <QApplication>
#include <QStyleHints>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <string_view>

#include "app_model.hpp"
#include "app_shell.hpp"
#include "colors.hpp"
#include "image_table.hpp"
#include "model/environment.hpp"
#include "screenshot.hpp"
#include "single_instance.hpp"
#include "updater.hpp"
#include "util/version.hpp"

namespace vorn {

namespace {

constexpr const char* usage =
    "Usage: vorn-menubar [--screenshot FILE [--screen NAME] [--scan] [--disclose ID]]\n"
    "\n"
    "The tray application of VORN: finds the disk space that software development leaves behind\n"
    "and removes what you choose. Without options it puts its icon in the system tray.\n"
    "\n"
    "Options:\n"
    "  --screenshot FILE  Render one screen offscreen to a PNG file and exit\n"
    "  --screen NAME      The screen to render: panel (the default), onboarding, settings or update\n"
    "  --scan             Scan the home folder before rendering\n"
    "  --disclose ID      On the panel, open the disclosure of the target with this id\n"
    "  --version          Print the version and exit\n"
    "  -h, --help         Print this help and exit\n";

// The first argument that is none of the options above (or a value they
// take); nothing when all are.
std::optional<std::string_view> unknownArgument(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (argument == "--version" || argument == "--help" || argument == "-h" || argument == "--scan") continue;
    const bool takesValue = argument == "--screenshot" || argument == "--screen" || argument == "--disclose";
    if (takesValue) {
      ++i;  // its value, whatever it is (a missing one is the screenshot's to say)
      continue;
    }
    if (argument.starts_with("--screenshot=") || argument.starts_with("--screen=") ||
        argument.starts_with("--disclose=")) {
      continue;
    }
    return argument;
  }
  return std::nullopt;
}

// Whether a display can be had: an offscreen or other platform asked for by
// name, or an X or Wayland display named by the environment.
bool displayAvailable() {
  for (const char* name : {"QT_QPA_PLATFORM", "WAYLAND_DISPLAY", "DISPLAY"}) {
    if (const char* value = std::getenv(name); value != nullptr && *value != '\0') return true;
  }
  return false;
}

}  // namespace

int runMenuBar(int argc, char** argv) {
  // Answered before the application object exists, so they need no display.
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (argument == "--version") {
      std::cout << "vorn-menubar " << VORNKit::version << "\n";
      return 0;
    }
    if (argument == "--help" || argument == "-h") {
      std::cout << usage;
      return 0;
    }
  }
  if (const auto unknown = unknownArgument(argc, argv)) {
    std::cerr << "vorn-menubar: unknown option \"" << *unknown << "\"\n\n" << usage;
    return 2;
  }
  const bool screenshot = Screenshot::requested(argc, argv);
  // Without a display Qt would abort; one clear line instead.
  if (!screenshot && !displayAvailable()) {
    std::cerr << "vorn-menubar: no display to show the tray on (neither DISPLAY nor WAYLAND_DISPLAY is set); "
                 "start it in a desktop session\n";
    return 2;
  }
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
  Colors::followColorScheme();
#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
  QObject::connect(QGuiApplication::styleHints(), &QStyleHints::colorSchemeChanged, &app,
                   [] { Colors::followColorScheme(); });
#endif

  if (screenshot) {
    QString error;
    const auto request = Screenshot::parse(QApplication::arguments(), &error);
    if (!request) {
      std::cerr << "vorn-menubar: " << error.toStdString() << "\n";
      return 2;
    }
    return Screenshot::render(*request);
  }

  // One program per user: a later start brings up the running one's panel.
  SingleInstance instance(SingleInstance::runtimeFolder());
  if (!instance.claim()) return 0;

  UpdaterController updates(true);
  AppShell shell([] { return std::make_unique<AppModel>(Environment::live()); }, SystemIntegration::live(),
                 updates.updater());
  shell.answerLaterStarts(instance);
  shell.start();
  const int status = QApplication::exec();
  if (shell.workPending()) {
    // Quit has cancelled the scans, but they cannot be interrupted and the
    // model would wait for them; their results are dropped and they hold
    // nothing to keep (a clean run is stopped and reported before Quit ends
    // the loop). The program ends now, not when the slowest one returns, so
    // a new start is never turned away by a program on its way out.
    instance.release();
    std::cout.flush();
    std::fflush(nullptr);
    std::_Exit(status);
  }
  return status;
}

}  // namespace vorn
