#pragma once

#include <QAbstractButton>
#include <QLabel>
#include <QStringList>
#include <memory>

#include "history/history_store.hpp"
#include "model/clean_target.hpp"

class QPushButton;
class QToolButton;

namespace vorn {

class MiddleElidedLabel;

// One target in the list: a check image, the risk dot, the name over the
// risk text, the size and the disclosure chevron. The row's top line is one
// button, the gaps included, that ticks the target; the chevron beside it
// opens the disclosure below: every path with its own size (or the command
// line) and why the target was found and is or is not preselected. A click
// in the disclosure never ticks the row.
class TargetRow : public QAbstractButton {
  Q_OBJECT
 public:
  // history tells how fast the target grows back, in the disclosure; null:
  // the disclosure says nothing of it.
  TargetRow(const CleanTarget& target, bool selected, std::shared_ptr<const HistoryStore> history,
            QWidget* parent = nullptr);

  const std::string& targetId() const { return target_.id(); }
  bool selected() const { return selected_; }
  void setSelected(bool selected);
  QString nameText() const;
  QString riskText() const;
  QString sizeText() const;
  // Why a clean run would skip the target (see CleanTarget::refusal); such a
  // row never ticks and says so under its name.
  bool refused() const { return !target_.refusal().empty(); }
  // What hovering the row shows: the whole name where it is shortened, and
  // the refusal; empty when everything is in view.
  QString hoverText() const;

  // Whether the disclosure is open; it is made on its first opening.
  bool disclosed() const;
  void setDisclosed(bool open);
  QToolButton* disclosureButton() const { return chevron_; }
  // The disclosure's paths, whole, in the target's order (empty until it is
  // first opened, and for a command target), and its reason text.
  QStringList disclosedPaths() const { return paths_; }
  QString reasonText() const;
  // Says in the disclosure that no file manager could show path, with the
  // path to select and copy; the next opening of a folder clears it.
  void sayCannotOpen(const QString& path);
  QLabel* cannotOpenLine() const { return cannotOpen_; }
  // Whether the disclosure still waits for the history's word on growth.
  bool growthPending() const { return growthPending_; }

  QSize sizeHint() const override;

  // Where the row's columns stand, from its left and right edges: the name
  // (and the opened part's paths) and the right edge of the size (and of the
  // paths' sizes), so that what stands above or below a row can line up.
  static int textColumnInset();
  static int sizeColumnInset();

 signals:
  // "Open folder" was pressed for this path.
  void openFolderRequested(const QString& path);

 protected:
  bool hitButton(const QPoint& pos) const override;
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  void buildDisclosure();

  CleanTarget target_;
  std::shared_ptr<const HistoryStore> history_;
  bool selected_ = false;
  bool hovered_ = false;
  QWidget* header_;
  QLabel* check_;
  MiddleElidedLabel* name_;
  MiddleElidedLabel* risk_;
  QLabel* size_;
  QToolButton* chevron_;
  QWidget* disclosure_ = nullptr;
  QLabel* reason_ = nullptr;
  QLabel* cannotOpen_ = nullptr;
  QStringList paths_;
  bool growthPending_ = false;
};

// A filled circle 8 by 8.
class RiskDot : public QWidget {
  Q_OBJECT
 public:
  RiskDot(QColor color, QWidget* parent = nullptr);
  const QColor& color() const { return color_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QColor color_;
};

}  // namespace vorn
