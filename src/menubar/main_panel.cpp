#include "main_panel.hpp"

#include <QApplication>
#include <QButtonGroup>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QThreadPool>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "background.hpp"
#include "colors.hpp"
#include "controls.hpp"
#include "disk_bar.hpp"
#include "history_strip.hpp"
#include "image_table.hpp"
#include "model/config.hpp"
#include "model/environment.hpp"
#include "panel_texts.hpp"
#include "qt_text.hpp"
#include "target_row.hpp"
#include "updates_menu_button.hpp"
#include "util/format.hpp"
#include "util/saturating.hpp"

namespace vorn {
namespace {

QString bytesText(std::int64_t bytes) { return qt(Format::bytes(bytes)); }

QPushButton* segment(const QString& text, bool first, QWidget* parent) {
  auto* b = new QPushButton(Controls::buttonText(text), parent);
  b->setCheckable(true);
  b->setFont(FontTable::font(TextStyle::callout));
  b->setCursor(Qt::PointingHandCursor);
  QColor border = Colors::secondary();
  border.setAlphaF(0.35f);
  const QString corners = first ? QStringLiteral("border-top-left-radius: 6px; border-bottom-left-radius: 6px;")
                                : QStringLiteral("border-top-right-radius: 6px; border-bottom-right-radius: 6px;");
  // Disabled, the chosen half keeps its place in the palette's disabled colours.
  const QPalette palette = QApplication::palette();
  b->setStyleSheet(
      QStringLiteral("QPushButton { border: 1px solid %1; padding: %5px %6px; background: transparent; %2 }"
                     "QPushButton:checked { background: %3; color: white; border-color: %3; }"
                     "QPushButton:disabled { color: %4; }"
                     "QPushButton:checked:disabled { background: %7; border-color: %1; }"
                     "QPushButton:focus { border: 2px solid palette(text); padding: %8px %9px; }")
          .arg(Colors::css(border), corners, Colors::css(Colors::fillBehindWhite(Colors::accent())),
               Colors::css(palette.color(QPalette::Disabled, QPalette::ButtonText)))
          .arg(Grid::half - 1)
          .arg(Grid::group - 4)
          .arg(Colors::css(palette.color(QPalette::Button)))
          .arg(Grid::half - 2)
          .arg(Grid::group - 5));
  Controls::clickOnEnter(b);
  return b;
}

void setLabelColor(QLabel* label, const QColor& color) { Controls::setTextColor(label, color); }

}  // namespace

void ConfirmBox::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  QColor fill = Colors::red();
  fill.setAlphaF(0.08f);
  p.setBrush(fill);
  p.drawRoundedRect(QRectF(rect()), Grid::unit, Grid::unit);
}

MainPanel::MainPanel(AppModel* model, Updater* updater, std::shared_ptr<const HistoryStore> history,
                     std::function<void()> onOpenSettings, std::function<void()> terminate, QWidget* parent)
    : QWidget(parent),
      model_(model),
      history_(std::move(history)),
      onOpenSettings_(std::move(onOpenSettings)),
      terminate_(std::move(terminate)) {
  setFixedSize(420, 560);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(Grid::group, Grid::group, Grid::group, Grid::unit);
  layout->setSpacing(Grid::unit);
  buildHeader(layout);
  // Said above everything else: while the file is not in force, nothing is removed.
  configLine_ = Controls::label(QString(), TextStyle::caption, Controls::Emphasis::normal, this);
  configLine_->setObjectName(QStringLiteral("configProblem"));
  configLine_->setWordWrap(true);
  configLine_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  layout->addWidget(configLine_);
  buildDiskBar(layout);
  // What VORN has freed lately, from the history.
  historyStrip_ = new HistoryStrip(history_, this);
  historyStrip_->setObjectName(QStringLiteral("historyStrip"));
  layout->addWidget(historyStrip_);
  buildScanRow(layout);
  layout->addWidget(Controls::divider(this));
  buildContent(layout);
  layout->addWidget(Controls::divider(this));
  buildFooter(layout, updater);

  // Another domain's targets mean nothing here: switching clears them and
  // ends a confirmation, which was about the old domain's selection.
  connect(model_, &AppModel::domainChanged, this, [this] {
    confirming_ = false;
    model_->clearResults();
    refresh();
  });
  connect(model_, &AppModel::targetsChanged, this, [this] {
    resultsShown_ = model_->phase() == AppModel::Phase::scanning || model_->phase() == AppModel::Phase::cleaning;
    rebuildList();
    refresh();
    // The keyboard goes on where the results are, not where the old list was.
    if (const auto shown = rows(); !shown.empty()) shown.front()->setFocus(Qt::OtherFocusReason);
  });
  connect(model_, &AppModel::selectedIDsChanged, this, &MainPanel::refresh);
  connect(model_, &AppModel::phaseChanged, this, [this](AppModel::Phase phase) {
    refresh();
    // The action button comes back where the progress was: clicks made
    // during the run must not open a new confirmation for what is left.
    if (phase == AppModel::Phase::done) Controls::holdOffInput(actionButton_);
  });
  connect(model_, &AppModel::lastReportChanged, this, &MainPanel::refresh);
  connect(model_, &AppModel::lastReportChanged, historyStrip_, &HistoryStrip::refresh);
  connect(model_, &AppModel::diskChanged, this, &MainPanel::refresh);
  connect(model_, &AppModel::configProblemChanged, this, &MainPanel::refresh);
  connect(model_, &AppModel::scanProgressChanged, this, &MainPanel::refreshProgress);
  connect(model_, &AppModel::cleanProgressChanged, this, &MainPanel::refreshProgress);
  rebuildList();
  refresh();
}

