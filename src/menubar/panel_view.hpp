#pragma once

#include <QPointer>
#include <QStackedLayout>
#include <QWidget>

#include "onboarding_view.hpp"
#include "settings_view.hpp"
#include "system_integration.hpp"
#include "update_required_view.hpp"

namespace vorn {

class AppModel;
class MainPanel;
class Updater;

// The whole drop-down panel: picks which of four screens fills it and holds
// the two flags that steer that choice. Every time it is shown it asks the
// model to check the minimum version.
class PanelView : public QWidget {
  Q_OBJECT
 public:
  // First match wins.
  enum class Screen { updateRequired, settings, onboarding, main };

  // updater may be null; system must hold every collaborator.
  PanelView(AppModel* model, Updater* updater, SystemIntegration system, QWidget* parent = nullptr);

  Screen screen() const { return screen_; }
  bool showingSettings() const { return showingSettings_; }
  bool onboardingDismissed() const { return onboardingDismissed_; }
  void setShowingSettings(bool showing);
  void setOnboardingDismissed();

  MainPanel* mainPanel() const { return main_; }
  // The screens made afresh for each visit; null while another one shows.
  SettingsView* settingsView() const { return settings_; }
  OnboardingView* onboardingView() const { return onboarding_; }
  UpdateRequiredView* updateRequiredView() const { return update_; }

  // Evaluates the screen choice again (the configuration file may have
  // appeared or gone).
  void refreshScreen();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  Screen chooseScreen() const;

  AppModel* model_;
  Updater* updater_;
  SystemIntegration system_;
  bool showingSettings_ = false;
  bool onboardingDismissed_ = false;
  Screen screen_ = Screen::main;
  QStackedLayout* stack_;
  MainPanel* main_;
  QPointer<SettingsView> settings_;
  QPointer<OnboardingView> onboarding_;
  QPointer<UpdateRequiredView> update_;
};

}  // namespace vorn
