#pragma once

#include <QString>
#include <QWidget>
#include <optional>

#include "automation/automation_settings.hpp"
#include "automation/schedule.hpp"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QSpinBox;

namespace vorn {

// The settings' part for keeping free space: the scheduled clean run (on or
// off, daily or weekly, the goal) and the low-space warning (on or off, the
// threshold). It edits automation.json through a working copy; save() writes
// it and turns the schedule on or off as `vorn schedule` does, through
// schedule, running the command-line tool at toolPath.
class AutomationSection : public QWidget {
  Q_OBJECT
 public:
  AutomationSection(QString toolPath, Schedule schedule, QWidget* parent = nullptr);

  // Fills the working copy from the file (the defaults when it is missing or
  // does not decode), and says how the schedule stands once systemctl has
  // answered, off the thread that draws (scheduleChecked()).
  void load();
  // Writes the working copy when it differs from the file's; switches the
  // schedule when its switch, its frequency or its goal changed, off the
  // thread that draws, and says what came of it when that is done
  // (scheduleChecked()); a schedule switched on is saved on once its timer is
  // in place. A goal that is no goal keeps the saved one. False when the file
  // could not be written: the note then says why, and the section keeps what
  // was typed.
  bool save();
  // Whether load() or save() still waits for systemctl.
  bool checking() const { return pending_ > 0; }

  const AutomationSettings& settings() const { return settings_; }
  // What the section says under the schedule: the crontab line where no
  // user systemd answers, or what failed.
  const std::optional<QString>& scheduleNote() const { return note_; }

  QCheckBox* scheduleSwitch() const { return scheduleSwitch_; }
  QComboBox* frequencyPicker() const { return frequency_; }
  QLineEdit* goalField() const { return goal_; }
  QCheckBox* warningSwitch() const { return warningSwitch_; }
  QSpinBox* thresholdStepper() const { return threshold_; }

 signals:
  // What load() or save() asked of systemctl has been answered and shown.
  void scheduleChecked();

 private:
  void show(const AutomationSettings& settings);
  AutomationSettings edited() const;
  void showNote();

  QString toolPath_;
  Schedule schedule_;
  AutomationSettings settings_;  // as loaded
  std::optional<QString> note_;
  int pending_ = 0;
  QCheckBox* scheduleSwitch_ = nullptr;
  QComboBox* frequency_ = nullptr;
  QLineEdit* goal_ = nullptr;
  QCheckBox* warningSwitch_ = nullptr;
  QSpinBox* threshold_ = nullptr;
  QLabel* noteLabel_ = nullptr;
};

}  // namespace vorn
