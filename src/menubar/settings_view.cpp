#include "settings_view.hpp"

#include <QCheckBox>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <climits>

#include "app_model.hpp"
#include "automation_section.hpp"
#include "colors.hpp"
#include "controls.hpp"
#include "image_table.hpp"
#include "login_item_service.hpp"
#include "model/config.hpp"
#include "model/environment.hpp"
#include "path_list_editor.hpp"
#include "qt_text.hpp"
#include "registry/registry_platform.hpp"

namespace vorn {
namespace {

std::set<Family> allCleanDomain() {
  const auto clean = cleanDomainFamilies();
  return {clean.begin(), clean.end()};
}

QLabel* sectionTitle(const QString& text) {
  auto* l = Controls::label(text, TextStyle::subheadline);
  l->setFont(FontTable::font(TextStyle::subheadline, QFont::DemiBold));
  return l;
}

QLabel* hint(const QString& text) {
  auto* l = Controls::label(text, TextStyle::caption, Controls::Emphasis::secondary);
  l->setWordWrap(true);
  return l;
}

}  // namespace

SettingsView::SettingsView(AppModel* model, std::function<void()> onClose, LoginItemService* loginItem,
                           CommandLineLink cliLink, Schedule schedule, QWidget* parent)
    : QWidget(parent),
      model_(model),
      onClose_(std::move(onClose)),
      loginItem_(loginItem),
      cliLink_(std::move(cliLink)) {
  setFixedSize(420, 560);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(Grid::group, Grid::group, Grid::group, Grid::group);
  layout->setSpacing(Grid::unit);

  auto* header = new QHBoxLayout();
  auto* title = Controls::label(localized("settings.title"), TextStyle::headline);
  header->addWidget(title);
  header->addStretch(1);
  QToolButton* close = Controls::imageButton("xmark.circle.fill", Colors::secondary(), 18, this);
  close->setObjectName(QStringLiteral("closeButton"));
  connect(close, &QToolButton::clicked, this, [this] { onClose_(); });
  header->addWidget(close);
  layout->addLayout(header);

  launchSwitch_ = new QCheckBox(Controls::buttonText(localized("settings.launchAtLogin")), this);
  launchSwitch_->setObjectName(QStringLiteral("launchAtLoginSwitch"));
  launchSwitch_->setFont(FontTable::font(TextStyle::callout));
  connect(launchSwitch_, &QCheckBox::toggled, this, [this](bool on) {
    launchAtLogin_ = on;
    setLaunchAtLogin(on);
  });
  layout->addWidget(launchSwitch_);
  loginErrorLabel_ = Controls::label(QString(), TextStyle::caption, Controls::Emphasis::normal, this);
  loginErrorLabel_->setObjectName(QStringLiteral("loginError"));
  loginErrorLabel_->setWordWrap(true);
  Controls::setTextColor(loginErrorLabel_, Colors::red());
  layout->addWidget(loginErrorLabel_);
  configProblemLabel_ = Controls::label(QString(), TextStyle::caption, Controls::Emphasis::normal, this);
  configProblemLabel_->setObjectName(QStringLiteral("configProblem"));
  configProblemLabel_->setWordWrap(true);
  configProblemLabel_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  Controls::setTextColor(configProblemLabel_, Colors::red());
  configProblemLabel_->hide();
  layout->addWidget(configProblemLabel_);
  layout->addWidget(Controls::divider(this));

  scroll_ = new QScrollArea(this);
  auto* scroll = scroll_;
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  auto* body = new QWidget();
  auto* stack = new QVBoxLayout(body);
  stack->setContentsMargins(0, 0, Grid::unit, Grid::unit);
  stack->setSpacing(Grid::group);
  rootsEditor_ =
      new PathListEditor(localized("settings.projectFolders"), "folder", localized("settings.projectFolders.hint"),
                         localized("settings.projectFolders.placeholder"), body);
  rootsEditor_->setObjectName(QStringLiteral("rootsEditor"));
  rootsEditor_->setCheck(
      [](const std::string& entry) { return PathListEditor::projectFolderProblem(entry, Environment::currentHome()); });
  stack->addWidget(rootsEditor_);
  stack->addWidget(Controls::divider(body));

  auto* keep = new QHBoxLayout();
  keepRecentLabel_ = Controls::label(QString(), TextStyle::callout, Controls::Emphasis::normal, body);
  keepRecentLabel_->setObjectName(QStringLiteral("keepRecentLabel"));
  keepRecentLabel_->setWordWrap(true);
  keep->addWidget(keepRecentLabel_, 1);
  keepRecentBox_ = new QSpinBox(body);
  keepRecentBox_->setObjectName(QStringLiteral("keepRecentStepper"));
  keepRecentBox_->setRange(kKeepRecentMin, kKeepRecentMax);
  keepRecentBox_->setSingleStep(1);
  keepRecentBox_->setFont(FontTable::font(TextStyle::callout));
  connect(keepRecentBox_, &QSpinBox::valueChanged, this, [this](int days) { setKeepRecent(days); });
  keep->addWidget(keepRecentBox_);
  stack->addLayout(keep);
  stack->addWidget(Controls::divider(body));

  exclusionsEditor_ =
      new PathListEditor(localized("settings.exclusions"), "lock", localized("settings.exclusions.hint"),
                         localized("settings.exclusions.placeholder"), body);
  exclusionsEditor_->setObjectName(QStringLiteral("exclusionsEditor"));
  stack->addWidget(exclusionsEditor_);
  stack->addWidget(Controls::divider(body));
  stack->addWidget(buildCategories());
  stack->addWidget(Controls::divider(body));
  stack->addWidget(buildCommandLine());
  stack->addWidget(Controls::divider(body));
  automation_ = new AutomationSection(cliLink_.toolPath(), std::move(schedule), body);
  automation_->setObjectName(QStringLiteral("automationSection"));
  stack->addWidget(automation_);
  stack->addStretch(1);
  scroll->setWidget(body);
  layout->addWidget(scroll, 1);
  layout->addWidget(Controls::divider(this));

  saveErrorLabel_ = Controls::label(QString(), TextStyle::caption, Controls::Emphasis::normal, this);
  saveErrorLabel_->setObjectName(QStringLiteral("saveError"));
  saveErrorLabel_->setWordWrap(true);
  saveErrorLabel_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  Controls::setTextColor(saveErrorLabel_, Colors::red());
  saveErrorLabel_->hide();
  layout->addWidget(saveErrorLabel_);

  auto* bottom = new QHBoxLayout();
  bottom->addStretch(1);
  QPushButton* cancel = Controls::button(localized("settings.cancel"), false, this);
  cancel->setObjectName(QStringLiteral("cancelButton"));
  connect(cancel, &QPushButton::clicked, this, [this] { onClose_(); });
  bottom->addWidget(cancel);
  QPushButton* saveButton = Controls::prominentButton(localized("settings.save"), Colors::accent(), false, this);
  saveButton->setObjectName(QStringLiteral("saveButton"));
  connect(saveButton, &QPushButton::clicked, this, &SettingsView::save);
  bottom->addWidget(saveButton);
  layout->addLayout(bottom);

  setKeepRecent(keepRecent_);
  showFamilies();
  showLaunchAtLogin();
  showCommandLine();
}

QWidget* SettingsView::buildCategories() {
  auto* section = new QWidget();
  auto* layout = new QVBoxLayout(section);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(Grid::unit);
  auto* top = new QHBoxLayout();
  top->addWidget(sectionTitle(localized("settings.categories")));
  top->addStretch(1);
  auto* spinner = new BusyIndicator(12, section);
  spinner->setObjectName(QStringLiteral("categoriesSpinner"));
  top->addWidget(spinner);
  scanCategoriesButton_ = Controls::button(QString(), false, section);
  scanCategoriesButton_->setObjectName(QStringLiteral("scanCategoriesButton"));
  scanCategoriesButton_->setFont(FontTable::font(TextStyle::caption));
  connect(scanCategoriesButton_, &QPushButton::clicked, this, &SettingsView::scanCategories);
  top->addWidget(scanCategoriesButton_);
  layout->addLayout(top);
  layout->addWidget(hint(localized("settings.categories.hint")));
  for (const Family family : cleanDomainFamilies()) {
    // What can never apply here is not offered; its setting stays as it was.
    if (!familyApplies(family)) continue;
    auto* box = new QCheckBox(Controls::buttonText(qt(displayName(family))), section);
    box->setObjectName(QStringLiteral("family:") + qt(rawValue(family)));
    box->setFont(FontTable::font(TextStyle::callout));
    box->setIcon(ImageTable::icon(iconName(family), Colors::secondary()));
    box->setIconSize(QSize(14, 14));
    connect(box, &QCheckBox::toggled, this, [this, family](bool on) {
      if (on) {
        enabledFamilies_.insert(family);
      } else {
        enabledFamilies_.erase(family);
      }
    });
    familySwitches_.emplace_back(family, box);
    layout->addWidget(box);
  }
  return section;
}

QWidget* SettingsView::buildCommandLine() {
  auto* section = new QWidget();
  auto* layout = new QVBoxLayout(section);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(Grid::unit);
  layout->addWidget(sectionTitle(localized("settings.cli")));
  layout->addWidget(hint(localized("settings.cli.hint")));
  auto* row = new QHBoxLayout();
  row->setSpacing(Grid::unit);
  QPushButton* install = Controls::button(localized("settings.cli.install"), false, section);
  install->setObjectName(QStringLiteral("installCliButton"));
  install->setFont(FontTable::font(TextStyle::caption));
  install->setIcon(ImageTable::icon("terminal", palette().color(QPalette::ButtonText)));
  connect(install, &QPushButton::clicked, this, &SettingsView::installCLI);
  row->addWidget(install);
  cliInstalledMark_ = Controls::image("checkmark.circle.fill", Colors::green(), 14, section);
  cliInstalledMark_->setObjectName(QStringLiteral("cliInstalledMark"));
  row->addWidget(cliInstalledMark_);
  row->addStretch(1);
  layout->addLayout(row);
  cliMessageLabel_ = new QLabel(section);
  cliMessageLabel_->setObjectName(QStringLiteral("cliMessage"));
  cliMessageLabel_->setTextFormat(Qt::PlainText);
  cliMessageLabel_->setFont(FontTable::monospaced(TextStyle::caption2));
  cliMessageLabel_->setWordWrap(true);
  cliMessageLabel_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  Controls::setTextColor(cliMessageLabel_, Colors::secondary());
  layout->addWidget(cliMessageLabel_);
  // The command to run by hand is copied whole: one line that scrolls
  // sideways rather than wrapping inside a path.
  cliCommandField_ = new QLineEdit(section);
  cliCommandField_->setObjectName(QStringLiteral("cliCommand"));
  cliCommandField_->setReadOnly(true);
  cliCommandField_->setFont(FontTable::monospaced(TextStyle::caption2));
  Controls::setTextColor(cliCommandField_, Colors::secondary());
  layout->addWidget(cliCommandField_);
  return section;
}

const std::vector<std::string>& SettingsView::roots() const { return rootsEditor_->paths(); }
const std::vector<std::string>& SettingsView::exclusions() const { return exclusionsEditor_->paths(); }

QCheckBox* SettingsView::familySwitch(Family family) const {
  for (const auto& [f, box] : familySwitches_) {
    if (f == family) return box;
  }
  return nullptr;
}

void SettingsView::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  loadIfNeeded();
}