void MainPanel::buildHeader(QVBoxLayout* layout) {
  auto* header = new QVBoxLayout();
  header->setSpacing(Grid::unit);

  auto* top = new QHBoxLayout();
  top->setSpacing(Grid::unit);
  top->addStretch(1);
  cleanSegment_ = segment(localized("panel.domain.clean"), true, this);
  cleanSegment_->setObjectName(QStringLiteral("domainClean"));
  prepareSegment_ = segment(localized("panel.domain.prepare"), false, this);
  prepareSegment_->setObjectName(QStringLiteral("domainPrepare"));
  picker_ = new QButtonGroup(this);
  picker_->setExclusive(true);
  picker_->addButton(cleanSegment_);
  picker_->addButton(prepareSegment_);
  auto* segments = new QHBoxLayout();
  segments->setSpacing(0);
  segments->addWidget(cleanSegment_);
  segments->addWidget(prepareSegment_);
  top->addLayout(segments);
  connect(cleanSegment_, &QPushButton::clicked, this, [this] { model_->setDomain(AppModel::Domain::clean); });
  connect(prepareSegment_, &QPushButton::clicked, this, [this] { model_->setDomain(AppModel::Domain::prepare); });
  settingsButton_ = Controls::imageButton("gearshape", Colors::secondary(), 18, this);
  settingsButton_->setObjectName(QStringLiteral("settingsButton"));
  settingsButton_->setToolTip(localized("panel.settings"));
  settingsButton_->setAccessibleName(localized("panel.settings"));
  connect(settingsButton_, &QToolButton::clicked, this, [this] { onOpenSettings_(); });
  top->addWidget(settingsButton_);
  top->addStretch(1);
  header->addLayout(top);

  // Both stacks hang from the top, so their captions share one baseline.
  auto* sizes = new QHBoxLayout();
  auto* selected = new QVBoxLayout();
  selected->setSpacing(0);
  selected->addWidget(
      Controls::label(localized("panel.selected"), TextStyle::caption, Controls::Emphasis::secondary, this));
  selectedValue_ = Controls::label(QString(), TextStyle::largeNumber, Controls::Emphasis::normal, this);
  selectedValue_->setObjectName(QStringLiteral("selectedValue"));
  selected->addWidget(selectedValue_);
  sizes->addLayout(selected);
  sizes->setAlignment(selected, Qt::AlignTop);
  sizes->addStretch(1);
  auto* total = new QVBoxLayout();
  total->setSpacing(0);
  auto* totalCaption =
      Controls::label(localized("panel.totalRecoverable"), TextStyle::caption, Controls::Emphasis::secondary, this);
  totalCaption->setAlignment(Qt::AlignRight);
  total->addWidget(totalCaption);
  totalValue_ = Controls::label(QString(), TextStyle::title3, Controls::Emphasis::normal, this);
  totalValue_->setObjectName(QStringLiteral("totalValue"));
  totalValue_->setAlignment(Qt::AlignRight);
  total->addWidget(totalValue_);
  total->addStretch(1);
  sizes->addLayout(total);
  sizes->setAlignment(total, Qt::AlignTop);
  header->addLayout(sizes);
  layout->addLayout(header);
}

