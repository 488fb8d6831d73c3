#pragma once

#include <QWidget>
#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

#include "history/history_store.hpp"

class QLabel;

namespace vorn {

// The last runs' freed bytes as a row of small bars, oldest on the left,
// each scaled to the largest.
class RunBars : public QWidget {
  Q_OBJECT
 public:
  explicit RunBars(QWidget* parent = nullptr);
  void setValues(std::vector<std::int64_t> freed);
  const std::vector<std::int64_t>& values() const { return values_; }
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::vector<std::int64_t> values_;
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
