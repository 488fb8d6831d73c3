#pragma once

#include <QWidget>
#include <string>
#include <string_view>
#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace vorn {

// Edits a list of paths as the user types them: one row per entry with a
// button that removes it (every occurrence), and a field with an add button.
// Entries are trimmed of horizontal white space and never expanded or
// checked; the environment resolves them when the configuration is used.
class PathListEditor : public QWidget {
  Q_OBJECT
 public:
  // title, hint and placeholder are already localized; icon is a symbol name.
  PathListEditor(const QString& title, std::string_view icon, const QString& hint, const QString& placeholder,
                 QWidget* parent = nullptr);

  const std::vector<std::string>& paths() const { return paths_; }
  void setPaths(std::vector<std::string> paths);

  QLineEdit* field() const { return field_; }
  QPushButton* addButton() const { return add_; }
  // The remove button of the first row showing path; null when none does.
  QPushButton* removeButton(const std::string& path) const;

  // Appends the field's trimmed text unless it is empty or already listed,
  // then empties the field, which keeps the focus.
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
  QLabel* none_ = nullptr;
  QWidget* rows_ = nullptr;
  QVBoxLayout* rowsLayout_ = nullptr;
  QLineEdit* field_ = nullptr;
  QPushButton* add_ = nullptr;
};

}  // namespace vorn
