#include "onboarding_view.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "app_model.hpp"
#include "colors.hpp"
#include "controls.hpp"
#include "image_table.hpp"
#include "qt_text.hpp"

namespace vorn {

OnboardingView::OnboardingView(AppModel* model, std::function<void()> onOpenSettings, std::function<void()> onDone,
                               QWidget* parent)
    : QWidget(parent), model_(model), onOpenSettings_(std::move(onOpenSettings)), onDone_(std::move(onDone)) {
  setFixedSize(420, 560);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(3 * Grid::unit, 3 * Grid::unit, 3 * Grid::unit, 3 * Grid::unit);
  layout->setSpacing(Grid::group);
  layout->addStretch(1);
  layout->addWidget(Controls::image("sparkles", Colors::accent(), 42, this), 0, Qt::AlignHCenter);
  auto* welcome = Controls::label(localized("onboarding.welcome"), TextStyle::title2);
  welcome->setFont(FontTable::font(TextStyle::title2, QFont::Bold));
  welcome->setAlignment(Qt::AlignCenter);
  welcome->setWordWrap(true);
  layout->addWidget(welcome);
  auto* description =
      Controls::label(localized("onboarding.description"), TextStyle::callout, Controls::Emphasis::secondary);
  description->setAlignment(Qt::AlignCenter);
  description->setWordWrap(true);
  description->setContentsMargins(Grid::unit, 0, Grid::unit, 0);
  layout->addWidget(description);

  detectingRow_ = new QWidget(this);
  detectingRow_->setObjectName(QStringLiteral("detectingRow"));
  auto* detecting = new QHBoxLayout(detectingRow_);
  detecting->setContentsMargins(0, 0, 0, 0);
  detecting->addStretch(1);
  detecting->addWidget(new BusyIndicator(14, detectingRow_));
  detecting->addWidget(Controls::label(localized("onboarding.detecting"), TextStyle::body,
                                       Controls::Emphasis::secondary, detectingRow_));
  detecting->addStretch(1);
  layout->addWidget(detectingRow_);

  buttons_ = new QWidget(this);
  auto* buttons = new QVBoxLayout(buttons_);
  buttons->setContentsMargins(0, 0, 0, 0);
  buttons->setSpacing(Grid::unit);
  QPushButton* detect = Controls::prominentButton(localized("onboarding.detect"), Colors::accent(), true, buttons_);
  detect->setObjectName(QStringLiteral("detectButton"));
  detect->setIcon(ImageTable::icon("wand.and.stars", Qt::white));
  connect(detect, &QPushButton::clicked, this, &OnboardingView::autodetect);
  buttons->addWidget(detect);
  QPushButton* all = Controls::button(localized("onboarding.enableAll"), true, buttons_);
  all->setObjectName(QStringLiteral("enableAllButton"));
  connect(all, &QPushButton::clicked, this, [this] {
    model_->completeOnboarding(std::nullopt);
    onDone_();
  });
  buttons->addWidget(all);
  QPushButton* manual = Controls::linkButton(localized("onboarding.chooseManually"), TextStyle::callout, buttons_);
  manual->setObjectName(QStringLiteral("chooseManuallyButton"));
  connect(manual, &QPushButton::clicked, this, [this] {
    model_->completeOnboarding(std::nullopt);
    onDone_();
    onOpenSettings_();
  });
  buttons->addWidget(manual, 0, Qt::AlignHCenter);
  layout->addWidget(buttons_);
  layout->addStretch(1);
  setWorking(false);
}

void OnboardingView::setWorking(bool working) {
  working_ = working;
  detectingRow_->setVisible(working);
  buttons_->setVisible(!working);
}

void OnboardingView::autodetect() {
  if (working_) return;
  setWorking(true);
  // The model, not this view, carries the continuation (a context object
  // must outlive its future): the choice is recorded and onDone called even
  // when the view has gone meanwhile.
  QPointer<OnboardingView> self(this);
  AppModel* model = model_;
  auto onDone = onDone_;
  model_->detectCategories().then(model, [self, model, onDone](const std::set<Family>& detected) {
    std::set<Family> chosen;
    const auto clean = cleanDomainFamilies();
    for (const Family f : detected) {
      if (std::find(clean.begin(), clean.end(), f) != clean.end()) chosen.insert(f);
    }
    model->completeOnboarding(chosen);
    if (self) self->setWorking(false);
    onDone();
  });
}

}  // namespace vorn
