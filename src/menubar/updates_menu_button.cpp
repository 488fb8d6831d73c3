#include "updates_menu_button.hpp"

#include "colors.hpp"
#include "controls.hpp"
#include "qt_text.hpp"
#include "updater.hpp"

namespace vorn {

UpdaterViewModel::UpdaterViewModel(Updater* updater, QObject* parent) : QObject(parent) {
  assign(updater->canCheckForUpdates());
  connect(updater, &Updater::canCheckForUpdatesChanged, this, &UpdaterViewModel::assign);
}

void UpdaterViewModel::assign(bool value) {
  if (canCheckForUpdates_ == value) return;
  canCheckForUpdates_ = value;
  emit canCheckForUpdatesChanged(value);
}

UpdatesMenuButton::UpdatesMenuButton(Updater* updater, QWidget* parent)
    : QPushButton(parent), updater_(updater), vm_(new UpdaterViewModel(updater, this)) {
  Controls::styleAsLink(this, TextStyle::caption);
  if (!updater->hasFeed()) {
    setText(Controls::buttonText(localized("panel.updatesFromPackageManager")));
    setToolTip(localized("panel.updatesFromPackageManager.help"));
    setEnabled(false);
    return;
  }
  setText(Controls::buttonText(localized("panel.checkUpdates")));
  setEnabled(vm_->canCheckForUpdates());
  connect(vm_, &UpdaterViewModel::canCheckForUpdatesChanged, this, &QWidget::setEnabled);
  connect(this, &QPushButton::clicked, this, [this] { updater_->checkForUpdates(); });
}

}  // namespace vorn
