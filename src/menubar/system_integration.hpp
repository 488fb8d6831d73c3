#pragma once

#include <QUrl>
#include <QWidget>
#include <functional>
#include <memory>

#include "automation/schedule.hpp"
#include "command_line_link.hpp"
#include "history/history_store.hpp"
#include "login_item_service.hpp"

namespace vorn {

// What the screens ask of the desktop beyond the model: starting at login,
// the command-line tool's link, opening a web page and ending the program,
// and the services they read and switch themselves: the history and the
// schedule. Tests pass stand-ins that touch nothing outside their fixtures.
struct SystemIntegration {
  std::shared_ptr<LoginItemService> loginItem;
  CommandLineLink commandLineLink;
  std::function<void(const QUrl&)> openWebPage;  // only ever given http and https addresses
  std::function<void()> terminate;
  // Shows the file or folder of a file URL in the desktop's file manager,
  // selected in its parent folder where the file manager can; false when
  // nothing on the desktop could show it.
  std::function<bool(const QUrl&)> openFolder;
  // Asked when the user quits while a clean runs: true to stop the clean and
  // quit once it has stopped, false to go on. Unset answers true.
  std::function<bool(QWidget* parent)> confirmStopClean;
  // What the panel shows of past runs and scans and the low-space warning
  // reads; must be set.
  std::shared_ptr<const HistoryStore> history;
  // The scheduled clean runs the settings switch on and off.
  Schedule schedule;

  // The running program's: its XDG autostart entry, the `vorn` beside it
  // linked from /usr/local/bin, the desktop's browser, QCoreApplication::quit,
  // showFileInFileManager, askStopClean, the user's history
  // (HistoryStore::defaultPath(), waiting briefly for another writer) and
  // the user's systemd units through `systemctl --user`.
  static SystemIntegration live();
};

// The question before quitting during a clean: a box whose default answer
// is to keep cleaning; true when the user chose to stop and quit.
bool askStopClean(QWidget* parent);

// Asks the desktop's file manager to show the item of url selected
// (showInFileManager: org.freedesktop.FileManager1 ShowItems on the session
// bus, else xdg-open of its folder); where neither answers, opens the item's
// parent folder with QDesktopServices. False when none of them could.
bool showFileInFileManager(const QUrl& url);

}  // namespace vorn
