#include "history_strip.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QThreadPool>
#include <algorithm>
#include <ctime>

#include "background.hpp"
#include "colors.hpp"
#include "controls.hpp"
#include "font_table.hpp"
#include "qt_text.hpp"
#include "util/format.hpp"

namespace vorn {

RunBars::RunBars(QWidget* parent) : QWidget(parent) { setFixedSize(sizeHint()); }

QSize RunBars::sizeHint() const { return {static_cast<int>(HistoryStrip::kBars) * 7, 18}; }

void RunBars::setValues(std::vector<std::int64_t> freed) {
  values_ = std::move(freed);
  update();
}

void RunBars::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  const std::int64_t most = values_.empty() ? 0 : *std::ranges::max_element(values_);
  const double slot = static_cast<double>(width()) / static_cast<double>(HistoryStrip::kBars);
  // Right-aligned, so the newest run is always at the same place.
  const double first = static_cast<double>(HistoryStrip::kBars - values_.size()) * slot;
  QColor empty = Colors::secondary();
  empty.setAlphaF(0.25f);
  for (std::size_t i = 0; i < values_.size(); ++i) {
    const double share = most > 0 ? static_cast<double>(values_[i]) / static_cast<double>(most) : 0.0;
    const double h = std::max(2.0, share * height());
    p.setBrush(values_[i] > 0 ? Colors::accent() : empty);
    p.drawRoundedRect(QRectF(first + static_cast<double>(i) * slot + 1, height() - h, slot - 2, h), 1.5, 1.5);
  }
}

HistoryStrip::HistoryStrip(std::shared_ptr<const HistoryStore> history, QWidget* parent)
    : QWidget(parent), history_(std::move(history)) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(8);
  line_ = Controls::label(QString(), TextStyle::caption2, Controls::Emphasis::secondary, this);
  line_->setObjectName(QStringLiteral("freedThisMonth"));
  row->addWidget(line_, 1);
  bars_ = new RunBars(this);
  bars_->setObjectName(QStringLiteral("runBars"));
  row->addWidget(bars_);
  show(std::nullopt, std::nullopt);
  refresh();
}

std::chrono::system_clock::time_point HistoryStrip::monthStart(std::chrono::system_clock::time_point now) {
  const std::time_t t = std::chrono::system_clock::to_time_t(now);
  std::tm tm{};
  localtime_r(&t, &tm);
  tm.tm_mday = 1;
  tm.tm_hour = 0;
  tm.tm_min = 0;
  tm.tm_sec = 0;
  tm.tm_isdst = -1;
  return std::chrono::system_clock::from_time_t(std::mktime(&tm));
}

void HistoryStrip::refresh() {
  if (!history_) {
    show(std::nullopt, std::nullopt);
    return;
  }
  // The database is read off the thread that draws: another program may
  // hold it for a while.
  ++pending_;
  struct Read {
    std::optional<HistoryReport> month;
    std::optional<HistoryReport> recent;
  };
  inBackground(
      *QThreadPool::globalInstance(), this,
      [history = history_] {
        return Read{history->report(monthStart(std::chrono::system_clock::now()), 0), history->report(std::nullopt, 0)};
      },
      [this](Read read) {
        --pending_;
        show(read.month, read.recent);
      });
}

void HistoryStrip::show(const std::optional<HistoryReport>& month, const std::optional<HistoryReport>& recent) {
  freedThisMonth_ = month ? month->totalFreedBytes : 0;
  line_->setText(localized("panel.history.freedThisMonth", Format::bytes(freedThisMonth_)));
  std::vector<std::int64_t> freed;
  if (recent) {
    for (const auto& run : recent->runs) {
      if (freed.size() == kBars) break;
      freed.push_back(run.freedBytes);
    }
  }
  std::ranges::reverse(freed);
  bars_->setValues(std::move(freed));
  bars_->setToolTip(localized("panel.history.bars", static_cast<int>(bars_->values().size())));
}

}  // namespace vorn