void SettingsView::loadIfNeeded() {
  if (loaded_) return;
  const Config::Reading reading = Config::read(Environment::currentHome());
  const Config& config = reading.config;
  onDisk_.reset();
  if (reading.problem.empty() && Config::exists(Environment::currentHome())) onDisk_ = config;
  saveError_.reset();
  saveErrorLabel_->hide();
  configProblemLabel_->setVisible(!reading.problem.empty());
  configProblemLabel_->setText(localized("settings.configProblem", reading.problem));
  rootsEditor_->setPaths(config.projectRoots);
  exclusionsEditor_->setPaths(config.extraExclusions);
  loadKeepRecent(config.keepRecentDays);
  defaultLevel_ = config.defaultLevel;
  enabledFamilies_ = config.enabledFamilySet();
  showFamilies();
  launchAtLogin_ = loginItem_->isEnabled();
  showLaunchAtLogin();
  automation_->load();
  loaded_ = true;
}

void SettingsView::save() {
  const Config config(roots(), exclusions(), defaultLevel_, keepRecent_, Config::storedFamilies(enabledFamilies_));
  saveError_.reset();
  // Unchanged settings are not written again (the file keeps its inode and time).
  if (!onDisk_ || config != *onDisk_) {
    const Config::Saved saved = config.saveExplained(Environment::currentHome());
    if (saved.keptAs) model_->noteConfigKept(*saved.keptAs);
    if (saved.error) {
      saveError_ = localized("settings.saveFailed", Config::filePath(Environment::currentHome()).string(),
                             saved.error.message());
    } else {
      onDisk_ = config;
    }
  }
  const bool automationSaved = automation_->save();
  saveErrorLabel_->setVisible(saveError_.has_value());
  saveErrorLabel_->setText(saveError_.value_or(QString()));
  if (saveError_ || !automationSaved) return;
  model_->reloadConfig();
  if (automation_->checking()) {
    // What systemctl answers may be something to read here (the crontab
    // line where no user systemd runs): the view waits for it.
    if (closingAfterSchedule_) return;
    closingAfterSchedule_ = true;
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = connect(automation_, &AutomationSection::scheduleChecked, this, [this, connection] {
      if (automation_->checking()) return;
      disconnect(*connection);
      closingAfterSchedule_ = false;
      if (!automation_->scheduleNote()) {
        onClose_();
        return;
      }
      scroll_->ensureWidgetVisible(automation_->findChild<QWidget*>(QStringLiteral("scheduleNote")));
    });
    return;
  }
  onClose_();
}

