#pragma once

#include <QWidget>
#include <functional>

namespace vorn {

class AppModel;

// The first-run screen: detect the tools present and enable only their
// categories, enable everything, or enable everything and choose in the
// settings. Each choice is recorded in the model, which writes the
// configuration file.
class OnboardingView : public QWidget {
  Q_OBJECT
 public:
  OnboardingView(AppModel* model, std::function<void()> onOpenSettings, std::function<void()> onDone,
                 QWidget* parent = nullptr);

  // A detection is running; the spinner row replaces the buttons.
  bool working() const { return working_; }

  // Detects the families present and enables those of the clean domain, even
  // when there are none; then reports done. Finishes even when the view is
  // gone by then.
  void autodetect();

 private:
  void setWorking(bool working);

  AppModel* model_;
  std::function<void()> onOpenSettings_;
  std::function<void()> onDone_;
  bool working_ = false;
  QWidget* buttons_ = nullptr;
  QWidget* detectingRow_ = nullptr;
};

}  // namespace vorn
