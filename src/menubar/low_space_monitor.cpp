#include "low_space_monitor.hpp"

#include "desktop_notifier.hpp"
#include "qt_text.hpp"
#include "util/format.hpp"

namespace vorn {

LowSpaceMonitor::LowSpaceMonitor(std::shared_ptr<const FreeSpaceSource> source, DesktopNotifier* notifier,
                                 std::function<std::optional<std::int64_t>()> reclaimable,
                                 std::function<AutomationSettings()> settings, std::chrono::milliseconds interval,
                                 QObject* parent)
    : QObject(parent),
      source_(std::move(source)),
      notifier_(notifier),
      reclaimable_(std::move(reclaimable)),
      settings_(std::move(settings)) {
  timer_.setInterval(interval);
  connect(&timer_, &QTimer::timeout, this, &LowSpaceMonitor::check);
}

void LowSpaceMonitor::start() {
  check();
  timer_.start();
}

bool LowSpaceMonitor::check() {
  const AutomationSettings settings = settings_();
  if (!settings.warningEnabled) {
    warning_.reset();
    return false;
  }
  if (!warning_ || warning_->thresholdPercent() != settings.warnBelowPercent) {
    warning_.emplace(settings.warnBelowPercent);
  }
  const auto disk = source_->read();
  if (!warning_->check(disk) || notifier_ == nullptr) return false;
  const auto percent =
      static_cast<int>(100.0 * static_cast<double>(disk->freeBytes) / static_cast<double>(disk->totalBytes));
  QString body = localized("warning.body", percent, Format::bytes(disk->freeBytes), Format::bytes(disk->totalBytes));
  if (const auto bytes = reclaimable_ ? reclaimable_() : std::nullopt) {
    body += QStringLiteral(" ") + localized("warning.reclaimable", Format::bytes(*bytes));
  } else {
    body += QStringLiteral(" ") + localized("warning.noScan");
  }
  notifier_->notify(localized("warning.title"), body, localized("warning.open"));
  ++shown_;
  return true;
}

}  // namespace vorn
