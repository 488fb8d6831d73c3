#include "update_required_view.hpp"

#include <QLabel>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

#include "colors.hpp"
#include "controls.hpp"
#include "qt_text.hpp"
#include "updater.hpp"
#include "util/build_settings.hpp"

namespace vorn {

UpdateRequiredView::UpdateRequiredView(Updater* updater, std::function<void(const QUrl&)> openWebPage,
                                       std::function<void()> terminate, QWidget* parent)
    : QWidget(parent) {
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
  QPushButton* quit = Controls::linkButton(localized("panel.quit"), TextStyle::caption, this);
  quit->setObjectName(QStringLiteral("quitButton"));
  connect(quit, &QPushButton::clicked, this, [terminate] { terminate(); });
  layout->addWidget(quit, 0, Qt::AlignHCenter);
  layout->addStretch(1);
}

}  // namespace vorn
