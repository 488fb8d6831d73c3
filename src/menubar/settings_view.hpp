#pragma once

#include <QWidget>
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "automation/schedule.hpp"
#include "command_line_link.hpp"
#include "model/config.hpp"
#include "model/family.hpp"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QSpinBox;

namespace vorn {

class AppModel;
class AutomationSection;
class LoginItemService;
class PathListEditor;

// Edits the configuration file through a working copy that is written only
// on save; switches start at login at once; links the command-line tool.
class SettingsView : public QWidget {
  Q_OBJECT
 public:
  // loginItem must outlive the view; schedule is what the automation
  // section switches scheduled runs through.
  SettingsView(AppModel* model, std::function<void()> onClose, LoginItemService* loginItem, CommandLineLink cliLink,
               Schedule schedule, QWidget* parent = nullptr);

  // Fills the working copy from the configuration file once per visit (the
  // defaults when it is missing or unreadable, and then why it is not used);
  // runs when the view first shows.
  void loadIfNeeded();
  // Writes the working copy when it differs from the file in force (a file
  // that was not in force is kept beside and the model told where), and the
  // automation section's; then reloads the model's configuration and closes.
  // Where a write fails, the view stays open with what was typed and says
  // why: beside Save for the configuration, in the section for automation.
  // A schedule switched on or off closes the view once systemctl has
  // answered, and only when the section has nothing to say: the crontab
  // line to use instead, or what failed, is shown at once.
  void save();
  // Why the last save could not write the configuration file; none after a
  // save that could.
  const std::optional<QString>& saveError() const { return saveError_; }
  // Replaces the category choice by the clean-domain families detected.
  void scanCategories();
  // Registers or unregisters the login item; on failure shows why and
  // returns the switch to the real state.
  void setLaunchAtLogin(bool on);
  // Links the command-line tool and says how it went.
  void installCLI();

  const std::vector<std::string>& roots() const;
  const std::vector<std::string>& exclusions() const;
  // The days being edited: what the file held until the user changes it,
  // then a value the stepper can set (0 to 60).
  std::int64_t keepRecent() const { return keepRecent_; }
  const std::string& defaultLevel() const { return defaultLevel_; }
  const std::set<Family>& enabledFamilies() const { return enabledFamilies_; }
  bool launchAtLogin() const { return launchAtLogin_; }
  const std::optional<QString>& loginError() const { return loginError_; }
  bool scanningCategories() const { return scanningCategories_; }
  const std::optional<QString>& cliMessage() const { return cliMessage_; }
  bool cliInstalled() const { return cliInstalled_; }

  PathListEditor* rootsEditor() const { return rootsEditor_; }
  PathListEditor* exclusionsEditor() const { return exclusionsEditor_; }
  QSpinBox* keepRecentStepper() const { return keepRecentBox_; }
  QCheckBox* familySwitch(Family family) const;
  QCheckBox* launchAtLoginSwitch() const { return launchSwitch_; }

  // The scheduled clean run and the low-space warning.
  AutomationSection* automationSection() const { return automation_; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  QWidget* buildCategories();
  QWidget* buildCommandLine();
  void loadKeepRecent(std::int64_t days);
  void setKeepRecent(std::int64_t days);
  void showFamilies();
  void showLaunchAtLogin();
  void showCommandLine();

  AppModel* model_;
  std::function<void()> onClose_;
  LoginItemService* loginItem_;
  CommandLineLink cliLink_;

  static constexpr int kKeepRecentMin = 0;
  static constexpr int kKeepRecentMax = 60;
  std::int64_t keepRecent_ = 3;
  std::int64_t loadedKeepRecent_ = 3;
  std::string defaultLevel_ = "moderate";
  bool loaded_ = false;
  bool launchAtLogin_ = false;
  std::optional<QString> loginError_;
  std::optional<QString> saveError_;
  QLabel* saveErrorLabel_ = nullptr;
  // The file's configuration as loaded, when a file in force was there.
  std::optional<Config> onDisk_;
  std::set<Family> enabledFamilies_;
  bool scanningCategories_ = false;
  std::optional<QString> cliMessage_;
  bool cliInstalled_ = false;
  bool cliHandRun_ = false;

  QCheckBox* launchSwitch_ = nullptr;
  QLabel* loginErrorLabel_ = nullptr;
  QLabel* configProblemLabel_ = nullptr;
  PathListEditor* rootsEditor_ = nullptr;
  PathListEditor* exclusionsEditor_ = nullptr;
  QLabel* keepRecentLabel_ = nullptr;
  QSpinBox* keepRecentBox_ = nullptr;
  QPushButton* scanCategoriesButton_ = nullptr;
  std::vector<std::pair<Family, QCheckBox*>> familySwitches_;
  QLabel* cliInstalledMark_ = nullptr;
  QLabel* cliMessageLabel_ = nullptr;
  AutomationSection* automation_ = nullptr;
  bool closingAfterSchedule_ = false;  // saved; waits for the schedule's answer
  QLineEdit* cliCommandField_ = nullptr;
  QScrollArea* scroll_ = nullptr;
};

}  // namespace vorn
