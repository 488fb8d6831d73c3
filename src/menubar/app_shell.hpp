#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QSystemTrayIcon>
#include <QWidget>
#include <functional>
#include <memory>

#include "system_integration.hpp"

class QMenu;

namespace vorn {
class DesktopNotifier;
class LowSpaceMonitor;
}  // namespace vorn

namespace vorn {

class AppModel;
class PanelView;
class SingleInstance;
class Updater;

// The window that holds the panel: a frameless popup under the tray icon
// (no taskbar entry; a click outside or Escape closes it) with a 1 px border
// in the palette's mid colour drawn over its edge, and the shadow the
// compositor gives popups where one runs; or, where there is no tray, an
// ordinary window whose closing asks the program to end (it stays while the
// program does not).
class PanelWindow : public QWidget {
  Q_OBJECT
 public:
  enum class Kind { popup, window };
  PanelWindow(Kind kind, std::function<void()> terminate);
  Kind kind() const { return kind_; }
  // Milliseconds since the popup last closed; -1 when it never did.
  qint64 msSinceHidden() const { return hiddenTimer_.isValid() ? hiddenTimer_.elapsed() : -1; }

 protected:
  void hideEvent(QHideEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  Kind kind_;
  QWidget* border_ = nullptr;  // the popup's, above the panel
  std::function<void()> terminate_;
  QElapsedTimer hiddenTimer_;
};

// The running program: the tray icon, the panel window and the one
// application model, made the first time the panel needs it and kept until
// the program ends, whichever way and however often the panel is opened.
class AppShell : public QObject {
  Q_OBJECT
 public:
  using ModelFactory = std::function<std::unique_ptr<AppModel>()>;

  // updater may be null.
  AppShell(ModelFactory makeModel, SystemIntegration system, Updater* updater, QObject* parent = nullptr);
  ~AppShell() override;

  // Shows the tray icon; without a tray, opens the panel as a window.
  void start();

  AppModel* model();
  int modelsMade() const { return modelsMade_; }

  // Opens the panel placed for a tray icon (empty geometry: at the cursor),
  // or closes it when it is open.
  void togglePanel(const QRect& iconGeometry, const QPoint& cursor);
  void openPanel(const QRect& iconGeometry, const QPoint& cursor);
  // Opens the panel at the tray icon where the tray tells where it is, else
  // at the cursor: for what comes from elsewhere (a later start, the menu, a
  // notification).
  void openPanelAtIcon();
  // A later start's request (SingleInstance::showRequested) opens the panel
  // at the tray icon.
  void answerLaterStarts(SingleInstance& instance);
  // The tray icon's place on the screen; empty without a tray or where the
  // tray does not tell.
  QRect iconGeometry() const;
  void closePanel();
  bool panelOpen() const;

  PanelWindow* panelWindow() const { return window_; }
  PanelView* panelView() const { return panel_; }
  QSystemTrayIcon* trayIcon() const { return tray_; }

  // Whether the panel opens as a popup: only when a tray is available.
  static bool trayAvailable();

  // Ends the program, as every Quit does. A running scan is cancelled at
  // once (its result would be dropped anyway). While a clean runs it asks
  // first: on yes the clean is stopped (the item at hand is left for the
  // next run to finish) and the program ends once its report has come; on no
  // nothing happens.
  void quit();
  // Work of the model that is still running on its threads: cancelled scans
  // are not interrupted, so the program ends without waiting for them.
  bool workPending() const;

 private:
  void ensurePanel(PanelWindow::Kind kind);
  void activated(QSystemTrayIcon::ActivationReason reason);
  // Checks the free space every few minutes and warns once per crossing.
  void startLowSpaceWatch();

  ModelFactory makeModel_;
  SystemIntegration system_;
  Updater* updater_;
  std::unique_ptr<AppModel> model_;
  int modelsMade_ = 0;
  QPointer<PanelWindow> window_;
  PanelView* panel_ = nullptr;
  QSystemTrayIcon* tray_ = nullptr;
  std::unique_ptr<QMenu> menu_;
  std::unique_ptr<DesktopNotifier> notifier_;
  std::unique_ptr<LowSpaceMonitor> monitor_;
  bool quitting_ = false;  // asking whether to stop a clean, or waiting for its report
};

}  // namespace vorn
