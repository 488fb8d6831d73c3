#pragma once

#include <QAbstractButton>
#include <QLabel>

#include "model/clean_target.hpp"

namespace vorn {

class MiddleElidedLabel;

// One target in the list: a check image, the risk dot, the name over the
// risk text, and the size. The whole row is one button, the gaps included.
class TargetRow : public QAbstractButton {
  Q_OBJECT
 public:
  TargetRow(const CleanTarget& target, bool selected, QWidget* parent = nullptr);

  const std::string& targetId() const { return id_; }
  bool selected() const { return selected_; }
  void setSelected(bool selected);
  QString nameText() const;
  QString riskText() const;
  QString sizeText() const;

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  std::string id_;
  bool selected_ = false;
  bool hovered_ = false;
  QLabel* check_;
  MiddleElidedLabel* name_;
  QLabel* risk_;
  QLabel* size_;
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
