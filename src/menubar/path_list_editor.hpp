#pragma once

#include <QWidget>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace vorn {

// Edits a list of paths as the user types them: one row per entry with a
// button that removes it (every occurrence), and a field with an add button
// (Enter in the field adds too). Entries are trimmed of horizontal white
// space and never expanded; the environment resolves them when the
// configuration is used. With a check set, an entry it finds a problem with
// is not added: the problem is shown under the field, which keeps the text.
class PathListEditor : public QWidget {
  Q_OBJECT
 public:
  // title, hint and placeholder are already localized; icon is a symbol name.
  PathListEditor(const QString& title, std::string_view icon, const QString& hint, const QString& placeholder,
                 QWidget* parent = nullptr);

  const std::vector<std::string>& paths() const { return paths_; }
  void setPaths(std::vector<std::string> paths);

  // What is wrong with an entry, as the user should read it; none when it may
  // be added.
  using Check = std::function<std::optional<QString>(const std::string& entry)>;
  void setCheck(Check check) { check_ = std::move(check); }
  // The problem shown under the field; empty when none is.
  QString problem() const;
  QLabel* problemLabel() const { return problem_; }

  // A project folder's problem: not written as a whole path (starting with
  // "/" or "~"), the file-system root or the home folder itself (never
  // searched), or no folder there. Entries expand as the environment
  // expands them, below home.
  static std::optional<QString> projectFolderProblem(const std::string& entry, const std::filesystem::path& home);

  QLineEdit* field() const { return field_; }
  QPushButton* addButton() const { return add_; }
  // The remove button of the first row showing path; null when none does.
  QPushButton* removeButton(const std::string& path) const;

  // Appends the field's trimmed text unless it is empty, already listed or
  // has a problem, then empties the field, which keeps the focus; a problem
  // is shown instead and the text stays.
  void add();
  // Removes every entry equal to path.
  void remove(const std::string& path);

  // Text with spaces, tabs and the other space separators trimmed from both
  // ends; line breaks are kept.
  static std::string trimmed(const QString& text);

 signals:
  void pathsChanged();

 private:
  void rebuildRows();
  void updateAddButton();

  std::string icon_;
  std::vector<std::string> paths_;
  Check check_;
  QLabel* none_ = nullptr;
  QLabel* problem_ = nullptr;
  QWidget* rows_ = nullptr;
  QVBoxLayout* rowsLayout_ = nullptr;
  QLineEdit* field_ = nullptr;
  QPushButton* add_ = nullptr;
};

}  // namespace vorn
