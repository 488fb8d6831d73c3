#include "min_version_download.hpp"

#include <QCoreApplication>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QString>
#include <QTimer>
#include <QUrl>
#include <memory>

#include "util/build_settings.hpp"

namespace vorn::MinVersionDownload {
namespace {

// Whether the server answered: a status line arrived and the reply's error,
// if any, is the one Qt derives from that status rather than a failure of the
// transfer (a connection dropped in the middle of the body, an abort).
bool answered(const QNetworkReply& reply) {
  if (!reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid()) return false;
  switch (reply.error()) {
    case QNetworkReply::NoError:
    case QNetworkReply::ContentAccessDenied:
    case QNetworkReply::ContentOperationNotPermittedError:
    case QNetworkReply::ContentNotFoundError:
    case QNetworkReply::AuthenticationRequiredError:
    case QNetworkReply::ContentConflictError:
    case QNetworkReply::ContentGoneError:
    case QNetworkReply::UnknownContentError:
    case QNetworkReply::ProtocolInvalidOperationError:
    case QNetworkReply::ProxyAuthenticationRequiredError:
    case QNetworkReply::InternalServerError:
    case QNetworkReply::OperationNotImplementedError:
    case QNetworkReply::ServiceUnavailableError:
    case QNetworkReply::UnknownServerError:
      return true;
    default:
      return false;
  }
}

}  // namespace

std::optional<std::string> get(std::string_view text, std::chrono::milliseconds timeout) {
  const QUrl url(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())), QUrl::StrictMode);
  if (!url.isValid() || url.isRelative()) return std::nullopt;

  std::optional<std::string> body;
  {
    // Everything here belongs to the calling thread and ends with this call;
    // the loop serves this one request.
    QEventLoop loop;
    QNetworkAccessManager manager;
    QTimer deadline;
    deadline.setSingleShot(true);
    const std::unique_ptr<QNetworkReply> reply(manager.get(QNetworkRequest(url)));
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QObject::connect(&deadline, &QTimer::timeout, reply.get(), &QNetworkReply::abort);
    deadline.start(timeout);
    if (!reply->isFinished()) loop.exec();
    if (answered(*reply)) body = reply->readAll().toStdString();
  }
  // The manager hands some of its parts to deleteLater(); this thread may
  // never run another event loop, so they are deleted now.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  return body;
}

VersionGate::Fetch live() {
  return [] { return get(BuildSettings::minVersionUrl); };
}

}  // namespace vorn::MinVersionDownload
