#pragma once

#include <QWidget>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "history/history_store.hpp"

class QLabel;

namespace vorn {

// The last runs' freed bytes as a row of small bars, oldest on the left. The
// heights follow the square root of each run's share of the largest, and
// every run that freed anything stands at least a few pixels tall, so a run
// of megabytes beside one of gigabytes stays visible; hovering a bar tells
// its run's date and what it freed.
class RunBars : public QWidget {
  Q_OBJECT
 public:
  struct Run {
    std::chrono::system_clock::time_point at;
    std::int64_t freed = 0;
  };

  explicit RunBars(QWidget* parent = nullptr);
  void setRuns(std::vector<Run> runs);
  std::vector<std::int64_t> values() const;
  QSize sizeHint() const override;

  // The height in pixels of bar i, drawn bottom-aligned.
  double barHeight(std::size_t i) const;
  // The bar under a point of the widget; none between and beside the bars.
  std::optional<std::size_t> barAt(const QPoint& point) const;
  // What hovering bar i tells: the run's date and time and the bytes it freed.
  QString barToolTip(std::size_t i) const;

  // A run that freed anything is never drawn lower than this.
  static constexpr double kMinBarHeight = 4.0;

 protected:
  void paintEvent(QPaintEvent* event) override;
  bool event(QEvent* event) override;

 private:
  QRectF barRect(std::size_t i) const;

  std::vector<Run> runs_;
};

// What VORN has done, in one line of the panel: the bytes freed since the
// first of this month and a bar chart of the last runs.
class HistoryStrip : public QWidget {
  Q_OBJECT
 public:
  static constexpr std::size_t kBars = 12;

  HistoryStrip(std::shared_ptr<const HistoryStore> history, QWidget* parent = nullptr);

  // Reads the history again (after a clean run), off the thread that draws;
  // the strip shows what it read when that is done.
  void refresh();
  // Whether a read of the history is still under way.
  bool loading() const { return pending_ > 0; }
  std::int64_t freedThisMonth() const { return freedThisMonth_; }
  RunBars* bars() const { return bars_; }
  QLabel* line() const { return line_; }

  // Midnight of the first day of now's month, local time.
  static std::chrono::system_clock::time_point monthStart(std::chrono::system_clock::time_point now);

 private:
  void show(const std::optional<HistoryReport>& month, const std::optional<HistoryReport>& recent);

  std::shared_ptr<const HistoryStore> history_;
  int pending_ = 0;
  std::int64_t freedThisMonth_ = 0;
  QLabel* line_ = nullptr;
  RunBars* bars_ = nullptr;
};

}  // namespace vorn
