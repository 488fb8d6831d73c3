#include "app_shell.hpp"

#include "automation/free_space_source.hpp"
#include "desktop_notifier.hpp"
#include "history/history_store.hpp"
#include "low_space_monitor.hpp"
#include "model/environment.hpp"
#include "qt_text.hpp"

#include <QCloseEvent>
#include <QCursor>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QScreen>
#include <QThreadPool>
#include <QVBoxLayout>
#include <atomic>
#include <mutex>
#include <optional>

#include "app_model.hpp"
#include "background.hpp"
#include "image_table.hpp"
#include "panel_view.hpp"
#include "popup_placement.hpp"
#include "qt_text.hpp"
#include "single_instance.hpp"

namespace vorn {
namespace {

const QSize panelSize(420, 560);

// A click on the tray icon while the popup is open first closes the popup
// (the click lands outside it) and then activates the icon; an activation
// this soon after the popup closed is that same click and must not reopen it.
constexpr qint64 reopenGuardMs = 300;

// The popup's edge, drawn over whatever screen fills it; clicks go through.
class PopupBorder : public QWidget {
 public:
  explicit PopupBorder(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setPen(QPen(palette().color(QPalette::Mid), 1));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
  }
};

}  // namespace

PanelWindow::PanelWindow(Kind kind, std::function<void()> terminate) : kind_(kind), terminate_(std::move(terminate)) {
  if (kind == Kind::popup) {
    // No shadow is asked for or drawn here: a compositor gives popups its
    // own, and without one there is none to imitate.
    setWindowFlags(Qt::Popup | Qt::FramelessWindowHint);
    border_ = new PopupBorder(this);
    border_->setGeometry(QRect(QPoint(0, 0), panelSize));
  } else {
    setWindowFlags(Qt::Window);
  }
  setWindowTitle(QStringLiteral("VORN Cleaner"));
  setWindowIcon(ImageTable::trayIcon());
  setFixedSize(panelSize);
}

void PanelWindow::hideEvent(QHideEvent* event) {
  hiddenTimer_.start();
  QWidget::hideEvent(event);
}

void PanelWindow::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // The panel came in after the border: the border goes back on top.
  if (border_) border_->raise();
}

void PanelWindow::closeEvent(QCloseEvent* event) {
  if (kind_ == Kind::window) {
    // The window goes with the program; if the user keeps a clean running,
    // both stay.
    event->ignore();
    terminate_();
    return;
  }
  QWidget::closeEvent(event);
}

void PanelWindow::keyPressEvent(QKeyEvent* event) {
  if (kind_ == Kind::popup && event->key() == Qt::Key_Escape) {
    hide();
    return;
  }
  QWidget::keyPressEvent(event);
}

AppShell::AppShell(ModelFactory makeModel, SystemIntegration system, Updater* updater, QObject* parent)
    : QObject(parent), makeModel_(std::move(makeModel)), system_(std::move(system)), updater_(updater) {}

AppShell::~AppShell() {
  // The panel observes the model and the tray icon uses the menu; both go first.
  delete window_;
  delete tray_;
}

bool AppShell::trayAvailable() { return QSystemTrayIcon::isSystemTrayAvailable(); }

AppModel* AppShell::model() {
  if (!model_) {
    model_ = makeModel_();
    ++modelsMade_;
  }
  return model_.get();
}

void AppShell::start() {
  if (!trayAvailable()) {
    openPanel(QRect(), QCursor::pos());
    startLowSpaceWatch();
    return;
  }
  tray_ = new QSystemTrayIcon(ImageTable::trayIcon(), this);
  tray_->setToolTip(QStringLiteral("VORN Cleaner"));
  menu_ = std::make_unique<QMenu>();
  menu_->addAction(localized("panel.open"), this, [this] { openPanelAtIcon(); });
  menu_->addAction(localized("panel.quit"), this, [this] { quit(); });
  tray_->setContextMenu(menu_.get());
  connect(tray_, &QSystemTrayIcon::activated, this, &AppShell::activated);
  tray_->show();
  startLowSpaceWatch();
}