void MainPanel::buildDiskBar(QVBoxLayout* layout) {
  diskBox_ = new QWidget(this);
  diskBox_->setObjectName(QStringLiteral("diskBox"));
  auto* box = new QVBoxLayout(diskBox_);
  box->setContentsMargins(0, 0, 0, 0);
  box->setSpacing(Grid::half);
  diskBar_ = new DiskBar(diskBox_);
  diskBar_->setObjectName(QStringLiteral("diskBar"));
  box->addWidget(diskBar_);
  diskLine_ = Controls::label(QString(), TextStyle::caption2, Controls::Emphasis::secondary, diskBox_);
  diskLine_->setObjectName(QStringLiteral("diskLine"));
  box->addWidget(diskLine_);
  layout->addWidget(diskBox_);
}

void MainPanel::buildScanRow(QVBoxLayout* layout) {
  auto* rows = new QVBoxLayout();
  rows->setSpacing(Grid::half);
  auto* row = new QHBoxLayout();
  row->setSpacing(Grid::unit);
  scanRow_ = row;
  scanButton_ = Controls::button(QString(), false, this);
  scanButton_->setObjectName(QStringLiteral("scanButton"));
  scanButton_->setFont(FontTable::font(TextStyle::callout));
  connect(scanButton_, &QPushButton::clicked, this, [this] { model_->startScan(); });
  row->addWidget(scanButton_);
  scanSpinner_ = new BusyIndicator(14, this);
  scanSpinner_->setObjectName(QStringLiteral("scanSpinner"));
  row->addWidget(scanSpinner_);
  cancelButton_ = Controls::button(localized("panel.cancel"), false, this);
  cancelButton_->setObjectName(QStringLiteral("cancelScanButton"));
  cancelButton_->setFont(FontTable::font(TextStyle::callout));
  connect(cancelButton_, &QPushButton::clicked, this, [this] { model_->cancelScan(); });
  row->addWidget(cancelButton_);
  row->addStretch(1);
  selectAllButton_ = Controls::button(localized("panel.selectAll"), false, this);
  selectAllButton_->setObjectName(QStringLiteral("selectAllButton"));
  selectAllButton_->setFont(FontTable::font(TextStyle::callout));
  connect(selectAllButton_, &QPushButton::clicked, this, [this] {
    std::set<std::string> all;
    for (const auto& t : model_->targets()) {
      if (t.refusal().empty()) all.insert(t.id());
    }
    model_->setSelectedIDs(std::move(all));
  });
  row->addWidget(selectAllButton_);
  selectNoneButton_ = Controls::button(localized("panel.selectNone"), false, this);
  selectNoneButton_->setObjectName(QStringLiteral("selectNoneButton"));
  selectNoneButton_->setFont(FontTable::font(TextStyle::callout));
  connect(selectNoneButton_, &QPushButton::clicked, this, [this] { model_->setSelectedIDs({}); });
  row->addWidget(selectNoneButton_);
  rows->addLayout(row);
  // How old the list is, while no scan runs.
  scanAge_ = Controls::label(QString(), TextStyle::caption, Controls::Emphasis::secondary, this);
  scanAge_->setObjectName(QStringLiteral("scanAge"));
  rows->addWidget(scanAge_);
  ageTimer_ = new QTimer(this);
  ageTimer_->setInterval(30 * 1000);
  connect(ageTimer_, &QTimer::timeout, this, &MainPanel::refreshScanAge);
  ageTimer_->start();
  // The count has a line of its own: beside the buttons it leaves them no room.
  scanProgress_ = Controls::label(QString(), TextStyle::caption, Controls::Emphasis::secondary, this);
  scanProgress_->setObjectName(QStringLiteral("scanProgress"));
  rows->addWidget(scanProgress_);
  // What the scan could not do: a part that failed is said, never dropped.
  scanProblems_ = Controls::label(QString(), TextStyle::caption, Controls::Emphasis::secondary, this);
  scanProblems_->setObjectName(QStringLiteral("scanProblems"));
  scanProblems_->setWordWrap(true);
  scanProblems_->setTextFormat(Qt::PlainText);
  setLabelColor(scanProblems_, Colors::red());
  scanProblems_->setVisible(false);
  rows->addWidget(scanProblems_);
  layout->addLayout(rows);
}

