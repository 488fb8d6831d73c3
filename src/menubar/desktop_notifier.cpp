#include "desktop_notifier.hpp"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusReply>
#include <QSystemTrayIcon>
#include <QVariantMap>

namespace vorn {
namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");
const QString kAction = QStringLiteral("default");

}  // namespace

std::unique_ptr<DesktopNotifier> DesktopNotifier::live(QSystemTrayIcon* tray) {
  if (auto dbus = DBusNotifier::on(QDBusConnection::sessionBus())) return dbus;
  if (tray != nullptr) return std::make_unique<TrayMessageNotifier>(tray);
  return nullptr;
}

std::unique_ptr<DBusNotifier> DBusNotifier::on(const QDBusConnection& bus) {
  if (!bus.isConnected() || bus.interface() == nullptr) return nullptr;
  const QDBusReply<bool> registered = bus.interface()->isServiceRegistered(kService);
  if (!registered.isValid() || !registered.value()) return nullptr;
  return std::unique_ptr<DBusNotifier>(new DBusNotifier(bus));
}

DBusNotifier::DBusNotifier(QDBusConnection bus) : bus_(std::move(bus)) {
  bus_.connect(kService, kPath, kInterface, QStringLiteral("ActionInvoked"), this, SLOT(actionInvoked(uint, QString)));
}

void DBusNotifier::notify(const QString& title, const QString& body, const QString& actionLabel) {
  QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Notify"));
  // The "default" action is what a click on the notification itself does.
  call << QStringLiteral("VORN Cleaner") << uint(lastId_) << QStringLiteral("vorn-menubar") << title << body
       << QStringList{kAction, actionLabel} << QVariantMap{{QStringLiteral("urgency"), QVariant::fromValue(uchar(1))}}
       << int(-1);
  // Asynchronous, so that a slow notification service never holds up the tray.
  auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call, 5000), this);
  connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* done) {
    const QDBusPendingReply<uint> reply = *done;
    if (reply.isValid()) lastId_ = reply.value();
    done->deleteLater();
  });
}

void DBusNotifier::actionInvoked(uint id, const QString& action) {
  if (id == lastId_ && action == kAction) emit openRequested();
}

TrayMessageNotifier::TrayMessageNotifier(QSystemTrayIcon* tray) : tray_(tray) {
  connect(tray_, &QSystemTrayIcon::messageClicked, this, &DesktopNotifier::openRequested);
}

void TrayMessageNotifier::notify(const QString& title, const QString& body, const QString&) {
  tray_->showMessage(title, body, QSystemTrayIcon::Warning);
}

}  // namespace vorn