void AppShell::startLowSpaceWatch() {
  notifier_ = DesktopNotifier::live(tray_);
  if (notifier_) {
    connect(notifier_.get(), &DesktopNotifier::openRequested, this, [this] { openPanelAtIcon(); });
  }
  const auto history = system_.history;
  // What the last scan found is read from the history off the thread that
  // draws: each check takes the figure read before and asks for a fresh one
  // for the next, and the checks start once the first figure is in.
  struct LastScan {
    std::mutex mutex;
    std::optional<std::int64_t> bytes;
    std::atomic<bool> reading{false};
  };
  const auto lastScan = std::make_shared<LastScan>();
  const auto refresh = [history, lastScan] {
    if (lastScan->reading.exchange(true)) return;
    QThreadPool::globalInstance()->start([history, lastScan] {
      const auto bytes = history->lastScanBytes();
      const std::lock_guard lock(lastScan->mutex);
      lastScan->bytes = bytes;
      lastScan->reading = false;
    });
  };
  monitor_ = std::make_unique<LowSpaceMonitor>(
      std::make_shared<const LiveFreeSpaceSource>(Environment::currentHome()), notifier_.get(),
      [lastScan, refresh] {
        refresh();
        const std::lock_guard lock(lastScan->mutex);
        return lastScan->bytes;
      },
      [] { return AutomationSettings::load(Environment::currentHome()); }, LowSpaceMonitor::liveInterval);
  inBackground(
      *QThreadPool::globalInstance(), this, [history] { return history->lastScanBytes(); },
      [this, lastScan](std::optional<std::int64_t> bytes) {
        {
          const std::lock_guard lock(lastScan->mutex);
          lastScan->bytes = bytes;
        }
        if (monitor_) monitor_->start();
      });
  // Told once: what the history has to say (a damaged database set aside),
  // read off the thread that draws.
  if (notifier_) {
    inBackground(
        *QThreadPool::globalInstance(), this, [history] { return history->takeNotices(); },
        [this](std::vector<std::string> notices) {
          if (!notifier_) return;
          for (const auto& notice : notices) {
            notifier_->notify(localized("warning.historyNotice"), qt(notice), localized("warning.open"));
          }
        });
  }
}

void AppShell::activated(QSystemTrayIcon::ActivationReason reason) {
  if (reason != QSystemTrayIcon::Trigger && reason != QSystemTrayIcon::DoubleClick &&
      reason != QSystemTrayIcon::MiddleClick) {
    return;
  }
  togglePanel(tray_->geometry(), QCursor::pos());
}

void AppShell::ensurePanel(PanelWindow::Kind kind) {
  if (window_) return;
  window_ = new PanelWindow(kind, [this] { quit(); });
  auto* layout = new QVBoxLayout(window_);
  layout->setContentsMargins(0, 0, 0, 0);
  SystemIntegration forPanel = system_;
  forPanel.terminate = [this] { quit(); };
  panel_ = new PanelView(model(), updater_, std::move(forPanel), window_);
  layout->addWidget(panel_);
}

void AppShell::quit() {
  if (model_) model_->cancelScan();
  if (!model_ || !model_->cleanRunning()) {
    system_.terminate();
    return;
  }
  if (quitting_) return;
  // The question may spin an event loop: a second Quit meanwhile is the same request.
  quitting_ = true;
  if (system_.confirmStopClean && !system_.confirmStopClean(window_)) {
    quitting_ = false;
    return;
  }
  // The run may have ended while the question was open: its phase change has
  // come and gone, so there is nothing left to wait for.
  if (!model_->cleanRunning()) {
    system_.terminate();
    return;
  }
  // Once, when the stopped run's report has been applied.
  AppModel* const model = model_.get();
  auto connection = std::make_shared<QMetaObject::Connection>();
  *connection = connect(model, &AppModel::phaseChanged, this, [this, model, connection] {
    if (model->cleanRunning()) return;
    disconnect(*connection);
    system_.terminate();
  });
  model->stopClean();
}

bool AppShell::workPending() const { return model_ && model_->backgroundWorkRunning(); }

bool AppShell::panelOpen() const { return window_ && window_->isVisible(); }

void AppShell::togglePanel(const QRect& iconGeometry, const QPoint& cursor) {
  if (panelOpen()) {
    closePanel();
    return;
  }
  if (window_ && window_->kind() == PanelWindow::Kind::popup) {
    const qint64 since = window_->msSinceHidden();
    if (since >= 0 && since < reopenGuardMs) return;
  }
  openPanel(iconGeometry, cursor);
}

void AppShell::openPanel(const QRect& iconGeometry, const QPoint& cursor) {
  ensurePanel(tray_ ? PanelWindow::Kind::popup : PanelWindow::Kind::window);
  if (window_->kind() == PanelWindow::Kind::popup) {
    const QPoint anchor = iconGeometry.isValid() && !iconGeometry.isEmpty() ? iconGeometry.center() : cursor;
    QScreen* screen = QGuiApplication::screenAt(anchor);
    if (!screen) screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect(QPoint(0, 0), panelSize);
    window_->move(PopupPlacement::topLeft(iconGeometry, cursor, panelSize, area));
  }
  window_->show();
  window_->raise();
  window_->activateWindow();
}

QRect AppShell::iconGeometry() const {
  if (!tray_) return {};
  const QRect geometry = tray_->geometry();
  return geometry.isValid() && !geometry.isEmpty() ? geometry : QRect();
}

void AppShell::openPanelAtIcon() { openPanel(iconGeometry(), QCursor::pos()); }

void AppShell::answerLaterStarts(SingleInstance& instance) {
  connect(&instance, &SingleInstance::showRequested, this, &AppShell::openPanelAtIcon);
}

void AppShell::closePanel() {
  if (window_) window_->hide();
}

}  // namespace vorn
