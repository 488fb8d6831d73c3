#include "system_integration.hpp"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>

#include "controls.hpp"
#include "platform/file_manager.hpp"
#include "qt_text.hpp"

#include "updater.hpp"

namespace vorn {

bool showFileInFileManager(const QUrl& url) {
  if (!url.isLocalFile()) return false;
  // The same request the command line's picker makes (the file manager's
  // D-Bus interface, then xdg-open); Qt's own opener where neither answers.
  if (showInFileManager(std::filesystem::path(url.toLocalFile().toStdString()))) return true;
  return QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(url.toLocalFile()).absolutePath()));
}

bool askStopClean(QWidget* parent) {
  QMessageBox box(QMessageBox::Question, localized("panel.quitWhileCleaning.title"),
                  localized("panel.quitWhileCleaning.message"), QMessageBox::NoButton, parent);
  QPushButton* stop =
      box.addButton(Controls::buttonText(localized("panel.quitWhileCleaning.stop")), QMessageBox::AcceptRole);
  QPushButton* keep =
      box.addButton(Controls::buttonText(localized("panel.quitWhileCleaning.keep")), QMessageBox::RejectRole);
  box.setDefaultButton(keep);
  box.exec();
  return box.clickedButton() == stop;
}

SystemIntegration SystemIntegration::live() {
  return {
      std::make_shared<AutostartEntry>(AutostartEntry::live()),
      CommandLineLink(CommandLineLink::bundledTool()),
      [](const QUrl& url) {
        if (isWebAddress(url)) QDesktopServices::openUrl(url);
      },
      [] { QCoreApplication::quit(); },
      showFileInFileManager,
      askStopClean,
      std::make_shared<const HistoryStore>(HistoryStore::defaultPath(), HistoryStore::kBrief),
      Schedule(Schedule::userUnitDir(), Schedule::liveSystemctl()),
  };
}

}  // namespace vorn
