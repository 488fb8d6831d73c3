#pragma once

#include <QUrl>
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

  // The running program's: its XDG autostart entry, the `vorn` beside it
  // linked from /usr/local/bin, the desktop's browser and QCoreApplication::quit.
  static SystemIntegration live();
};

}  // namespace vorn