void MainPanel::fitScanRow() {
  const bool hasTargets = !model_->targets().empty();
  const QString scanText = localized(hasTargets ? "panel.rescan" : "panel.scan");
  const auto showAs = [](QPushButton* b, const QString& text, std::string_view symbol, bool compact) {
    // Short of room, a button shows only its image and tells its text as a tooltip.
    b->setText(compact ? QString() : Controls::buttonText(text));
    b->setToolTip(compact ? text : QString());
    b->setAccessibleName(text);
    b->setProperty("compact", compact);
    if (symbol.empty()) return;
    b->setIcon(ImageTable::icon(symbol, b->palette().color(QPalette::ButtonText)));
  };
  const auto layOut = [&](bool compactSelection, bool compactScan) {
    showAs(scanButton_, scanText, "magnifyingglass", compactScan);
    showAs(selectAllButton_, localized("panel.selectAll"), {}, compactSelection);
    showAs(selectNoneButton_, localized("panel.selectNone"), {}, compactSelection);
    selectAllButton_->setIcon(compactSelection ? ImageTable::icon("checkmark.square.fill", Colors::accent()) : QIcon());
    selectNoneButton_->setIcon(compactSelection ? ImageTable::icon("square", Colors::secondary()) : QIcon());
  };
  const QMargins margins = layout()->contentsMargins();
  const int available = width() - margins.left() - margins.right();
  const auto needed = [this] {
    int sum = 0;
    int shown = 0;
    for (int i = 0; i < scanRow_->count(); ++i) {
      QWidget* w = scanRow_->itemAt(i)->widget();
      if (!w || w->isHidden()) continue;
      sum += w->sizeHint().width();
      ++shown;
    }
    return sum + std::max(0, shown - 1) * scanRow_->spacing();
  };
  layOut(false, false);
  if (needed() <= available) return;
  layOut(true, false);
  if (needed() <= available) return;
  layOut(true, true);
}

void MainPanel::buildContent(QVBoxLayout* layout) {
  content_ = new QStackedWidget(this);
  content_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);

  listArea_ = Controls::verticalScrollArea(content_);
  listArea_->setObjectName(QStringLiteral("targetList"));
  content_->addWidget(listArea_);

  auto* empty = new QWidget(content_);
  auto* emptyLayout = new QVBoxLayout(empty);
  emptyLayout->setContentsMargins(Grid::group, 0, Grid::group, 0);
  emptyLayout->setSpacing(Grid::unit);
  emptyLayout->addStretch(1);
  emptyImage_ = new QLabel(empty);
  emptyImage_->setObjectName(QStringLiteral("emptyImage"));
  emptyImage_->setAlignment(Qt::AlignCenter);
  emptyLayout->addWidget(emptyImage_);
  emptyText_ = Controls::label(QString(), TextStyle::callout, Controls::Emphasis::secondary, empty);
  emptyText_->setObjectName(QStringLiteral("emptyText"));
  emptyText_->setAlignment(Qt::AlignCenter);
  emptyText_->setWordWrap(true);
  emptyLayout->addWidget(emptyText_);
  emptyLayout->addStretch(1);
  content_->addWidget(empty);
  layout->addWidget(content_, 1);
}

