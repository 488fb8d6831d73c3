#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <memory>
#include <optional>

class QNetworkAccessManager;
class QNetworkReply;

namespace vorn {

// Whether an address may be handed to the browser: http and https only, so a
// feed can never make the program open a local file or run a handler.
bool isWebAddress(const QUrl& url);

// The update feed: a small JSON object naming the newest version and the page
// where it can be had, {"version": "0.2.0", "page": "https://…"}.
struct UpdateFeed {
  QString version;
  QUrl page;  // empty when the feed names no web address

  // Nothing unless the bytes are a JSON object with a non-empty string
  // "version". A "page" that is not an http or https address is dropped.
  static std::optional<UpdateFeed> decode(const QByteArray& bytes);
};

// What one check found.
struct UpdateCheckResult {
  enum class Outcome { upToDate, available, failed };
  Outcome outcome = Outcome::failed;
  QString version;  // the feed's version (available, upToDate)
  QUrl page;        // where to get it (available): the feed's page, else the product's web page
  QString error;    // why the check failed (failed)

  // The result for a fetched feed, against the running version.
  static UpdateCheckResult judge(const QByteArray& bytes, const QString& currentVersion, const QUrl& fallbackPage);
};

// How a check's outcome reaches the user.
class UpdateUserDriver {
 public:
  virtual ~UpdateUserDriver() = default;
  virtual void showResult(const UpdateCheckResult& result) = 0;
};

// Dialogs: "up to date", "version X is available" with a button that opens
// the page in the browser, or "could not check". Never downloads or runs
// anything itself.
class DialogUserDriver : public UpdateUserDriver {
 public:
  void showResult(const UpdateCheckResult& result) override;
};

// The program's updater: reads the feed on request and tells the user what
// it found. canCheckForUpdates is false until start() and while a check runs.
// The network work is asynchronous; nothing here blocks the event loop.
class Updater : public QObject {
  Q_OBJECT
  Q_PROPERTY(bool canCheckForUpdates READ canCheckForUpdates NOTIFY canCheckForUpdatesChanged)

 public:
  // Checks read feedUrl, compare with currentVersion and report to driver
  // (not owned; must outlive the updater).
  Updater(QUrl feedUrl, QString currentVersion, UpdateUserDriver* driver, QObject* parent = nullptr);
  ~Updater() override;

  // Makes checks possible.
  void start();
  // False when the build names no feed: updates then come from the system's
  // package manager and no check is ever made.
  bool hasFeed() const { return !feedUrl_.isEmpty() && feedUrl_.isValid(); }
  bool canCheckForUpdates() const { return canCheck_; }
  // A user-initiated check; ignored while canCheckForUpdates is false.
  void checkForUpdates();

  // Feeds larger than this are refused (the real one is a few dozen bytes).
  static constexpr qint64 maxFeedBytes = 64 * 1024;

 signals:
  void canCheckForUpdatesChanged(bool canCheck);
  // After the driver was told.
  void checkFinished(const vorn::UpdateCheckResult& result);

 private:
  void setCanCheck(bool value);
  void finish(QNetworkReply* reply);

  QUrl feedUrl_;
  QString currentVersion_;
  UpdateUserDriver* driver_;
  QNetworkAccessManager* network_;
  QPointer<QNetworkReply> reply_;
  bool started_ = false;
  bool canCheck_ = false;
};

// Owns the updater and its dialogs; built once for the life of the program.
class UpdaterController {
 public:
  // The live updater: the build's feed, the library's version, dialogs.
  // With startUpdater the updater starts at once.
  explicit UpdaterController(bool startUpdater);
  UpdaterController(QUrl feedUrl, QString currentVersion, std::unique_ptr<UpdateUserDriver> driver, bool startUpdater);

  Updater* updater() const { return updater_.get(); }

 private:
  std::unique_ptr<UpdateUserDriver> driver_;
  std::unique_ptr<Updater> updater_;
};

}  // namespace vorn
