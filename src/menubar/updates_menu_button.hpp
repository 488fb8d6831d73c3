#pragma once

#include <QObject>
#include <QPushButton>

namespace vorn {

class Updater;

// Mirrors the updater's can-check flag for one button: takes its value at
// once and every change after, for as long as the view model lives.
class UpdaterViewModel : public QObject {
  Q_OBJECT
  Q_PROPERTY(bool canCheckForUpdates READ canCheckForUpdates NOTIFY canCheckForUpdatesChanged)
 public:
  explicit UpdaterViewModel(Updater* updater, QObject* parent = nullptr);
  bool canCheckForUpdates() const { return canCheckForUpdates_; }

 signals:
  void canCheckForUpdatesChanged(bool value);

 private:
  void assign(bool value);
  bool canCheckForUpdates_ = false;
};

// "panel.checkUpdates" as a link in the caption font; disabled while the
// updater says no check may start; starts a user-initiated check.
class UpdatesMenuButton : public QPushButton {
  Q_OBJECT
 public:
  explicit UpdatesMenuButton(Updater* updater, QWidget* parent = nullptr);
  const UpdaterViewModel& viewModel() const { return *vm_; }

 private:
  Updater* updater_;
  UpdaterViewModel* vm_;
};

}  // namespace vorn