void SettingsView::scanCategories() {
  if (scanningCategories_) return;
  scanningCategories_ = true;
  showFamilies();
  // The continuation runs in the model's context (a context object must
  // outlive its future); a view closed meanwhile drops the result.
  QPointer<SettingsView> self(this);
  model_->detectCategories().then(model_, [self](const std::set<Family>& detected) {
    if (!self) return;
    const auto clean = allCleanDomain();
    self->enabledFamilies_.clear();
    for (const Family f : detected) {
      if (clean.contains(f)) self->enabledFamilies_.insert(f);
    }
    self->scanningCategories_ = false;
    self->showFamilies();
  });
}

void SettingsView::setLaunchAtLogin(bool on) {
  std::optional<QString> error;
  if (on) {
    if (!loginItem_->isEnabled()) error = loginItem_->registerItem();
  } else {
    error = loginItem_->unregisterItem();
  }
  if (!error) {
    loginError_.reset();
  } else {
    loginError_ = QStringLiteral("No se pudo cambiar (ejecuta el .app empaquetado): ") + *error;
    launchAtLogin_ = loginItem_->isEnabled();
  }
  showLaunchAtLogin();
}

void SettingsView::installCLI() {
  const CommandLineLink::Outcome outcome = cliLink_.install();
  if (outcome.installed) cliInstalled_ = true;
  cliMessage_ = outcome.message;
  cliHandRun_ = outcome.handRun;
  showCommandLine();
}

