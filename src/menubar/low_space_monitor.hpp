#pragma once

#include <QObject>
#include <QTimer>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "automation/automation_settings.hpp"
#include "automation/free_space_source.hpp"
#include "automation/low_space_warning.hpp"

namespace vorn {

class DesktopNotifier;

// Checks the free space every few minutes (a statvfs, no scan) and shows one
// notification each time it falls below the warning threshold, with what the
// last scan found reclaimable and an action that opens the panel. The
// settings are read at each check, so a new threshold or the switch takes
// effect without a restart.
class LowSpaceMonitor : public QObject {
  Q_OBJECT
 public:
  static constexpr std::chrono::minutes liveInterval{5};

  // notifier may be null (nowhere to show a notification: checks do nothing).
  // reclaimable: the bytes the last scan found, when one is known.
  LowSpaceMonitor(std::shared_ptr<const FreeSpaceSource> source, DesktopNotifier* notifier,
                  std::function<std::optional<std::int64_t>()> reclaimable,
                  std::function<AutomationSettings()> settings, std::chrono::milliseconds interval,
                  QObject* parent = nullptr);

  // Starts the periodic checks, the first one at once.
  void start();
  // One check now; true when it showed a notification.
  bool check();
  int shown() const { return shown_; }

 private:
  std::shared_ptr<const FreeSpaceSource> source_;
  DesktopNotifier* notifier_;
  std::function<std::optional<std::int64_t>()> reclaimable_;
  std::function<AutomationSettings()> settings_;
  std::optional<LowSpaceWarning> warning_;
  QTimer timer_;
  int shown_ = 0;
};

}  // namespace vorn
