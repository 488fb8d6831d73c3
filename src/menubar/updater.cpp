#include "updater.hpp"

#include <QDesktopServices>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageBox>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPushButton>

#include "qt_text.hpp"
#include "util/build_settings.hpp"
#include "util/l10n.hpp"
#include "util/version.hpp"
#include "versiongate/version_gate.hpp"

namespace vorn {
namespace {

// Marks a reply this updater cut off for its size.
constexpr const char* tooLargeProperty = "vornTooLarge";

}  // namespace

bool isWebAddress(const QUrl& url) {
  if (!url.isValid() || url.host().isEmpty()) return false;
  const QString scheme = url.scheme().toLower();
  return scheme == QStringLiteral("https") || scheme == QStringLiteral("http");
}

std::optional<UpdateFeed> UpdateFeed::decode(const QByteArray& bytes) {
  QJsonParseError error{};
  const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
  if (error.error != QJsonParseError::NoError || !doc.isObject()) return std::nullopt;
  const QJsonObject object = doc.object();
  const QJsonValue version = object.value(QStringLiteral("version"));
  if (!version.isString() || version.toString().trimmed().isEmpty()) return std::nullopt;
  UpdateFeed feed{version.toString().trimmed(), {}};
  const QUrl page(object.value(QStringLiteral("page")).toString(), QUrl::StrictMode);
  if (isWebAddress(page)) feed.page = page;
  return feed;
}

UpdateCheckResult UpdateCheckResult::judge(const QByteArray& bytes, const QString& currentVersion,
                                           const QUrl& fallbackPage) {
  const auto feed = UpdateFeed::decode(bytes);
  if (!feed) return {Outcome::failed, {}, {}, QStringLiteral("the update feed is not readable")};
  if (!VersionGate::isOlder(currentVersion.toStdString(), feed->version.toStdString())) {
    return {Outcome::upToDate, feed->version, {}, {}};
  }
  const QUrl page = feed->page.isEmpty() ? fallbackPage : feed->page;
  return {Outcome::available, feed->version, isWebAddress(page) ? page : QUrl(), {}};
}

void DialogUserDriver::showResult(const UpdateCheckResult& result) {
  auto* box = new QMessageBox();
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->setWindowTitle(qt(L10n::t("update.check.title")));
  const std::string running = VORNKit::version;
  switch (result.outcome) {
    case UpdateCheckResult::Outcome::upToDate:
      box->setIcon(QMessageBox::Information);
      box->setText(qt(L10n::t("update.check.upToDate", running)));
      box->setStandardButtons(QMessageBox::Ok);
      break;
    case UpdateCheckResult::Outcome::available: {
      box->setIcon(QMessageBox::Information);
      box->setText(qt(L10n::t("update.check.available", result.version.toStdString(), running)));
      if (isWebAddress(result.page)) {
        QPushButton* open = box->addButton(qt(L10n::t("update.check.open")), QMessageBox::AcceptRole);
        const QUrl page = result.page;
        QObject::connect(open, &QPushButton::clicked, [page] {
          if (isWebAddress(page)) QDesktopServices::openUrl(page);
        });
      }
      box->addButton(qt(L10n::t("update.check.later")), QMessageBox::RejectRole);
      break;
    }
    case UpdateCheckResult::Outcome::failed:
      box->setIcon(QMessageBox::Warning);
      box->setText(qt(L10n::t("update.check.failed", result.error.toStdString())));
      box->setStandardButtons(QMessageBox::Ok);
      break;
  }
  // Not modal for the application: the tray keeps working while it shows.
  box->open();
}

Updater::Updater(QUrl feedUrl, QString currentVersion, UpdateUserDriver* driver, QObject* parent)
    : QObject(parent),
      feedUrl_(std::move(feedUrl)),
      currentVersion_(std::move(currentVersion)),
      driver_(driver),
      network_(new QNetworkAccessManager(this)) {}

Updater::~Updater() {
  if (reply_) reply_->abort();
}

void Updater::start() {
  started_ = true;
  if (!reply_ && hasFeed()) setCanCheck(true);
}

void Updater::setCanCheck(bool value) {
  if (canCheck_ == value) return;
  canCheck_ = value;
  emit canCheckForUpdatesChanged(value);
}

void Updater::checkForUpdates() {
  if (!canCheck_) return;
  setCanCheck(false);
  QNetworkRequest request(feedUrl_);
  // Redirects may not downgrade https to http.
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
  request.setTransferTimeout(15000);
  request.setHeader(QNetworkRequest::UserAgentHeader, QStringLiteral("vorn-menubar/") + currentVersion_);
  QNetworkReply* reply = network_->get(request);
  reply_ = reply;
  connect(reply, &QNetworkReply::downloadProgress, this, [reply](qint64 received, qint64) {
    if (received <= maxFeedBytes) return;
    reply->setProperty(tooLargeProperty, true);
    reply->abort();
  });
  connect(reply, &QNetworkReply::finished, this, [this, reply] { finish(reply); });
}

void Updater::finish(QNetworkReply* reply) {
  reply->deleteLater();
  UpdateCheckResult result;
  if (reply->property(tooLargeProperty).toBool()) {
    result.error = QStringLiteral("the update feed is too large");
  } else if (reply->error() != QNetworkReply::NoError) {
    result.error = reply->errorString();
  } else {
    const QByteArray bytes = reply->read(maxFeedBytes + 1);
    if (bytes.size() > maxFeedBytes) {
      result.error = QStringLiteral("the update feed is too large");
    } else {
      result = UpdateCheckResult::judge(bytes, currentVersion_, QUrl(qt(BuildSettings::webPage)));
    }
  }
  reply_ = nullptr;
  if (driver_) driver_->showResult(result);
  if (started_) setCanCheck(true);
  emit checkFinished(result);
}

UpdaterController::UpdaterController(bool startUpdater)
    : UpdaterController(QUrl(qt(BuildSettings::updateFeedUrl)), QString::fromUtf8(VORNKit::version),
                        std::make_unique<DialogUserDriver>(), startUpdater) {}

UpdaterController::UpdaterController(QUrl feedUrl, QString currentVersion, std::unique_ptr<UpdateUserDriver> driver,
                                     bool startUpdater)
    : driver_(std::move(driver)),
      updater_(std::make_unique<Updater>(std::move(feedUrl), std::move(currentVersion), driver_.get())) {
  if (startUpdater) updater_->start();
}

}  // namespace vorn
