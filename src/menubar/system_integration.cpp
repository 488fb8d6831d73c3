#include "system_integration.hpp"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>

#include "controls.hpp"
#include "qt_text.hpp"

#include "updater.hpp"

namespace vorn {

void showFileInFileManager(const QUrl& url) {
  if (!url.isLocalFile()) return;
  // The freedesktop.org file manager interface selects the item in its
  // folder (Nautilus, Dolphin, Nemo, Thunar and others answer it).
  QDBusMessage call = QDBusMessage::createMethodCall(
      QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
      QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
  call << QStringList{url.toString()} << QString();
  const QDBusConnection bus = QDBusConnection::sessionBus();
  if (bus.isConnected() && bus.call(call, QDBus::Block, 3000).type() == QDBusMessage::ReplyMessage) return;
  QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(url.toLocalFile()).absolutePath()));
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
      [](QWidget* parent) {
        QMessageBox box(QMessageBox::Question, localized("panel.quitWhileCleaning.title"),
                        localized("panel.quitWhileCleaning.message"), QMessageBox::NoButton, parent);
        QPushButton* stop =
            box.addButton(Controls::buttonText(localized("panel.quitWhileCleaning.stop")), QMessageBox::AcceptRole);
        QPushButton* keep =
            box.addButton(Controls::buttonText(localized("panel.quitWhileCleaning.keep")), QMessageBox::RejectRole);
        box.setDefaultButton(keep);
        box.exec();
        return box.clickedButton() == stop;
      },
  };
}

}  // namespace vorn
