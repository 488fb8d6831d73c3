#pragma once

#include <QLocalServer>
#include <QObject>
#include <QString>

namespace vorn {

// One running tray program per user. The first start holds a lock file in
// the user's runtime folder and listens on a local socket beside it; a later
// start (the menu entry, autostart, a second click) finds the lock taken,
// asks the running program through the socket to bring up its panel, and
// ends. The lock is the kernel's (flock), so it goes with the process that
// held it, however that ended: nothing stale is ever left to judge.
class SingleInstance : public QObject {
  Q_OBJECT
 public:
  // folder: where the lock and the socket go; it must exist.
  explicit SingleInstance(QString folder, QObject* parent = nullptr);
  ~SingleInstance() override;

  SingleInstance(const SingleInstance&) = delete;
  SingleInstance& operator=(const SingleInstance&) = delete;

  // The user's runtime folder ($XDG_RUNTIME_DIR, or Qt's private stand-in).
  static QString runtimeFolder();

  // True when this process is now the one running program (also when the
  // lock cannot be made at all: better a second program than none); it then
  // listens for later starts. False when another one runs: it has been asked
  // to show its panel, and this process should end.
  bool claim();
  // Gives the claim up at once: the lock goes and the socket closes.
  void release();

  QString lockPath() const;
  QString socketPath() const;

 signals:
  // A later start asked for the panel.
  void showRequested();

 private:
  void serve();
  bool askRunningToShow() const;

  QString folder_;
  int lockFd_ = -1;  // open and locked while this process holds the claim
  QLocalServer server_;
};

}  // namespace vorn
