#pragma once

#include <QUrl>
#include <QWidget>
#include <functional>
#include <memory>

#include "command_line_link.hpp"
#include "login_item_service.hpp"

namespace vorn {

// What the screens ask of the desktop beyond the model: starting at login,
// the command-line tool's link, opening a web page and ending the program.
// Tests pass stand-ins that touch nothing outside their fixtures.
struct SystemIntegration {
  std::shared_ptr<LoginItemService> loginItem;
  CommandLineLink commandLineLink;
  std::function<void(const QUrl&)> openWebPage;  // only ever given http and https addresses
  std::function<void()> terminate;
  // Shows the file or folder of a file URL in the desktop's file manager,
  // selected in its parent folder where the file manager can.
  std::function<void(const QUrl&)> openFolder;
  // Asked when the user quits while a clean runs: true to stop the clean and
  // quit once it has stopped, false to go on. Unset answers true.
  std::function<bool(QWidget* parent)> confirmStopClean;

  // The running program's: its XDG autostart entry, the `vorn` beside it
  // linked from /usr/local/bin, the desktop's browser, QCoreApplication::quit,
  // showFileInFileManager and a question box.
  static SystemIntegration live();
};

// Asks the desktop's file manager to show the item of url selected
// (showInFileManager: org.freedesktop.FileManager1 ShowItems on the session
// bus, else xdg-open of its folder); where neither answers, opens the item's
// parent folder with QDesktopServices.
void showFileInFileManager(const QUrl& url);

}  // namespace vorn