void MainPanel::buildFooter(QVBoxLayout* layout, Updater* updater) {
  auto* footer = new QVBoxLayout();
  footer->setSpacing(Grid::unit);

  resultLine_ = new QWidget(this);
  resultLine_->setObjectName(QStringLiteral("resultLine"));
  auto* result = new QHBoxLayout(resultLine_);
  result->setContentsMargins(0, 0, 0, 0);
  result->setSpacing(Grid::unit);
  resultImage_ = Controls::image("checkmark.circle.fill", Colors::green(), 14, resultLine_);
  resultImage_->setObjectName(QStringLiteral("resultImage"));
  result->addWidget(resultImage_);
  resultText_ = Controls::label(QString(), TextStyle::footnote, Controls::Emphasis::secondary, resultLine_);
  resultText_->setObjectName(QStringLiteral("resultText"));
  resultText_->setWordWrap(true);
  result->addWidget(resultText_, 1);
  footer->addWidget(resultLine_);
  resultDetailsArea_ = Controls::verticalScrollArea(this);
  resultDetails_ = Controls::label(QString(), TextStyle::caption, Controls::Emphasis::secondary);
  resultDetails_->setObjectName(QStringLiteral("resultDetails"));
  resultDetails_->setWordWrap(true);
  resultDetails_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  resultDetails_->setAlignment(Qt::AlignTop | Qt::AlignLeft);
  resultDetailsArea_->setWidget(resultDetails_);
  footer->addWidget(resultDetailsArea_);

  action_ = new QStackedWidget(this);
  action_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Maximum);

  cleaningRow_ = new QWidget(action_);
  cleaningRow_->setObjectName(QStringLiteral("cleaningRow"));
  auto* cleaning = new QHBoxLayout(cleaningRow_);
  cleaning->setContentsMargins(0, 0, 0, 0);
  cleaning->setSpacing(Grid::unit);
  cleaning->addWidget(new BusyIndicator(14, cleaningRow_));
  // Beside the spinner: which target, n of m, and the bytes freed so far.
  // Shortened in the middle where it does not fit; the whole line is its tooltip.
  cleaningText_ = new MiddleElidedLabel(localized("panel.cleaning"), cleaningRow_);
  cleaningText_->setFont(FontTable::font(TextStyle::body));
  Controls::setTextColor(cleaningText_, Colors::secondary());
  cleaningText_->setObjectName(QStringLiteral("cleaningText"));
  cleaning->addWidget(cleaningText_, 1);
  action_->addWidget(cleaningRow_);

  confirmBox_ = new ConfirmBox(action_);
  confirmBox_->setObjectName(QStringLiteral("confirmBox"));
  auto* box = new QVBoxLayout(confirmBox_);
  box->setContentsMargins(Grid::unit, Grid::unit, Grid::unit, Grid::unit);
  box->setSpacing(Grid::unit);
  confirmMessage_ = Controls::label(QString(), TextStyle::callout, Controls::Emphasis::secondary, confirmBox_);
  confirmMessage_->setObjectName(QStringLiteral("confirmMessage"));
  confirmMessage_->setAlignment(Qt::AlignCenter);
  confirmMessage_->setWordWrap(true);
  box->addWidget(confirmMessage_);
  // The list stands on the palette's base, as the rows it names do.
  auto* listCard = new QFrame(confirmBox_);
  listCard->setObjectName(QStringLiteral("confirmListCard"));
  listCard->setStyleSheet(
      QStringLiteral("QFrame#confirmListCard { background: palette(base); border-radius: %1px; }").arg(Grid::half));
  auto* cardLayout = new QVBoxLayout(listCard);
  cardLayout->setContentsMargins(Grid::unit, Grid::half, Grid::unit, Grid::half);
  cardLayout->setSpacing(0);
  confirmList_ = Controls::verticalScrollArea(listCard);
  confirmList_->setObjectName(QStringLiteral("confirmList"));
  cardLayout->addWidget(confirmList_);
  box->addWidget(listCard);
  confirmPermanent_ = Controls::label(QString(), TextStyle::footnote, Controls::Emphasis::normal, confirmBox_);
  confirmPermanent_->setObjectName(QStringLiteral("confirmPermanent"));
  confirmPermanent_->setWordWrap(true);
  Controls::setTextColor(confirmPermanent_, Colors::red());
  box->addWidget(confirmPermanent_);
  auto* buttons = new QHBoxLayout();
  buttons->setSpacing(Grid::unit);
  QPushButton* cancel = Controls::button(localized("panel.cancel"), true, confirmBox_);
  cancel->setObjectName(QStringLiteral("confirmCancelButton"));
  confirmCancel_ = cancel;
  connect(cancel, &QPushButton::clicked, this, [this] { setConfirming(false); });
  QPushButton* remove = Controls::prominentButton(localized("panel.confirm.delete"), Colors::red(), true, confirmBox_);
  remove->setObjectName(QStringLiteral("confirmDeleteButton"));
  confirmDelete_ = remove;
  connect(remove, &QPushButton::clicked, this, [this] {
    reportTargets_ = model_->targets();
    setConfirming(false);
    // The one call that removes anything, never as a dry run or forced.
    model_->run(DryRun::no, Force::no);
  });
  buttons->addWidget(cancel, 1);
  buttons->addWidget(remove, 1);
  box->addLayout(buttons);
  action_->addWidget(confirmBox_);

  actionButton_ = Controls::prominentButton(QString(), Colors::red(), true, action_);
  actionButton_->setObjectName(QStringLiteral("actionButton"));
  connect(actionButton_, &QPushButton::clicked, this, [this] {
    if (!busy()) setConfirming(true);
  });
  action_->addWidget(actionButton_);
  footer->addWidget(action_);

  auto* bottom = new QHBoxLayout();
  if (updater) {
    auto* updates = new UpdatesMenuButton(updater, this);
    updates->setObjectName(QStringLiteral("updatesButton"));
    bottom->addWidget(updates);
  }
  bottom->addStretch(1);
  QPushButton* quit = Controls::linkButton(localized("panel.quit"), TextStyle::caption, this);
  quit->setObjectName(QStringLiteral("quitButton"));
  connect(quit, &QPushButton::clicked, this, [this] { terminate_(); });
  bottom->addWidget(quit);
  footer->addLayout(bottom);
  layout->addLayout(footer);
}

