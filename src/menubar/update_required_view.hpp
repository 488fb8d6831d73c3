#pragma once

#include <QWidget>
#include <functional>

class QLabel;
class QPushButton;

namespace vorn {

class AppModel;
class Updater;

// Shown instead of everything else while the running version is older than
// the published minimum: which version runs and which is needed, how to
// update (on Linux the package manager's command), an update button that
// starts the updater's check or, without an updater, opens the product's web
// page, a button that asks for the minimum again, and Quit.
class UpdateRequiredView : public QWidget {
  Q_OBJECT
 public:
  UpdateRequiredView(AppModel* model, Updater* updater, std::function<void(const QUrl&)> openWebPage,
                     std::function<void()> terminate, QWidget* parent = nullptr);

  // The command that updates the installed package; empty where the system
  // has no package manager to name.
  static QString packageCommand();

 private:
  void refresh();

  AppModel* model_;
  QLabel* versions_ = nullptr;
  QLabel* checkResult_ = nullptr;
  QPushButton* retry_ = nullptr;
};

}  // namespace vorn
