#include "automation_section.hpp"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QThreadPool>
#include <QVBoxLayout>

#include "automation/free_space_goal.hpp"
#include "automation/schedule.hpp"
#include "background.hpp"
#include "colors.hpp"
#include "controls.hpp"
#include "font_table.hpp"
#include "model/environment.hpp"
#include "qt_text.hpp"

namespace vorn {

AutomationSection::AutomationSection(QString toolPath, Schedule schedule, QWidget* parent)
    : QWidget(parent), toolPath_(std::move(toolPath)), schedule_(std::move(schedule)) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(Grid::unit);
  auto* title = Controls::label(localized("settings.automation"), TextStyle::subheadline);
  title->setFont(FontTable::font(TextStyle::subheadline, QFont::DemiBold));
  layout->addWidget(title);
  auto* hint =
      Controls::label(localized("settings.automation.hint"), TextStyle::caption, Controls::Emphasis::secondary);
  hint->setWordWrap(true);
  layout->addWidget(hint);

  scheduleSwitch_ = new QCheckBox(Controls::buttonText(localized("settings.schedule")), this);
  scheduleSwitch_->setObjectName(QStringLiteral("scheduleSwitch"));
  scheduleSwitch_->setFont(FontTable::font(TextStyle::callout));
  layout->addWidget(scheduleSwitch_);
  auto* row = new QHBoxLayout();
  row->setSpacing(Grid::unit);
  frequency_ = new QComboBox(this);
  frequency_->setObjectName(QStringLiteral("scheduleFrequency"));
  frequency_->addItem(localized("settings.schedule.daily"), QStringLiteral("daily"));
  frequency_->addItem(localized("settings.schedule.weekly"), QStringLiteral("weekly"));
  row->addWidget(frequency_);
  row->addWidget(Controls::label(localized("settings.schedule.until"), TextStyle::callout));
  goal_ = new QLineEdit(this);
  goal_->setObjectName(QStringLiteral("scheduleGoal"));
  goal_->setPlaceholderText(QStringLiteral("15%"));
  goal_->setMaximumWidth(90);
  row->addWidget(goal_);
  row->addStretch(1);
  layout->addLayout(row);
  noteLabel_ = new QLabel(this);
  noteLabel_->setObjectName(QStringLiteral("scheduleNote"));
  noteLabel_->setTextFormat(Qt::PlainText);
  noteLabel_->setWordWrap(true);
  noteLabel_->setFont(FontTable::monospaced(TextStyle::caption2));
  noteLabel_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  Controls::setTextColor(noteLabel_, Colors::secondary());
  layout->addWidget(noteLabel_);

  auto* warnRow = new QHBoxLayout();
  warningSwitch_ = new QCheckBox(Controls::buttonText(localized("settings.warning")), this);
  warningSwitch_->setObjectName(QStringLiteral("warningSwitch"));
  warningSwitch_->setFont(FontTable::font(TextStyle::callout));
  warnRow->addWidget(warningSwitch_, 1);
  threshold_ = new QSpinBox(this);
  threshold_->setObjectName(QStringLiteral("warningThreshold"));
  threshold_->setRange(1, 99);
  threshold_->setSuffix(QStringLiteral(" %"));
  warnRow->addWidget(threshold_);
  layout->addLayout(warnRow);

  connect(goal_, &QLineEdit::textChanged, this, [this](const QString& text) {
    Controls::setTextColor(goal_,
                           FreeSpaceGoal::parse(text.toStdString()) ? palette().color(QPalette::Text) : Colors::red());
  });
  show(settings_);
  showNote();
}

void AutomationSection::load() {
  settings_ = AutomationSettings::load(Environment::currentHome());
  show(settings_);
  note_.reset();
  showNote();
  if (!settings_.scheduleEnabled) return;
  // systemctl may take its time (a user bus that does not answer): it runs
  // off the thread that draws, and its answer is shown when it comes.
  const AutomationSettings loaded = settings_;
  ++pending_;
  inBackground(
      *QThreadPool::globalInstance(), this, [schedule = schedule_] { return schedule.status().installed; },
      [this, loaded](bool installed) {
        --pending_;
        // Saved since: what that did says more.
        const auto goal = FreeSpaceGoal::parse(loaded.untilFree);
        if (!installed && settings_ == loaded && goal) {
          note_ = localized("settings.schedule.cron") + QStringLiteral("\n") +
                  qt(Schedule::cronLine({loaded.scheduleFrequency, *goal, toolPath_.toStdString()}));
          showNote();
        }
        emit scheduleChecked();
      });
}

