#include "history_strip.hpp"

#include <QDateTime>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QThreadPool>
#include <QToolTip>
#include <algorithm>
#include <cmath>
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

void RunBars::setRuns(std::vector<Run> runs) {
  runs_ = std::move(runs);
  update();
}

std::vector<std::int64_t> RunBars::values() const {
  std::vector<std::int64_t> freed;
  for (const Run& run : runs_) freed.push_back(run.freed);
  return freed;
}

double RunBars::barHeight(std::size_t i) const {
  std::int64_t most = 0;
  for (const Run& run : runs_) most = std::max(most, run.freed);
  if (i >= runs_.size() || runs_[i].freed <= 0 || most <= 0) return 2.0;
  // The square root keeps small runs apart from each other and from nothing
  // while the largest still fills the height.
  const double share = std::sqrt(static_cast<double>(runs_[i].freed) / static_cast<double>(most));
  return kMinBarHeight + share * (height() - kMinBarHeight);
}

QRectF RunBars::barRect(std::size_t i) const {
  const double slot = static_cast<double>(width()) / static_cast<double>(HistoryStrip::kBars);
  // Right-aligned, so the newest run is always at the same place.
  const double first = static_cast<double>(HistoryStrip::kBars - runs_.size()) * slot;
  const double h = barHeight(i);
  return {first + static_cast<double>(i) * slot + 1, height() - h, slot - 2, h};
}

std::optional<std::size_t> RunBars::barAt(const QPoint& point) const {
  for (std::size_t i = 0; i < runs_.size(); ++i) {
    // The whole column of a bar answers, not only its drawn part.
    const QRectF bar = barRect(i);
    if (point.x() >= bar.left() - 1 && point.x() < bar.right() + 1) return i;
  }
  return std::nullopt;
}

QString RunBars::barToolTip(std::size_t i) const {
  if (i >= runs_.size()) return {};
  const QDateTime at = QDateTime::fromSecsSinceEpoch(
      std::chrono::duration_cast<std::chrono::seconds>(runs_[i].at.time_since_epoch()).count());
  return localized("panel.history.bar", QLocale().toString(at, QLocale::ShortFormat).toStdString(),
                   Format::bytes(runs_[i].freed));
}

bool RunBars::event(QEvent* event) {
  if (event->type() == QEvent::ToolTip) {
    const auto* help = static_cast<QHelpEvent*>(event);
    if (const auto i = barAt(help->pos())) {
      QToolTip::showText(help->globalPos(), barToolTip(*i), this, barRect(*i).toAlignedRect());
    } else {
      QToolTip::showText(help->globalPos(), toolTip(), this);
    }
    return true;
  }
  return QWidget::event(event);
}

void RunBars::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  QColor empty = Colors::secondary();
  empty.setAlphaF(0.25f);
  for (std::size_t i = 0; i < runs_.size(); ++i) {
    p.setBrush(runs_[i].freed > 0 ? Colors::accent() : empty);
    p.drawRoundedRect(barRect(i), 1.5, 1.5);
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
  std::vector<RunBars::Run> runs;
  if (recent) {
    for (const auto& run : recent->runs) {
      if (runs.size() == kBars) break;
      runs.push_back({run.at, run.freedBytes});
    }
  }
  std::ranges::reverse(runs);
  bars_->setRuns(std::move(runs));
  bars_->setToolTip(localized("panel.history.bars", static_cast<int>(bars_->values().size())));
}

}  // namespace vorn
