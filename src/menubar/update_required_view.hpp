#pragma once

#include <QWidget>
#include <functional>

namespace vorn {

class Updater;

// Shown instead of everything else while the running version is older than
// the published minimum: the update button starts the updater's check, or,
// without an updater, opens the product's web page.
class UpdateRequiredView : public QWidget {
  Q_OBJECT
 public:
  UpdateRequiredView(Updater* updater, std::function<void(const QUrl&)> openWebPage, std::function<void()> terminate,
                     QWidget* parent = nullptr);
};

}  // namespace vorn
