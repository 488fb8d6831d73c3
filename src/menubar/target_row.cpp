#include "target_row.hpp"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QThreadPool>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>
#include <cmath>

#include "background.hpp"
#include "colors.hpp"
#include "controls.hpp"
#include "engine/plan_selection.hpp"
#include "font_table.hpp"
#include "history/history_store.hpp"
#include "image_table.hpp"
#include "panel_texts.hpp"
#include "qt_text.hpp"
#include "util/format.hpp"

namespace vorn {
namespace {

constexpr int kCheckSide = 16;
constexpr int kDotSide = 8;
constexpr int kChevronSide = 3 * Grid::unit;

}  // namespace

int TargetRow::textColumnInset() { return Grid::unit + kCheckSide + Grid::unit + kDotSide + Grid::unit; }
int TargetRow::sizeColumnInset() { return Grid::half + kChevronSide + Grid::unit; }

RiskDot::RiskDot(QColor color, QWidget* parent) : QWidget(parent), color_(std::move(color)) {
  setFixedSize(kDotSide, kDotSide);
}

void RiskDot::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(color_);
  p.drawEllipse(QRectF(rect()));
}

TargetRow::TargetRow(const CleanTarget& target, bool selected, std::shared_ptr<const HistoryStore> history,
                     QWidget* parent)
    : QAbstractButton(parent), target_(target), history_(std::move(history)) {
  setCursor(Qt::PointingHandCursor);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  header_ = new QWidget(this);
  column->addWidget(header_);
  auto* row = new QHBoxLayout(header_);
  row->setContentsMargins(Grid::unit, Grid::half, Grid::half, Grid::half);
  row->setSpacing(Grid::unit);
  check_ = new QLabel(header_);
  check_->setFixedSize(kCheckSide, kCheckSide);
  row->addWidget(check_, 0, Qt::AlignVCenter);
  row->addWidget(new RiskDot(Colors::forLevel(target.level()), header_), 0, Qt::AlignVCenter);

  auto* texts = new QVBoxLayout();
  texts->setSpacing(0);
  name_ = new MiddleElidedLabel(qt(target.name()), header_);
  name_->setFont(FontTable::font(TextStyle::body));
  // A target the clean run would skip says why in place of its risk.
  const bool refusedNow = !target.refusal().empty();
  // Shortened in the middle where it does not fit (a refusal names a path),
  // so it never widens the row.
  risk_ = new MiddleElidedLabel(refusedNow ? PanelTexts::withHomeAsTilde(localized("target.refused", target.refusal()))
                                           : PanelTexts::riskText(target),
                                header_);
  risk_->setFont(FontTable::font(TextStyle::caption2));
  Controls::setTextColor(risk_, refusedNow ? Colors::orange() : Colors::secondary());
  texts->addWidget(name_);
  texts->addWidget(risk_);
  row->addLayout(texts, 1);
  size_ = Controls::label(qt(Format::bytes(target.sizeBytes())), TextStyle::callout, Controls::Emphasis::secondary,
                          header_);
  size_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  row->addWidget(size_, 0, Qt::AlignVCenter);

  // The parts only show; every click belongs to the row, but the chevron's.
  for (QWidget* child : findChildren<QWidget*>()) child->setAttribute(Qt::WA_TransparentForMouseEvents);
  header_->setAttribute(Qt::WA_TransparentForMouseEvents, false);
  chevron_ = new QToolButton(header_);
  chevron_->setObjectName(QStringLiteral("disclosureButton"));
  chevron_->setArrowType(Qt::RightArrow);
  chevron_->setAutoRaise(true);
  chevron_->setCheckable(true);
  chevron_->setFixedSize(kChevronSide, kChevronSide);
  chevron_->setCursor(Qt::ArrowCursor);
  chevron_->setToolTip(localized("target.detail.show"));
  chevron_->setAccessibleName(localized("target.detail.show"));
  row->addWidget(chevron_, 0, Qt::AlignVCenter);
  connect(chevron_, &QToolButton::toggled, this, [this](bool open) { setDisclosed(open); });
  setAccessibleName(qt(target.name()));
  setSelected(selected && !refusedNow);
}

QString TargetRow::hoverText() const {
  QStringList lines;
  // The parts ignore the mouse, so the row tells what its shortened texts hide.
  if (name_->text() != name_->fullText()) lines << name_->fullText();
  if (refused() || risk_->text() != risk_->fullText()) lines << risk_->fullText();
  return lines.join(QLatin1Char('\n'));
}