void MainPanel::refreshProgress() {
  const ScanProgress& progress = model_->scanProgress();
  scanProgress_->setVisible(model_->phase() == AppModel::Phase::scanning && progress.total > 0);
  scanProgress_->setText(PanelTexts::scanProgress(progress));
  QStringList problems;
  for (const auto& p : progress.problems) problems << PanelTexts::withHomeAsTilde(qt(p));
  scanProblems_->setText(problems.join(QLatin1Char('\n')));
  scanProblems_->setVisible(!problems.isEmpty());
  cleaningText_->setFullText(PanelTexts::cleanProgress(model_->cleanProgress()));
}

void MainPanel::refreshScanAge() {
  const auto& at = model_->scannedAt();
  scanAge_->setVisible(at.has_value() && model_->phase() != AppModel::Phase::scanning);
  if (at) {
    const auto age = std::chrono::duration_cast<std::chrono::seconds>(clock_() - *at);
    scanAge_->setText(PanelTexts::scanAge(std::max(age, std::chrono::seconds(0))));
  }
}

void MainPanel::opened() {
  refreshScanAge();
  const auto at = model_->scannedAt();
  if (!at || busy() || confirming_) return;
  if (clock_() - *at > kStaleAfter) {
    model_->startScan();
    return;
  }
  // The history is read off the thread that draws; a rescan waits for it and
  // is dropped when the panel has moved on meanwhile.
  inBackground(
      *QThreadPool::globalInstance(), this,
      [history = history_, since = *at] {
        const auto recent = history->report(since, 0);
        if (!recent) return false;
        return std::ranges::any_of(
            recent->runs, [&](const RunRecord& run) { return run.at >= since && run.source != RunSource::tray; });
      },
      [this, at](bool overtaken) {
        if (overtaken && model_->scannedAt() == at && !busy() && !confirming_) model_->startScan();
      });
}

bool MainPanel::busy() const {
  return model_->phase() == AppModel::Phase::scanning || model_->phase() == AppModel::Phase::cleaning;
}

std::int64_t MainPanel::selectedBytes() const {
  std::int64_t sum = 0;
  for (const auto& t : model_->selectedTargets()) {
    if (t.refusal().empty()) sum = saturatingAdd(sum, t.sizeBytes());
  }
  return sum;
}

std::vector<TargetRow*> MainPanel::rows() const {
  std::vector<TargetRow*> list;
  for (const Family f : sections_) {
    for (const auto& t : model_->targets()) {
      if (t.family() != f) continue;
      const auto it = rowsById_.find(t.id());
      if (it != rowsById_.end()) list.push_back(it->second);
    }
  }
  return list;
}

std::vector<Family> MainPanel::sections() const { return sections_; }

void MainPanel::setConfirming(bool confirming) {
  if (confirming_ == confirming) return;
  confirming_ = confirming;
  if (confirming) fillConfirmList();
  refresh();
  if (confirming) {
    // Delete appears where the action button was: the rest of a double-click
    // on that button must not answer the question.
    Controls::holdOffInput(confirmDelete_);
    confirmCancel_->setFocus(Qt::OtherFocusReason);
  } else {
    Controls::holdOffInput(actionButton_);
  }
}

void MainPanel::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape && confirming_) {
    setConfirming(false);
    event->accept();
    return;
  }
  QWidget::keyPressEvent(event);
}

void MainPanel::fillConfirmList() {
  auto* list = new QWidget();
  auto* grid = new QGridLayout(list);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->setHorizontalSpacing(Grid::unit);
  grid->setVerticalSpacing(0);
  grid->setColumnStretch(0, 1);
  QStringList permanent;
  int row = 0;
  for (const auto& t : model_->selectedTargets()) {
    if (!t.refusal().empty()) continue;
    const bool userData = t.reversibility() == Reversibility::userData;
    if (userData) permanent << qt(t.name());
    auto* name = new MiddleElidedLabel(qt(t.name()), list);
    name->setFont(FontTable::font(TextStyle::footnote));
    if (userData) Controls::setTextColor(name, Colors::red());
    grid->addWidget(name, row, 0);
    auto* size = Controls::label(bytesText(t.sizeBytes()), TextStyle::footnote, Controls::Emphasis::secondary, list);
    size->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    grid->addWidget(size, row, 1);
    ++row;
  }
  confirmList_->setWidget(list);
  // Up to five lines; a longer selection scrolls.
  const int line = QFontMetrics(FontTable::font(TextStyle::footnote)).height() + grid->verticalSpacing();
  confirmList_->setFixedHeight(std::min(row, 5) * line);
  confirmPermanent_->setText(
      permanent.isEmpty() ? QString()
                          : localized("panel.confirm.permanent", permanent.join(QStringLiteral(", ")).toStdString()));
  confirmPermanent_->setVisible(!permanent.isEmpty());
}

