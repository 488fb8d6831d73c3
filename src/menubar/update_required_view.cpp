#include "update_required_view.hpp"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

#include "app_model.hpp"
#include "colors.hpp"
#include "controls.hpp"
#include "qt_text.hpp"
#include "updater.hpp"
#include "util/build_settings.hpp"

namespace vorn {

QString UpdateRequiredView::packageCommand() {
#if defined(__linux__)
  // The Debian packages: the command-line tool and the tray, one version.
  return QStringLiteral("sudo apt install --only-upgrade vorn vorn-menubar");
#else
  return {};
#endif
}

UpdateRequiredView::UpdateRequiredView(AppModel* model, Updater* updater, std::function<void(const QUrl&)> openWebPage,
                                       std::function<void()> terminate, QWidget* parent)
    : QWidget(parent), model_(model) {
  setFixedSize(420, 560);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(3 * Grid::unit, 3 * Grid::unit, 3 * Grid::unit, 3 * Grid::unit);
  layout->setSpacing(Grid::group);
  layout->addStretch(1);
  layout->addWidget(Controls::image("arrow.down.circle.fill", Colors::orange(), 44, this), 0, Qt::AlignHCenter);
  auto* title = Controls::label(localized("update.required.title"), TextStyle::title3);
  title->setFont(FontTable::font(TextStyle::title3, QFont::DemiBold));
  title->setAlignment(Qt::AlignCenter);
  layout->addWidget(title);
  auto* sub = Controls::label(localized("update.required.sub"), TextStyle::callout, Controls::Emphasis::secondary);
  sub->setAlignment(Qt::AlignCenter);
  sub->setWordWrap(true);
  layout->addWidget(sub);
  versions_ = Controls::label(QString(), TextStyle::callout, Controls::Emphasis::normal, this);
  versions_->setObjectName(QStringLiteral("versionsLine"));
  versions_->setAlignment(Qt::AlignCenter);
  versions_->setWordWrap(true);
  layout->addWidget(versions_);

  // How to update by hand: the package manager's command, to copy, and the
  // web page where the build names one.
  QStringList how;
  if (!packageCommand().isEmpty()) how << localized("update.required.howPackage");
  if (!BuildSettings::webPage.empty()) how << localized("update.required.howWeb", BuildSettings::webPage);
  if (!how.isEmpty()) {
    auto* howLine = Controls::label(how.join(QLatin1Char(' ')), TextStyle::footnote, Controls::Emphasis::secondary);
    howLine->setObjectName(QStringLiteral("howToUpdate"));
    howLine->setAlignment(Qt::AlignCenter);
    howLine->setWordWrap(true);
    howLine->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(howLine);
  }
  if (!packageCommand().isEmpty()) {
    auto* command = new QLabel(packageCommand(), this);
    command->setObjectName(QStringLiteral("packageCommand"));
    command->setFont(FontTable::monospaced(TextStyle::footnote));
    command->setAlignment(Qt::AlignCenter);
    command->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    command->setAccessibleName(packageCommand());
    layout->addWidget(command);
  }

  QPushButton* update = Controls::prominentButton(localized("update.required.button"), Colors::accent(), true, this);
  update->setObjectName(QStringLiteral("updateButton"));
  connect(update, &QPushButton::clicked, this, [updater, openWebPage] {
    if (updater && updater->hasFeed()) {
      updater->checkForUpdates();
    } else {
      openWebPage(QUrl(qt(BuildSettings::webPage)));
    }
  });
  // A build with neither a feed nor a web page has nowhere to send the user:
  // its updates come from the package manager.
  update->setVisible((updater && updater->hasFeed()) || !BuildSettings::webPage.empty());
  layout->addWidget(update);
  retry_ = Controls::button(localized("update.required.retry"), true, this);
  retry_->setObjectName(QStringLiteral("retryButton"));
  connect(retry_, &QPushButton::clicked, this, [this] {
    retry_->setEnabled(false);
    checkResult_->hide();
    QPointer<UpdateRequiredView> self(this);
    // Still required, the screen stays and says so; otherwise the panel
    // leaves it as the model's state changes.
    model_->checkMinimumVersion().then(model_, [self] {
      if (!self) return;
      self->retry_->setEnabled(true);
      self->checkResult_->setVisible(self->model_->updateRequired());
      self->refresh();
    });
  });
  layout->addWidget(retry_);
  checkResult_ =
      Controls::label(localized("update.required.still"), TextStyle::footnote, Controls::Emphasis::secondary, this);
  checkResult_->setObjectName(QStringLiteral("checkResult"));
  checkResult_->setAlignment(Qt::AlignCenter);
  checkResult_->setWordWrap(true);
  checkResult_->hide();
  layout->addWidget(checkResult_);
  QPushButton* quit = Controls::linkButton(localized("panel.quit"), TextStyle::caption, this);
  quit->setObjectName(QStringLiteral("quitButton"));
  connect(quit, &QPushButton::clicked, this, [terminate] { terminate(); });
  layout->addWidget(quit, 0, Qt::AlignHCenter);
  layout->addStretch(1);
  connect(model_, &AppModel::updateRequiredChanged, this, &UpdateRequiredView::refresh);
  refresh();
}

void UpdateRequiredView::refresh() {
  const std::string& required = model_->requiredVersion();
  versions_->setText(required.empty() ? localized("update.required.running", model_->runningVersion())
                                      : localized("update.required.versions", model_->runningVersion(), required));
}

}  // namespace vorn
