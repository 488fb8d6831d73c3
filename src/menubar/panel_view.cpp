#include "panel_view.hpp"

#include "app_model.hpp"
#include "main_panel.hpp"
#include "onboarding_view.hpp"
#include "settings_view.hpp"
#include "update_required_view.hpp"

namespace vorn {

PanelView::PanelView(AppModel* model, Updater* updater, SystemIntegration system, QWidget* parent)
    : QWidget(parent), model_(model), updater_(updater), system_(std::move(system)) {
  setFixedSize(420, 560);
  stack_ = new QStackedLayout(this);
  stack_->setContentsMargins(0, 0, 0, 0);
  main_ = new MainPanel(
      model_, updater_, system_.history, [this] { setShowingSettings(true); },
      [terminate = system_.terminate] { terminate(); }, this);
  main_->setOpenFolder(system_.openFolder);
  stack_->addWidget(main_);
  connect(model_, &AppModel::updateRequiredChanged, this, &PanelView::refreshScreen);
  refreshScreen();
}

void PanelView::setShowingSettings(bool showing) {
  showingSettings_ = showing;
  refreshScreen();
}

void PanelView::setOnboardingDismissed() {
  onboardingDismissed_ = true;
  refreshScreen();
}

PanelView::Screen PanelView::chooseScreen() const {
  if (model_->updateRequired()) return Screen::updateRequired;
  if (showingSettings_) return Screen::settings;
  if (model_->needsOnboarding() && !onboardingDismissed_) return Screen::onboarding;
  return Screen::main;
}

void PanelView::refreshScreen() {
  const Screen next = chooseScreen();
  // A screen that goes away is made afresh on its next visit. Deletion waits
  // for the event loop, as the call may come from inside that screen.
  const auto retire = [](auto& screen) {
    screen->hide();
    screen->deleteLater();
    screen = nullptr;
  };
  if (settings_ && next != Screen::settings) retire(settings_);
  if (onboarding_ && next != Screen::onboarding) retire(onboarding_);
  if (update_ && next != Screen::updateRequired) retire(update_);
  screen_ = next;
  QPointer<PanelView> self(this);
  switch (next) {
    case Screen::updateRequired:
      if (!update_) {
        update_ = new UpdateRequiredView(model_, updater_, system_.openWebPage, system_.terminate, this);
        stack_->addWidget(update_);
      }
      stack_->setCurrentWidget(update_);
      break;
    case Screen::settings:
      if (!settings_) {
        settings_ = new SettingsView(
            model_,
            [self] {
              if (self) self->setShowingSettings(false);
            },
            system_.loginItem.get(), system_.commandLineLink, system_.schedule, this);
        stack_->addWidget(settings_);
      }
      stack_->setCurrentWidget(settings_);
      break;
    case Screen::onboarding:
      if (!onboarding_) {
        onboarding_ = new OnboardingView(
            model_,
            [self] {
              if (self) self->setShowingSettings(true);
            },
            [self] {
              if (self) self->setOnboardingDismissed();
            },
            this);
        stack_->addWidget(onboarding_);
      }
      stack_->setCurrentWidget(onboarding_);
      break;
    case Screen::main:
      stack_->setCurrentWidget(main_);
      break;
  }
}

void PanelView::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  refreshScreen();
  if (screen_ == Screen::main) main_->opened();
  model_->checkMinimumVersion();
}

}  // namespace vorn