void MainPanel::rebuildList() {
  rowsById_.clear();
  sections_.clear();
  auto* list = new QWidget();
  auto* layout = new QVBoxLayout(list);
  layout->setContentsMargins(0, 0, Grid::half, 0);
  layout->setSpacing(Grid::half);
  const auto& targets = model_->targets();
  const auto& selected = model_->selectedIDs();
  for (const Family family : allFamilies()) {
    std::int64_t familyBytes = 0;
    bool any = false;
    for (const auto& t : targets) {
      if (t.family() != family) continue;
      any = true;
      familyBytes = saturatingAdd(familyBytes, t.sizeBytes());
    }
    if (!any) continue;
    sections_.push_back(family);

    auto* header = new QWidget(list);
    header->setObjectName(QStringLiteral("section:") + qt(rawValue(family)));
    auto* headerRow = new QHBoxLayout(header);
    // Its total stands above the rows' sizes.
    headerRow->setContentsMargins(Grid::unit, Grid::unit, TargetRow::sizeColumnInset(), 0);
    headerRow->setSpacing(Grid::unit);
    auto* icon = Controls::image(iconName(family), Colors::secondary(), 14, header);
    auto* iconBox = new QWidget(header);
    iconBox->setFixedWidth(16);
    auto* iconLayout = new QHBoxLayout(iconBox);
    iconLayout->setContentsMargins(0, 0, 0, 0);
    iconLayout->setSpacing(0);
    iconLayout->addWidget(icon, 0, Qt::AlignCenter);
    headerRow->addWidget(iconBox);
    // The family's name exactly as written, never upper-cased.
    auto* name = Controls::label(qt(displayName(family)), TextStyle::caption, Controls::Emphasis::normal, header);
    name->setFont(FontTable::font(TextStyle::caption, QFont::DemiBold));
    headerRow->addWidget(name);
    headerRow->addStretch(1);
    auto* size = Controls::label(bytesText(familyBytes), TextStyle::caption, Controls::Emphasis::secondary, header);
    size->setFont(FontTable::font(TextStyle::caption, QFont::DemiBold));
    size->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    headerRow->addWidget(size);
    layout->addWidget(header);

    auto* card = new QFrame(list);
    card->setObjectName(QStringLiteral("card"));
    card->setStyleSheet(
        QStringLiteral("QFrame#card { background: palette(base); border-radius: %1px; }").arg(Grid::unit));
    auto* cardLayout = new QVBoxLayout(card);
    cardLayout->setContentsMargins(0, Grid::half, 0, Grid::half);
    cardLayout->setSpacing(0);
    for (const auto& t : targets) {
      if (t.family() != family) continue;
      auto* row = new TargetRow(t, selected.contains(t.id()), history_, card);
      const std::string id = t.id();
      // What the run would skip is never ticked: the row only says why.
      connect(row, &TargetRow::clicked, this, [this, id, row] {
        if (!row->refused()) model_->toggle(id);
      });
      connect(row, &TargetRow::openFolderRequested, this, [this, row](const QString& path) {
        if (openFolder_ && !openFolder_(QUrl::fromLocalFile(path))) row->sayCannotOpen(path);
      });
      rowsById_[id] = row;
      cardLayout->addWidget(row);
    }
    layout->addWidget(card);
  }
  layout->addStretch(1);
  // The old list goes with its rows; the scroll area owns the new one.
  listArea_->setWidget(list);
  list_ = list;
}

