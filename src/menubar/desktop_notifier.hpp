#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <memory>

class QSystemTrayIcon;

namespace vorn {

// Shows one desktop notification with an action that opens the panel; emits
// openRequested() when the user takes it.
class DesktopNotifier : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;
  virtual void notify(const QString& title, const QString& body, const QString& actionLabel) = 0;

  // The desktop's notification service when the session bus has one,
  // otherwise the tray icon's message balloon (none without a tray icon).
  static std::unique_ptr<DesktopNotifier> live(QSystemTrayIcon* tray);

 signals:
  void openRequested();
};

// org.freedesktop.Notifications on a D-Bus connection.
class DBusNotifier final : public DesktopNotifier {
  Q_OBJECT
 public:
  // Nothing when the connection has no notification service.
  static std::unique_ptr<DBusNotifier> on(const QDBusConnection& bus);
  void notify(const QString& title, const QString& body, const QString& actionLabel) override;
  // The id the service gave the last notification, once its answer came; 0
  // before.
  uint lastId() const { return lastId_; }

 private slots:
  void actionInvoked(uint id, const QString& action);

 private:
  explicit DBusNotifier(QDBusConnection bus);
  QDBusConnection bus_;
  uint lastId_ = 0;
};

// QSystemTrayIcon::showMessage; clicking the message opens the panel.
class TrayMessageNotifier final : public DesktopNotifier {
  Q_OBJECT
 public:
  explicit TrayMessageNotifier(QSystemTrayIcon* tray);
  void notify(const QString& title, const QString& body, const QString& actionLabel) override;

 private:
  QSystemTrayIcon* tray_;
};

}  // namespace vorn
