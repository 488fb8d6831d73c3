#include "path_list_editor.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "colors.hpp"
#include "controls.hpp"
#include "image_table.hpp"
#include "model/environment.hpp"
#include "qt_text.hpp"
#include "util/text.hpp"

namespace vorn {

PathListEditor::PathListEditor(const QString& title, std::string_view icon, const QString& hint,
                               const QString& placeholder, QWidget* parent)
    : QWidget(parent), icon_(icon) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(Grid::unit);
  auto* heading = Controls::label(title, TextStyle::subheadline);
  heading->setFont(FontTable::font(TextStyle::subheadline, QFont::DemiBold));
  layout->addWidget(heading);
  auto* explanation = Controls::label(hint, TextStyle::caption, Controls::Emphasis::secondary);
  explanation->setWordWrap(true);
  // Without a hint the title stands right above the list.
  if (hint.isEmpty()) explanation->hide();
  layout->addWidget(explanation);
  none_ = Controls::label(localized("settings.none"), TextStyle::callout, Controls::Emphasis::secondary, this);
  none_->setObjectName(QStringLiteral("noneLabel"));
  layout->addWidget(none_);
  rows_ = new QWidget(this);
  rowsLayout_ = new QVBoxLayout(rows_);
  rowsLayout_->setContentsMargins(0, 0, 0, 0);
  rowsLayout_->setSpacing(0);
  layout->addWidget(rows_);

  auto* input = new QHBoxLayout();
  input->setSpacing(Grid::unit);
  field_ = new QLineEdit(this);
  field_->setObjectName(QStringLiteral("pathField"));
  field_->setPlaceholderText(placeholder);
  field_->setFont(FontTable::font(TextStyle::callout));
  connect(field_, &QLineEdit::returnPressed, this, &PathListEditor::add);
  input->addWidget(field_, 1);
  add_ = Controls::button(localized("settings.add"), false, this);
  add_->setObjectName(QStringLiteral("addButton"));
  add_->setAutoDefault(false);
  connect(add_, &QPushButton::clicked, this, &PathListEditor::add);
  input->addWidget(add_);
  layout->addLayout(input);
  problem_ = Controls::label(QString(), TextStyle::caption, Controls::Emphasis::normal, this);
  problem_->setObjectName(QStringLiteral("pathProblem"));
  problem_->setWordWrap(true);
  problem_->setTextFormat(Qt::PlainText);
  Controls::setTextColor(problem_, Colors::red());
  problem_->hide();
  layout->addWidget(problem_);
  connect(field_, &QLineEdit::textChanged, this, &PathListEditor::updateAddButton);
  // A problem is about the text that had it.
  connect(field_, &QLineEdit::textEdited, problem_, &QLabel::hide);
  rebuildRows();
  updateAddButton();
}

std::string PathListEditor::trimmed(const QString& text) {
  const std::string utf8 = text.toStdString();
  return std::string(trimWhitespace(utf8, LineBreaks::keep));
}

void PathListEditor::setPaths(std::vector<std::string> paths) {
  paths_ = std::move(paths);
  rebuildRows();
  emit pathsChanged();
}

QString PathListEditor::problem() const { return problem_->isHidden() ? QString() : problem_->text(); }

std::optional<QString> PathListEditor::projectFolderProblem(const std::string& entry,
                                                            const std::filesystem::path& home) {
  namespace fs = std::filesystem;
  if (!entry.starts_with('/') && entry != "~" && !entry.starts_with("~/")) {
    return localized("settings.folderProblem.relative");
  }
  const auto path = Environment::expand(entry, home);
  if (!path) return localized("settings.folderProblem.relative");
  // Compared without a trailing separator: "/home/u/" is "/home/u".
  const auto bare = [](const fs::path& p) {
    fs::path normal = p.lexically_normal();
    if (!normal.has_filename() && normal != normal.root_path()) normal = normal.parent_path();
    return normal;
  };
  const fs::path normal = bare(*path);
  if (normal == normal.root_path()) return localized("settings.folderProblem.root");
  if (normal == bare(home)) return localized("settings.folderProblem.home");
  std::error_code error;
  if (!fs::is_directory(*path, error)) return localized("settings.folderProblem.missing", path->string());
  return std::nullopt;
}

void PathListEditor::add() {
  const std::string entry = trimmed(field_->text());
  if (check_ && !entry.empty()) {
    if (const auto problem = check_(entry)) {
      problem_->setText(*problem);
      problem_->show();
      field_->setFocus(Qt::OtherFocusReason);
      return;
    }
  }
  problem_->hide();
  if (!entry.empty() && std::find(paths_.begin(), paths_.end(), entry) == paths_.end()) {
    paths_.push_back(entry);
    rebuildRows();
    emit pathsChanged();
  }
  // The next path is typed where the last one was: clearing disables the add
  // button, and a focused button that is disabled would pass the focus on to
  // whatever follows the editor.
  field_->setFocus(Qt::OtherFocusReason);
  field_->clear();
}

void PathListEditor::remove(const std::string& path) {
  const auto before = paths_.size();
  std::erase(paths_, path);
  if (paths_.size() == before) return;
  rebuildRows();
  emit pathsChanged();
}

QPushButton* PathListEditor::removeButton(const std::string& path) const {
  for (auto* b : rows_->findChildren<QPushButton*>()) {
    if (b->property("path").toString().toStdString() == path) return b;
  }
  return nullptr;
}

void PathListEditor::updateAddButton() { add_->setEnabled(!trimmed(field_->text()).empty()); }

void PathListEditor::rebuildRows() {
  while (QLayoutItem* item = rowsLayout_->takeAt(0)) {
    if (QWidget* w = item->widget()) w->deleteLater();
    delete item;
  }
  none_->setVisible(paths_.empty());
  rows_->setVisible(!paths_.empty());
  for (const auto& path : paths_) {
    auto* row = new QWidget(rows_);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(Grid::unit);
    auto* iconBox = new QWidget(row);
    iconBox->setFixedWidth(16);
    auto* iconLayout = new QHBoxLayout(iconBox);
    iconLayout->setContentsMargins(0, 0, 0, 0);
    iconLayout->setSpacing(0);
    iconLayout->addWidget(Controls::image(icon_, Colors::secondary(), 14, iconBox), 0, Qt::AlignCenter);
    layout->addWidget(iconBox);
    auto* text = new MiddleElidedLabel(qt(path), row);
    text->setFont(FontTable::font(TextStyle::callout));
    layout->addWidget(text, 1);
    auto* remove = new QPushButton(row);
    remove->setFlat(true);
    remove->setIcon(ImageTable::icon("minus.circle.fill", Colors::red()));
    remove->setIconSize(QSize(14, 14));
    remove->setCursor(Qt::PointingHandCursor);
    remove->setStyleSheet(
        QStringLiteral("QPushButton { border: none; padding: %1px; background: transparent; }").arg(Grid::half));
    remove->setProperty("path", qt(path));
    Controls::clickOnEnter(remove);
    const std::string entry = path;
    // Safe from inside the click: the rebuild only schedules the old rows' deletion.
    connect(remove, &QPushButton::clicked, this, [this, entry] { this->remove(entry); });
    layout->addWidget(remove);
    rowsLayout_->addWidget(row);
  }
}

}  // namespace vorn