bool TargetRow::event(QEvent* event) {
  if (event->type() == QEvent::ToolTip) {
    const QString text = hoverText();
    if (text.isEmpty()) {
      QToolTip::hideText();
    } else {
      QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), text, this);
    }
    return true;
  }
  return QAbstractButton::event(event);
}

bool TargetRow::disclosed() const { return disclosure_ != nullptr && !disclosure_->isHidden(); }

void TargetRow::setDisclosed(bool open) {
  if (open == disclosed()) return;
  if (open && disclosure_ == nullptr) buildDisclosure();
  if (disclosure_ != nullptr) disclosure_->setVisible(open);
  chevron_->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
  if (chevron_->isChecked() != open) chevron_->setChecked(open);
  updateGeometry();
  // Once the list has made room, the opened row is scrolled into view.
  if (open) {
    QTimer::singleShot(0, this, [this] {
      for (QWidget* w = parentWidget(); w != nullptr; w = w->parentWidget()) {
        if (auto* area = qobject_cast<QScrollArea*>(w)) {
          area->ensureWidgetVisible(this, 0, 0);
          break;
        }
      }
    });
  }
}

QString TargetRow::reasonText() const { return reason_ != nullptr ? reason_->text() : QString(); }

// Each path on a line of its own, shortened in the middle with the whole path
// as its tooltip, its size at the end of the line; under it the two things a
// person does with a path. Then the reason: the rule that found the target
// and why it is or is not preselected.
void TargetRow::buildDisclosure() {
  disclosure_ = new QWidget(this);
  disclosure_->setObjectName(QStringLiteral("disclosure"));
  disclosure_->setCursor(Qt::ArrowCursor);
  auto* column = new QVBoxLayout(disclosure_);
  // The paths stand under the name, their sizes under the row's size.
  column->setContentsMargins(textColumnInset(), 0, sizeColumnInset(), Grid::unit);
  column->setSpacing(Grid::half);
  if (target_.kind().isCommand()) {
    auto* command = Controls::label(localized("target.detail.command", target_.kind().commandLine()),
                                    TextStyle::caption, Controls::Emphasis::secondary, disclosure_);
    command->setObjectName(QStringLiteral("commandLine"));
    command->setWordWrap(true);
    command->setTextFormat(Qt::PlainText);
    column->addWidget(command);
  }
  for (const TargetPath& p : target_.pathSizes()) {
    const QString whole = qt(p.path.string());
    paths_.push_back(whole);
    auto* line = new QHBoxLayout();
    line->setSpacing(Grid::unit);
    auto* shown = new MiddleElidedLabel(PanelTexts::withHomeAsTilde(qt(p.shownPath().string())), disclosure_);
    shown->setObjectName(QStringLiteral("pathText"));
    shown->setFont(FontTable::font(TextStyle::caption));
    shown->setToolTip(whole);
    line->addWidget(shown, 1);
    auto* size =
        Controls::label(p.sizeBytes < 0 ? localized("target.detail.notMeasured") : qt(Format::bytes(p.sizeBytes)),
                        TextStyle::caption, Controls::Emphasis::secondary, disclosure_);
    size->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    line->addWidget(size, 0, Qt::AlignRight);
    column->addLayout(line);

    auto* actions = new QHBoxLayout();
    actions->setSpacing(Grid::group);
    auto* open = Controls::linkButton(localized("target.detail.openFolder"), TextStyle::caption2, disclosure_);
    open->setObjectName(QStringLiteral("openFolderButton"));
    connect(open, &QPushButton::clicked, this, [this, whole] {
      cannotOpen_->hide();
      emit openFolderRequested(whole);
    });
    auto* copy = Controls::linkButton(localized("target.detail.copyPath"), TextStyle::caption2, disclosure_);
    copy->setObjectName(QStringLiteral("copyPathButton"));
    connect(copy, &QPushButton::clicked, this, [copy, whole] {
      QGuiApplication::clipboard()->setText(whole);
      // Said on the button for a moment: the clipboard shows nothing itself.
      copy->setText(Controls::buttonText(localized("target.detail.copied")));
      QTimer::singleShot(1500, copy,
                         [copy] { copy->setText(Controls::buttonText(localized("target.detail.copyPath"))); });
    });
    actions->addWidget(open);
    actions->addWidget(copy);
    actions->addStretch(1);
    column->addLayout(actions);
  }
  cannotOpen_ = Controls::label(QString(), TextStyle::caption, Controls::Emphasis::normal, disclosure_);
  cannotOpen_->setObjectName(QStringLiteral("cannotOpenLine"));
  cannotOpen_->setWordWrap(true);
  cannotOpen_->setTextFormat(Qt::PlainText);
  cannotOpen_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  Controls::setTextColor(cannotOpen_, Colors::orange());
  cannotOpen_->hide();
  column->addWidget(cannotOpen_);
  QStringList reason;
  if (const std::string origin = target_.origin().description(); !origin.empty()) reason << qt(origin);
  reason << qt(PlanSelection::preselectionReason(target_));
  if (const auto shared = target_.sharedBytes(); shared > 0) {
    reason << localized("target.detail.shared", Format::bytes(shared));
  }
  reason_ =
      Controls::label(reason.join(QLatin1Char('\n')), TextStyle::caption2, Controls::Emphasis::secondary, disclosure_);
  reason_->setObjectName(QStringLiteral("reasonText"));
  reason_->setWordWrap(true);
  reason_->setTextFormat(Qt::PlainText);
  column->addWidget(reason_);
  static_cast<QVBoxLayout*>(layout())->addWidget(disclosure_);
  if (!history_) return;
  // How fast it came back between earlier scans, when the history knows: read
  // off the thread that draws, and added when it comes.
  growthPending_ = true;
  inBackground(
      *QThreadPool::globalInstance(), this, [history = history_, id = target_.id()] { return history->growthOf(id); },
      [this](std::optional<GrowthRecord> growth) {
        growthPending_ = false;
        if (!growth) return;
        reason_->setText(reason_->text() + QLatin1Char('\n') +
                         localized("target.detail.growth",
                                   Format::bytes(static_cast<std::int64_t>(std::llround(growth->bytesPerDay)))));
      });
}

