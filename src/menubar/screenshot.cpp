#include "screenshot.hpp"

#include <QCommandLineParser>
#include <QEventLoop>
#include <QFuture>
#include <QPixmap>
#include <cstring>
#include <iostream>
#include <memory>

#include "app_model.hpp"
#include "automation/schedule.hpp"
#include "history/history_store.hpp"
#include "login_item_service.hpp"
#include "main_panel.hpp"
#include "model/environment.hpp"
#include "onboarding_view.hpp"
#include "settings_view.hpp"
#include "system_integration.hpp"
#include "target_row.hpp"
#include "update_required_view.hpp"
#include "updater.hpp"

namespace vorn::Screenshot {

bool requested(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--screenshot") == 0 || std::strncmp(argv[i], "--screenshot=", 13) == 0) return true;
  }
  return false;
}

std::optional<Request> parse(const QStringList& arguments, QString* error) {
  QCommandLineParser parser;
  const QCommandLineOption file(QStringLiteral("screenshot"), QStringLiteral("PNG file to write"),
                                QStringLiteral("file"));
  const QCommandLineOption screen(QStringLiteral("screen"), QStringLiteral("panel, onboarding, settings or update"),
                                  QStringLiteral("name"), QStringLiteral("panel"));
  const QCommandLineOption scan(QStringLiteral("scan"), QStringLiteral("scan before rendering"));
  const QCommandLineOption disclose(QStringLiteral("disclose"), QStringLiteral("open the disclosure of this target"),
                                    QStringLiteral("id"));
  parser.addOptions({file, screen, scan, disclose});
  if (!parser.parse(arguments)) {
    *error = parser.errorText();
    return std::nullopt;
  }
  Request request{parser.value(file), parser.value(screen), parser.isSet(scan), parser.value(disclose)};
  const QStringList screens{QStringLiteral("panel"), QStringLiteral("onboarding"), QStringLiteral("settings"),
                            QStringLiteral("update")};
  if (request.file.isEmpty()) {
    *error = QStringLiteral("--screenshot needs a file");
    return std::nullopt;
  }
  if (!screens.contains(request.screen)) {
    *error = QStringLiteral("unknown screen: ") + request.screen;
    return std::nullopt;
  }
  return request;
}

int render(const Request& request) {
  AppModel model(Environment::live());
  if (request.scan) {
    QEventLoop loop;
    model.startScan().then(&loop, [&loop] { loop.quit(); });
    loop.exec();
  }
  // Nothing here may reach outside the fixture: a stand-in login item and
  // a link folder that is never written, no browser and no quitting.
  UpdaterController updates(QUrl(), QStringLiteral("0"), nullptr, true);
  AutostartEntry loginItem(AutostartEntry::defaultFolder(), QString());
  const auto nothing = [] {};
  // The history and the units of the fixture's own home.
  const auto history = std::make_shared<const HistoryStore>(HistoryStore::defaultPath(), HistoryStore::kBrief);
  const Schedule schedule(Schedule::userUnitDir(), Schedule::liveSystemctl());
  std::unique_ptr<QWidget> screen;
  if (request.screen == QStringLiteral("panel")) {
    screen = std::make_unique<MainPanel>(&model, updates.updater(), history, nothing, nothing);
  } else if (request.screen == QStringLiteral("onboarding")) {
    screen = std::make_unique<OnboardingView>(&model, nothing, nothing);
  } else if (request.screen == QStringLiteral("settings")) {
    auto settings = std::make_unique<SettingsView>(&model, nothing, &loginItem, CommandLineLink(QString()), schedule);
    settings->loadIfNeeded();
    screen = std::move(settings);
  } else {
    screen = std::make_unique<UpdateRequiredView>(
        &model, updates.updater(), [](const QUrl&) {}, nothing);
  }
  // Layouts settle in rounds, each one posting the next to its parent; a
  // few rounds let every one of them finish.
  const auto settle = [] {
    for (int round = 0; round < 8; ++round) {
      QEventLoop loop;
      QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
      loop.exec();
    }
  };
  screen->show();
  settle();
  // Opened on the laid-out list, as a click would, so that it is scrolled
  // into view with its opened part.
  if (auto* panel = qobject_cast<MainPanel*>(screen.get()); panel && !request.disclose.isEmpty()) {
    for (TargetRow* row : panel->rows()) {
      if (QString::fromStdString(row->targetId()) == request.disclose) row->setDisclosed(true);
    }
    settle();
  }
  if (!screen->grab().save(request.file, "PNG")) {
    std::cerr << "vorn-menubar: could not write " << request.file.toStdString() << "\n";
    return 1;
  }
  return 0;
}

}  // namespace vorn::Screenshot
