#pragma once

#include <QFrame>
#include <QUrl>
#include <QWidget>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>

#include "app_model.hpp"
#include "history/history_store.hpp"

class QButtonGroup;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QTimer;
class QToolButton;
class QVBoxLayout;

namespace vorn {

class BusyIndicator;
class DiskBar;
class HistoryStrip;
class MiddleElidedLabel;
class TargetRow;
class Updater;

// The main screen: header with the domain picker, the sizes and the disk
// bar; the scan row; the targets grouped by family; and the footer where the
// selection is confirmed, removed and reported. It shows the model's state
// and calls its operations; its one flag of its own is `confirming`.
//
// Every removal goes through the confirmation box: the action button only
// opens it, and its delete button is the one place that calls
// run(DryRun::no, Force::no).
class MainPanel : public QWidget {
  Q_OBJECT
 public:
  // updater may be null (no update button); history, which must be set, is
  // what the history strip and the rows' disclosures read; onOpenSettings
  // shows the settings screen; terminate ends the program.
  MainPanel(AppModel* model, Updater* updater, std::shared_ptr<const HistoryStore> history,
            std::function<void()> onOpenSettings, std::function<void()> terminate, QWidget* parent = nullptr);

  bool confirming() const { return confirming_; }
  // Sum of the sizes of the selected targets a clean run would not skip.
  std::int64_t selectedBytes() const;

  // The rows of the list, in the order shown.
  std::vector<TargetRow*> rows() const;
  // What "Open folder" in a row's disclosure calls, with the path's file URL;
  // false (nothing could show it) is said in the row, with the path to copy.
  void setOpenFolder(std::function<bool(const QUrl&)> openFolder) { openFolder_ = std::move(openFolder); }
  // The families whose sections are shown, in order.
  std::vector<Family> sections() const;

  // The panel has just been opened: a scan shown that is older than
  // kStaleAfter, or one that a clean run from elsewhere (the command line, a
  // scheduled run, as the history tells) has overtaken, is done again; a
  // panel at work, asking, or without a scan scans nothing.
  void opened();
  static constexpr std::chrono::minutes kStaleAfter{5};
  // What the panel reads the time from (tests move it on).
  void setClock(std::function<std::chrono::system_clock::time_point()> clock) { clock_ = std::move(clock); }

  // Freed this month and the last runs, from the history.
  HistoryStrip* historyStrip() const { return historyStrip_; }

 protected:
  // Escape answers an open confirmation with Cancel.
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void buildHeader(QVBoxLayout* layout);
  void buildDiskBar(QVBoxLayout* layout);
  void buildScanRow(QVBoxLayout* layout);
  void buildContent(QVBoxLayout* layout);
  void buildFooter(QVBoxLayout* layout, Updater* updater);

  void setConfirming(bool confirming);
  // Lists the selection in the confirmation box.
  void fillConfirmList();
  void rebuildList();
  void refresh();
  void refreshProgress();
  void refreshScanAge();
  // Gives the scan row's buttons their texts, or where the row is too short
  // for them, first the selection buttons and then the scan button only
  // their images.
  void fitScanRow();
  bool busy() const;

  AppModel* model_;
  std::shared_ptr<const HistoryStore> history_;
  std::function<void()> onOpenSettings_;
  std::function<void()> terminate_;
  std::function<bool(const QUrl&)> openFolder_;
  std::function<std::chrono::system_clock::time_point()> clock_ = [] { return std::chrono::system_clock::now(); };
  QLabel* scanAge_ = nullptr;
  QTimer* ageTimer_ = nullptr;
  bool confirming_ = false;
  // The targets shown are what a scan or a clean run left: an empty list
  // then means there is nothing to reclaim, not that no scan ran.
  bool resultsShown_ = false;

  QButtonGroup* picker_ = nullptr;
  QPushButton* cleanSegment_ = nullptr;
  QPushButton* prepareSegment_ = nullptr;
  QToolButton* settingsButton_ = nullptr;
  QLabel* selectedValue_ = nullptr;
  QLabel* totalValue_ = nullptr;
  QWidget* diskBox_ = nullptr;
  QLabel* configLine_ = nullptr;  // the configuration file not in force, or kept beside
  DiskBar* diskBar_ = nullptr;
  HistoryStrip* historyStrip_ = nullptr;
  QLabel* diskLine_ = nullptr;
  QHBoxLayout* scanRow_ = nullptr;
  QPushButton* scanButton_ = nullptr;
  BusyIndicator* scanSpinner_ = nullptr;
  QLabel* scanProgress_ = nullptr;
  MiddleElidedLabel* cleaningText_ = nullptr;
  QPushButton* cancelButton_ = nullptr;
  QPushButton* selectAllButton_ = nullptr;
  QPushButton* selectNoneButton_ = nullptr;
  QStackedWidget* content_ = nullptr;
  QScrollArea* listArea_ = nullptr;
  QWidget* list_ = nullptr;
  QLabel* emptyImage_ = nullptr;
  QLabel* emptyText_ = nullptr;
  QWidget* resultLine_ = nullptr;
  QLabel* resultImage_ = nullptr;
  QLabel* resultText_ = nullptr;
  QLabel* resultDetails_ = nullptr;  // every skipped or failed target with its reason
  QScrollArea* resultDetailsArea_ = nullptr;
  // The targets as the last confirmed run began: the report's ids by name.
  std::vector<CleanTarget> reportTargets_;
  QLabel* scanProblems_ = nullptr;
  QStackedWidget* action_ = nullptr;
  QWidget* cleaningRow_ = nullptr;
  QFrame* confirmBox_ = nullptr;
  QLabel* confirmMessage_ = nullptr;
  QScrollArea* confirmList_ = nullptr;  // name and size of every selected target
  QLabel* confirmPermanent_ = nullptr;  // the selected targets that are the user's own data
  QPushButton* confirmCancel_ = nullptr;
  QPushButton* actionButton_ = nullptr;
  QPushButton* confirmDelete_ = nullptr;
  std::map<std::string, TargetRow*> rowsById_;
  std::vector<Family> sections_;
};

// The confirmation box's background: a rounded rectangle tinted red.
class ConfirmBox : public QFrame {
  Q_OBJECT
 public:
  explicit ConfirmBox(QWidget* parent = nullptr) : QFrame(parent) {}

 protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace vorn