void MainPanel::refresh() {
  const bool isBusy = busy();
  const auto phase = model_->phase();
  const bool scanning = phase == AppModel::Phase::scanning;
  const bool hasTargets = !model_->targets().empty();
  const auto& selectedIDs = model_->selectedIDs();
  const std::int64_t selected = selectedBytes();

  cleanSegment_->setChecked(model_->domain() == AppModel::Domain::clean);
  prepareSegment_->setChecked(model_->domain() == AppModel::Domain::prepare);
  // While the box asks about the current selection, or work is under way,
  // nothing may start a scan, switch domain or change the selection: what
  // the box names is what gets removed, and a scan from before a clean run
  // would bring back what it removed.
  const bool locked = isBusy || confirming_;
  cleanSegment_->setEnabled(!locked);
  prepareSegment_->setEnabled(!locked);
  settingsButton_->setEnabled(!isBusy);
  selectedValue_->setText(bytesText(selected));
  setLabelColor(selectedValue_, selected < 1 ? Colors::secondary() : Colors::accent());
  totalValue_->setText(bytesText(model_->summary().totalBytes));

  const auto& disk = model_->disk();
  diskBox_->setVisible(disk.has_value());
  if (disk) {
    diskBar_->setDisk(*disk);
    diskLine_->setText(localized("panel.diskFree", Format::bytes(disk->freeBytes), Format::bytes(disk->totalBytes)));
  }

  scanButton_->setEnabled(!locked);
  scanSpinner_->setVisible(scanning);
  cancelButton_->setVisible(scanning);
  refreshProgress();
  refreshScanAge();
  selectAllButton_->setVisible(hasTargets);
  selectNoneButton_->setVisible(hasTargets);
  fitScanRow();
  selectAllButton_->setEnabled(!locked);
  selectNoneButton_->setEnabled(!locked);

  content_->setCurrentIndex(hasTargets ? 0 : 1);
  const char* emptySymbol = scanning ? "hourglass" : "sparkles";
  emptyImage_->setProperty("symbol", QString::fromUtf8(emptySymbol));
  emptyImage_->setPixmap(ImageTable::pixmap(emptySymbol, 30, Colors::secondary(), devicePixelRatioF()));
  emptyText_->setText(localized(scanning        ? "panel.scanning"
                                : resultsShown_ ? "panel.emptyNothing"
                                                : "panel.emptyHint"));
  // The rows stay clickable while a scan runs; its result replaces the
  // selection anyway.
  const bool rowsLocked = confirming_ || phase == AppModel::Phase::cleaning;
  for (const auto& [id, row] : rowsById_) {
    row->setSelected(selectedIDs.contains(id) && !row->refused());
    row->setEnabled(!rowsLocked);
  }

  const auto& report = model_->lastReport();
  resultLine_->setVisible(report.has_value() && !confirming_);
  if (report) {
    QStringList lines{PanelTexts::resultLine(*report)};
    for (const auto& note : report->notes) lines << qt(note);
    resultText_->setText(lines.join(QLatin1Char('\n')));
    // A run refused (another clean run held the lock) did nothing: no check mark.
    const bool refused = !report->refused.empty();
    const char* symbol = refused ? "xmark.circle.fill" : "checkmark.circle.fill";
    if (resultImage_->property("symbol").toString() != QString::fromUtf8(symbol)) {
      resultImage_->setProperty("symbol", QString::fromUtf8(symbol));
      resultImage_->setPixmap(
          ImageTable::pixmap(symbol, 14, refused ? Colors::orange() : Colors::green(), devicePixelRatioF()));
    }
  }
  const QString details = report ? PanelTexts::resultDetails(*report, reportTargets_) : QString();
  resultDetails_->setText(PanelTexts::withHomeAsTilde(details));
  resultDetailsArea_->setVisible(report.has_value() && !confirming_ && !details.isEmpty());
  if (!details.isEmpty()) {
    // Up to four lines; a longer list scrolls.
    const int lines = std::min<int>(static_cast<int>(details.count(QLatin1Char('\n'))) + 1, 4);
    resultDetailsArea_->setFixedHeight(lines * resultDetails_->fontMetrics().lineSpacing() + 4);
  }
  if (phase == AppModel::Phase::cleaning) {
    action_->setCurrentWidget(cleaningRow_);
  } else if (confirming_) {
    action_->setCurrentWidget(confirmBox_);
  } else {
    action_->setCurrentWidget(actionButton_);
  }
  actionButton_->setText(
      Controls::buttonText(PanelTexts::actionTitle(model_->domain(), !selectedIDs.empty(), selected)));
  const std::string& configProblem = model_->configProblem();
  const bool mayRemove = configProblem.empty();
  actionButton_->setEnabled(!selectedIDs.empty() && !isBusy && mayRemove);
  confirmDelete_->setEnabled(!selectedIDs.empty() && !isBusy && mayRemove);
  const QString configFile = qt(Config::filePath(Environment::currentHome()).string());
  if (!mayRemove) {
    configLine_->setText(
        PanelTexts::withHomeAsTilde(localized("panel.configProblem", configFile.toStdString(), configProblem)));
    Controls::setTextColor(configLine_, Colors::red());
  } else if (const auto& kept = model_->configKeptAs()) {
    configLine_->setText(PanelTexts::withHomeAsTilde(localized("panel.configKept", kept->string())));
    Controls::setTextColor(configLine_, Colors::secondary());
  }
  configLine_->setVisible(!mayRemove || model_->configKeptAs().has_value());
  confirmMessage_->setText(
      localized("panel.confirm.message", static_cast<int>(selectedIDs.size()), Format::bytes(selected)));
  // The stack takes the height of what it shows, not of its tallest page.
  action_->setFixedHeight(action_->currentWidget()->sizeHint().height());
}

}  // namespace vorn