// Only the top line ticks the row; the chevron and the disclosure do not.
bool TargetRow::hitButton(const QPoint& pos) const {
  return header_->geometry().contains(pos) && !chevron_->geometry().translated(header_->pos()).contains(pos);
}

void TargetRow::setSelected(bool selected) {
  if (selected == selected_ && !check_->pixmap().isNull()) return;
  selected_ = selected;
  check_->setPixmap(selected ? ImageTable::pixmap("checkmark.square.fill", 16, Colors::accent(), devicePixelRatioF())
                             : ImageTable::pixmap("square", 16, Colors::secondary(), devicePixelRatioF()));
}

QString TargetRow::nameText() const { return name_->fullText(); }
QString TargetRow::riskText() const { return risk_->fullText(); }
QString TargetRow::sizeText() const { return size_->text(); }

QSize TargetRow::sizeHint() const { return {300, layout()->sizeHint().height()}; }

void TargetRow::paintEvent(QPaintEvent*) {
  const bool focused = hasFocus();
  if (!hovered_ && !isDown() && !focused) return;
  // The shade marks what a click ticks: the top line.
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF line = QRectF(header_->geometry()).adjusted(2, 0, -2, 0);
  if (hovered_ || isDown()) {
    p.setPen(Qt::NoPen);
    QColor shade = Colors::secondary();
    shade.setAlphaF(isDown() ? 0.16f : 0.08f);
    p.setBrush(shade);
    p.drawRoundedRect(line, 5, 5);
  }
  // Where the keyboard is: Space ticks this row.
  if (focused) {
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(Colors::accent(), 2));
    p.drawRoundedRect(line.adjusted(1, 1, -1, -1), 5, 5);
  }
}

void TargetRow::enterEvent(QEnterEvent* event) {
  hovered_ = true;
  update();
  QAbstractButton::enterEvent(event);
}

void TargetRow::leaveEvent(QEvent* event) {
  hovered_ = false;
  update();
  QAbstractButton::leaveEvent(event);
}

void TargetRow::sayCannotOpen(const QString& path) {
  if (!cannotOpen_) return;
  cannotOpen_->setText(localized("target.detail.cannotOpen", path.toStdString()));
  cannotOpen_->show();
}

}  // namespace vorn
