#include "onboarding_view.hpp"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QThreadPool>
#include <QVBoxLayout>
#include <algorithm>
#include <array>
#include <string_view>

#include "app_model.hpp"
#include "background.hpp"
#include "cleaners/per_project_cleaner.hpp"
#include "colors.hpp"
#include "controls.hpp"
#include "image_table.hpp"
#include "model/environment.hpp"
#include "path_list_editor.hpp"
#include "qt_text.hpp"

namespace vorn {
namespace {

// Where developers keep their projects, as folders directly in home.
constexpr std::array kProjectFolderNames =
    std::to_array<std::string_view>({"projects", "src", "code", "work", "git", "dev", "workspace"});

}  // namespace

std::vector<std::string> OnboardingView::projectFolderCandidates(const std::filesystem::path& home) {
  std::vector<std::string> found;
  for (const std::string_view name : kProjectFolderNames) {
    // A link in home is neither offered nor followed.
    if (PerProjectCleaner::holdsProject(home / name)) found.push_back("~/" + std::string(name));
  }
  return found;
}

OnboardingView::OnboardingView(AppModel* model, std::function<void()> onOpenSettings, std::function<void()> onDone,
                               QWidget* parent)
    : QWidget(parent), model_(model), onOpenSettings_(std::move(onOpenSettings)), onDone_(std::move(onDone)) {
  setFixedSize(420, 560);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  categoriesPage_ = new QWidget(this);
  outer->addWidget(categoriesPage_);
  auto* layout = new QVBoxLayout(categoriesPage_);
  layout->setContentsMargins(3 * Grid::unit, 3 * Grid::unit, 3 * Grid::unit, 3 * Grid::unit);
  layout->setSpacing(Grid::group);
  layout->addStretch(1);
  layout->addWidget(Controls::image("sparkles", Colors::accent(), 42, categoriesPage_), 0, Qt::AlignHCenter);
  auto* welcome = Controls::label(localized("onboarding.welcome"), TextStyle::title2);
  welcome->setFont(FontTable::font(TextStyle::title2, QFont::Bold));
  welcome->setAlignment(Qt::AlignCenter);
  welcome->setWordWrap(true);
  layout->addWidget(welcome);
  auto* description =
      Controls::label(localized("onboarding.description"), TextStyle::callout, Controls::Emphasis::secondary);
  description->setAlignment(Qt::AlignCenter);
  description->setWordWrap(true);
  description->setContentsMargins(Grid::unit, 0, Grid::unit, 0);
  layout->addWidget(description);

  detectingRow_ = new QWidget(categoriesPage_);
  detectingRow_->setObjectName(QStringLiteral("detectingRow"));
  auto* detecting = new QHBoxLayout(detectingRow_);
  detecting->setContentsMargins(0, 0, 0, 0);
  detecting->addStretch(1);
  detecting->addWidget(new BusyIndicator(14, detectingRow_));
  detecting->addWidget(Controls::label(localized("onboarding.detecting"), TextStyle::body,
                                       Controls::Emphasis::secondary, detectingRow_));
  detecting->addStretch(1);
  layout->addWidget(detectingRow_);

  buttons_ = new QWidget(categoriesPage_);
  auto* buttons = new QVBoxLayout(buttons_);
  buttons->setContentsMargins(0, 0, 0, 0);
  buttons->setSpacing(Grid::unit);
  QPushButton* detect = Controls::prominentButton(localized("onboarding.detect"), Colors::accent(), true, buttons_);
  detect->setObjectName(QStringLiteral("detectButton"));
  detect->setIcon(ImageTable::icon("wand.and.stars", Qt::white));
  connect(detect, &QPushButton::clicked, this, &OnboardingView::autodetect);
  buttons->addWidget(detect);
  QPushButton* all = Controls::button(localized("onboarding.enableAll"), true, buttons_);
  all->setObjectName(QStringLiteral("enableAllButton"));
  connect(all, &QPushButton::clicked, this, [this] { askForFolders(std::nullopt); });
  buttons->addWidget(all);
  QPushButton* manual = Controls::linkButton(localized("onboarding.chooseManually"), TextStyle::callout, buttons_);
  manual->setObjectName(QStringLiteral("chooseManuallyButton"));
  connect(manual, &QPushButton::clicked, this, [this] {
    model_->completeOnboarding(std::nullopt);
    onDone_();
    onOpenSettings_();
  });
  buttons->addWidget(manual, 0, Qt::AlignHCenter);
  layout->addWidget(buttons_);
  layout->addStretch(1);

  foldersPage_ = new QWidget(this);
  foldersPage_->setObjectName(QStringLiteral("foldersPage"));
  outer->addWidget(foldersPage_);
  auto* folders = new QVBoxLayout(foldersPage_);
  folders->setContentsMargins(3 * Grid::unit, 3 * Grid::unit, 3 * Grid::unit, 3 * Grid::unit);
  folders->setSpacing(Grid::unit);
  folders->addWidget(Controls::image("folder", Colors::accent(), 36, foldersPage_), 0, Qt::AlignHCenter);
  auto* title = Controls::label(localized("onboarding.folders.title"), TextStyle::title3);
  title->setFont(FontTable::font(TextStyle::title3, QFont::DemiBold));
  title->setAlignment(Qt::AlignCenter);
  folders->addWidget(title);
  auto* hint = Controls::label(localized("onboarding.folders.hint"), TextStyle::callout, Controls::Emphasis::secondary);
  hint->setAlignment(Qt::AlignCenter);
  hint->setWordWrap(true);
  folders->addWidget(hint);
  noneFound_ = Controls::label(localized("onboarding.folders.noneFound"), TextStyle::callout,
                               Controls::Emphasis::secondary, foldersPage_);
  noneFound_->setObjectName(QStringLiteral("noneFound"));
  noneFound_->setWordWrap(true);
  noneFound_->hide();
  folders->addWidget(noneFound_);
  candidatesLayout_ = new QVBoxLayout();
  candidatesLayout_->setSpacing(Grid::half);
  folders->addLayout(candidatesLayout_);
  editor_ = new PathListEditor(localized("onboarding.folders.others"), "folder", QString(),
                               localized("settings.projectFolders.placeholder"), foldersPage_);
  editor_->setObjectName(QStringLiteral("foldersEditor"));
  editor_->setCheck(
      [](const std::string& entry) { return PathListEditor::projectFolderProblem(entry, Environment::currentHome()); });
  folders->addWidget(editor_);
  folders->addStretch(1);
  QPushButton* done =
      Controls::prominentButton(localized("onboarding.folders.done"), Colors::accent(), true, foldersPage_);
  done->setObjectName(QStringLiteral("foldersDoneButton"));
  connect(done, &QPushButton::clicked, this, &OnboardingView::finish);
  folders->addWidget(done);
  foldersPage_->hide();
  setWorking(false);
}

void OnboardingView::setWorking(bool working) {
  working_ = working;
  detectingRow_->setVisible(working);
  buttons_->setVisible(!working);
}

void OnboardingView::askForFolders(std::optional<std::set<Family>> families) {
  families_ = std::move(families);
  askingForFolders_ = true;
  categoriesPage_->hide();
  foldersPage_->show();
  // The folders are looked into off the thread that draws: a home on a slow
  // disk must not hold the panel.
  QPointer<OnboardingView> self(this);
  inBackground(
      *QThreadPool::globalInstance(), this,
      [home = Environment::currentHome()] { return projectFolderCandidates(home); },
      [self](std::vector<std::string> found) {
        if (self) self->showCandidates(found);
      });
}

void OnboardingView::showCandidates(const std::vector<std::string>& found) {
  for (const std::string& folder : found) {
    auto* box = new QCheckBox(Controls::buttonText(qt(folder)), foldersPage_);
    box->setObjectName(QStringLiteral("folder:") + qt(folder));
    box->setFont(FontTable::font(TextStyle::callout));
    box->setIcon(ImageTable::icon("folder", Colors::secondary()));
    box->setIconSize(QSize(14, 14));
    box->setChecked(true);
    candidatesLayout_->addWidget(box);
    candidates_.emplace_back(folder, box);
  }
  noneFound_->setVisible(found.empty());
  emit foldersFound();
}

std::vector<std::string> OnboardingView::offeredFolders() const {
  std::vector<std::string> offered;
  for (const auto& [folder, box] : candidates_) offered.push_back(folder);
  return offered;
}

QCheckBox* OnboardingView::folderSwitch(const std::string& folder) const {
  for (const auto& [f, box] : candidates_) {
    if (f == folder) return box;
  }
  return nullptr;
}

void OnboardingView::finish() {
  // What is still in the field counts as added; when it may not be, its
  // problem shows and the step stays.
  if (!PathListEditor::trimmed(editor_->field()->text()).empty()) {
    editor_->add();
    if (!editor_->problem().isEmpty()) return;
  }
  std::vector<std::string> roots;
  for (const auto& [folder, box] : candidates_) {
    if (box->isChecked()) roots.push_back(folder);
  }
  for (const auto& path : editor_->paths()) {
    if (std::find(roots.begin(), roots.end(), path) == roots.end()) roots.push_back(path);
  }
  model_->completeOnboarding(families_, roots.empty() ? std::nullopt : std::optional(roots));
  onDone_();
}

void OnboardingView::autodetect() {
  if (working_) return;
  setWorking(true);
  // The model, not this view, carries the continuation (a context object
  // must outlive its future): without the view the choice is recorded and
  // onDone called all the same.
  QPointer<OnboardingView> self(this);
  AppModel* model = model_;
  auto onDone = onDone_;
  model_->detectCategories().then(model, [self, model, onDone](const std::set<Family>& detected) {
    std::set<Family> chosen;
    const auto clean = cleanDomainFamilies();
    for (const Family f : detected) {
      if (std::find(clean.begin(), clean.end(), f) != clean.end()) chosen.insert(f);
    }
    if (!self) {
      model->completeOnboarding(chosen);
      onDone();
      return;
    }
    self->setWorking(false);
    self->askForFolders(chosen);
  });
}

}  // namespace vorn
