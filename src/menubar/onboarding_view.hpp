#pragma once

#include <QWidget>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "model/family.hpp"

class QCheckBox;
class QLabel;
class QVBoxLayout;

namespace vorn {

class AppModel;
class PathListEditor;

// The first-run screen, in two steps. First the categories: detect the tools
// present and enable only their categories, enable everything, or enable
// everything and choose in the settings. Then, after either of the first
// two, the project folders: the folders of the home folder that hold
// projects are offered, ticked, beside a field for others. The choices are
// recorded in the model, which writes the configuration file, when the
// second step is confirmed (choosing in the settings records at once).
class OnboardingView : public QWidget {
  Q_OBJECT
 public:
  OnboardingView(AppModel* model, std::function<void()> onOpenSettings, std::function<void()> onDone,
                 QWidget* parent = nullptr);

  // A detection is running; the spinner row replaces the buttons.
  bool working() const { return working_; }
  // The project folders step is showing.
  bool askingForFolders() const { return askingForFolders_; }

  // Detects the families present and takes those of the clean domain, even
  // when there are none, then asks for the project folders. When the view
  // is gone by then, the families are recorded and done is reported.
  void autodetect();

  // The folders offered in the second step, as written to the configuration
  // ("~/projects"), and those ticked now.
  std::vector<std::string> offeredFolders() const;
  QCheckBox* folderSwitch(const std::string& folder) const;
  PathListEditor* foldersEditor() const { return editor_; }
  // Records the categories and the ticked and added folders (none: the
  // configuration's folders stay), then reports done.
  void finish();

  // The folders directly in home, among projects, src, code, work, git, dev
  // and workspace, that are a project or hold one directly inside (a project
  // marker: a repository, package.json, Cargo.toml, …), as "~/name".
  static std::vector<std::string> projectFolderCandidates(const std::filesystem::path& home);

 signals:
  // The folders of the second step have been looked into and are offered.
  void foldersFound();

 private:
  void setWorking(bool working);
  void askForFolders(std::optional<std::set<Family>> families);
  void showCandidates(const std::vector<std::string>& found);

  AppModel* model_;
  std::function<void()> onOpenSettings_;
  std::function<void()> onDone_;
  bool working_ = false;
  bool askingForFolders_ = false;
  std::optional<std::set<Family>> families_;
  QWidget* categoriesPage_ = nullptr;
  QWidget* buttons_ = nullptr;
  QWidget* detectingRow_ = nullptr;
  QWidget* foldersPage_ = nullptr;
  QVBoxLayout* candidatesLayout_ = nullptr;
  QLabel* noneFound_ = nullptr;
  std::vector<std::pair<std::string, QCheckBox*>> candidates_;
  PathListEditor* editor_ = nullptr;
};

}  // namespace vorn