void SettingsView::loadKeepRecent(std::int64_t days) {
  loadedKeepRecent_ = days;
  // The stepper reaches the loaded value even when the file holds one it
  // could not set itself; it can only show what fits its own type.
  const int shown = static_cast<int>(std::clamp<std::int64_t>(days, INT_MIN, INT_MAX));
  {
    const QSignalBlocker block(keepRecentBox_);
    keepRecentBox_->setRange(std::min(shown, kKeepRecentMin), std::max(shown, kKeepRecentMax));
  }
  setKeepRecent(days);
}

void SettingsView::setKeepRecent(std::int64_t days) {
  // A value the user steps or types to lies within the stepper's own range;
  // only the loaded value is kept as it is.
  keepRecent_ = days == loadedKeepRecent_ ? days : std::clamp<std::int64_t>(days, kKeepRecentMin, kKeepRecentMax);
  const QSignalBlocker block(keepRecentBox_);
  keepRecentBox_->setValue(static_cast<int>(std::clamp<std::int64_t>(keepRecent_, INT_MIN, INT_MAX)));
  keepRecentLabel_->setText(keepRecent_ == 1 ? localized("settings.keepRecent.one")
                                             : localized("settings.keepRecent", keepRecent_));
}

void SettingsView::showFamilies() {
  for (const auto& [family, box] : familySwitches_) {
    const QSignalBlocker block(box);
    box->setChecked(enabledFamilies_.contains(family));
  }
  scanCategoriesButton_->setEnabled(!scanningCategories_);
  scanCategoriesButton_->setText(
      Controls::buttonText(localized(scanningCategories_ ? "settings.scanning" : "settings.scanCategories")));
  scanCategoriesButton_->setIcon(
      scanningCategories_ ? QIcon() : ImageTable::icon("magnifyingglass", palette().color(QPalette::ButtonText)));
  findChild<BusyIndicator*>(QStringLiteral("categoriesSpinner"))->setVisible(scanningCategories_);
}

void SettingsView::showLaunchAtLogin() {
  // The switch shows the state; only the user's own flips act on it.
  const QSignalBlocker block(launchSwitch_);
  launchSwitch_->setChecked(launchAtLogin_);
  loginErrorLabel_->setVisible(loginError_.has_value());
  loginErrorLabel_->setText(loginError_.value_or(QString()));
}

void SettingsView::showCommandLine() {
  cliInstalledMark_->setVisible(cliInstalled_);
  cliMessageLabel_->setVisible(cliMessage_.has_value() && !cliHandRun_);
  cliMessageLabel_->setText(cliHandRun_ ? QString() : cliMessage_.value_or(QString()));
  cliCommandField_->setVisible(cliMessage_.has_value() && cliHandRun_);
  cliCommandField_->setText(cliHandRun_ ? cliMessage_.value_or(QString()) : QString());
  cliCommandField_->setCursorPosition(0);
  if (!cliMessage_) return;
  // The answer appears at the foot of the scrolling area; bring it into view
  // once the layout has made room for it.
  QWidget* shown = cliHandRun_ ? static_cast<QWidget*>(cliCommandField_) : cliMessageLabel_;
  QPointer<SettingsView> self(this);
  QTimer::singleShot(0, this, [self, shown] {
    if (!self) return;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    // The whole widget, not only its text cursor (what ensureWidgetVisible
    // would aim at for a field).
    const QRect area(shown->mapTo(self->scroll_->widget(), QPoint(0, 0)), shown->size());
    self->scroll_->ensureVisible(area.center().x(), area.center().y(), area.width() / 2, area.height() / 2 + 8);
  });
}

}  // namespace vorn
