#include "system_integration.hpp"

#include <QCoreApplication>
#include <QDesktopServices>

#include "updater.hpp"

namespace vorn {

SystemIntegration SystemIntegration::live() {
  return {
      std::make_shared<AutostartEntry>(AutostartEntry::live()),
      CommandLineLink(CommandLineLink::bundledTool()),
      [](const QUrl& url) {
        if (isWebAddress(url)) QDesktopServices::openUrl(url);
      },
      [] { QCoreApplication::quit(); },
  };
}

}  // namespace vorn