void AutomationSection::show(const AutomationSettings& s) {
  scheduleSwitch_->setChecked(s.scheduleEnabled);
  frequency_->setCurrentIndex(s.scheduleFrequency == ScheduleFrequency::weekly ? 1 : 0);
  goal_->setText(qt(s.untilFree));
  warningSwitch_->setChecked(s.warningEnabled);
  threshold_->setValue(static_cast<int>(s.warnBelowPercent));
}

AutomationSettings AutomationSection::edited() const {
  AutomationSettings s = settings_;
  s.scheduleEnabled = scheduleSwitch_->isChecked();
  s.scheduleFrequency = frequency_->currentIndex() == 1 ? ScheduleFrequency::weekly : ScheduleFrequency::daily;
  const std::string goal = goal_->text().trimmed().toStdString();
  if (FreeSpaceGoal::parse(goal)) s.untilFree = goal;
  s.warningEnabled = warningSwitch_->isChecked();
  s.warnBelowPercent = threshold_->value();
  return s;
}

bool AutomationSection::save() {
  const AutomationSettings wanted = edited();
  const bool changed = wanted.scheduleEnabled != settings_.scheduleEnabled ||
                       wanted.scheduleFrequency != settings_.scheduleFrequency ||
                       wanted.untilFree != settings_.untilFree;
  const bool enable = wanted.scheduleEnabled && changed;
  const bool disable = !wanted.scheduleEnabled && settings_.scheduleEnabled;
  note_.reset();
  // Unchanged settings are not written: a missing file stays missing. A
  // schedule switched on is written on once the timer is in place (below).
  if (wanted != settings_) {
    AutomationSettings written = wanted;
    if (enable) written.scheduleEnabled = false;
    if (const std::error_code error = written.save(Environment::currentHome())) {
      note_ = localized("settings.saveFailed", AutomationSettings::filePath(Environment::currentHome()).string(),
                        error.message());
      showNote();
      return false;
    }
  }
  settings_ = wanted;
  showNote();
  if (!enable && !disable) return true;
  // The units are written and systemctl is run off the thread that draws; what
  // it had to say is shown when it is done.
  struct Outcome {
    bool installed = false;
    std::optional<QString> note;
  };
  ++pending_;
  inBackground(
      *QThreadPool::globalInstance(), this,
      [enable, wanted, tool = toolPath_.toStdString(), schedule = schedule_] {
        Outcome outcome;
        if (!enable) {
          if (const auto problem = schedule.disable().problem) outcome.note = qt(*problem);
          return outcome;
        }
        const Schedule::Enabled done =
            schedule.enable({wanted.scheduleFrequency, *FreeSpaceGoal::parse(wanted.untilFree), tool});
        outcome.installed = done.installed();
        if (done.problem) outcome.note = qt(*done.problem);
        if (!done.systemd)
          outcome.note = localized("settings.schedule.cron") + QStringLiteral("\n") + qt(done.cronLine);
        return outcome;
      },
      [this, enable, wanted](Outcome outcome) {
        --pending_;
        note_ = outcome.note;
        if (enable) {
          // The switch is saved on only with the timer in place; the note says what to do instead.
          if (outcome.installed) {
            if (const std::error_code error = wanted.save(Environment::currentHome())) {
              const QString failed =
                  localized("settings.saveFailed", AutomationSettings::filePath(Environment::currentHome()).string(),
                            error.message());
              note_ = note_ ? *note_ + QStringLiteral("\n") + failed : failed;
            }
          } else if (settings_ == wanted) {
            settings_.scheduleEnabled = false;
            scheduleSwitch_->setChecked(false);
          }
        }
        showNote();
        emit scheduleChecked();
      });
  return true;
}

void AutomationSection::showNote() {
  noteLabel_->setVisible(note_.has_value());
  noteLabel_->setText(note_.value_or(QString()));
}

}  // namespace vorn
